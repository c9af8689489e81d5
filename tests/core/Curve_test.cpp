#include "core/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace core {
namespace {

Keyframe Key(float time, float value, float inTangent = 0.0f, float outTangent = 0.0f) {
  Keyframe k;
  k.time = time;
  k.value = value;
  k.inTangent = inTangent;
  k.outTangent = outTangent;
  return k;
}

// Slope of the curve just before and just after t.
float SlopeBefore(const Curve& c, float t) { return (c.Evaluate(t) - c.Evaluate(t - 1e-3f)) / 1e-3f; }
float SlopeAfter(const Curve& c, float t) { return (c.Evaluate(t + 1e-3f) - c.Evaluate(t)) / 1e-3f; }

TEST(Curve, EmptyAndSingleKey) {
  EXPECT_EQ(Curve().Evaluate(3.0f), 0.0f);
  const Curve one({Key(2, 7)});
  for (const float t : {-5.0f, 2.0f, 9.0f}) EXPECT_EQ(one.Evaluate(t), 7.0f) << t;
}

TEST(Curve, HermiteSegmentsAsHandComputed) {
  struct Case {
    std::vector<Keyframe> keys;
    float time;
    float expected;
    const char* why;
  };
  const std::vector<Case> cases = {
      {{Key(0, 0, 0, 1), Key(1, 1, 1, 0)}, 0.5f, 0.5f, "tangents on the chord give a straight line"},
      {{Key(0, 0, 0, 1), Key(1, 1, 1, 0)}, 0.25f, 0.25f, "straight line at a quarter"},
      {{Key(0, 0), Key(1, 1)}, 0.5f, 0.5f, "flat ends: symmetric at the midpoint"},
      {{Key(0, 0), Key(1, 1)}, 0.25f, 0.15625f, "flat ends: 3s^2 - 2s^3 at s = 1/4"},
      // dt = 2 scales the tangent: h10(1/2) * dt * 2 = 0.125 * 2 * 2.
      {{Key(0, 0, 0, 2), Key(2, 0)}, 1.0f, 0.5f, "out-tangent scaled by the segment length"},
      {{Key(0, 0), Key(2, 0, -2, 0)}, 1.0f, 0.5f, "in-tangent: h11(1/2) * dt * -2"},
      {{Key(0, 4), Key(1, 0), Key(3, 2)}, 2.0f, 1.0f, "picks the right segment"},
      {{Key(0, 4), Key(1, 0), Key(3, 2)}, 1.0f, 0.0f, "exactly on a key"},
      {{Key(0, 4), Key(1, 0), Key(3, 2)}, -1.0f, 4.0f, "held flat before the first key"},
      {{Key(0, 4), Key(1, 0), Key(3, 2)}, 10.0f, 2.0f, "held flat after the last key"},
      {{Key(0, 1, 0, 50), Key(1, 2, 50, 0)}, -0.5f, 1.0f, "steep tangents do not leak outside"},
  };
  for (const Case& c : cases) EXPECT_NEAR(Curve(c.keys).Evaluate(c.time), c.expected, 1e-5f) << c.why;
}

TEST(Curve, KeysAreKeptInTimeOrder) {
  Curve c({Key(3, 3), Key(1, 1), Key(2, 2)});
  ASSERT_EQ(c.keys().size(), 3u);
  EXPECT_EQ(c.keys()[0].time, 1.0f);
  EXPECT_EQ(c.keys()[2].time, 3.0f);

  EXPECT_EQ(c.AddKey(0.5f, 9), 0);
  EXPECT_EQ(c.AddKey(2.5f, 9), 3);
  EXPECT_EQ(c.AddKey(4.0f, 9), 5);
  for (size_t i = 1; i < c.keys().size(); ++i) EXPECT_LT(c.keys()[i - 1].time, c.keys()[i].time);
}

TEST(Curve, AddKeyAtAnExistingTimeLeavesTheCurveAlone) {
  Curve c({Key(0, 1)});
  EXPECT_EQ(c.AddKey(0.0f, 5.0f), -1);
  EXPECT_EQ(c.AddKey(Key(0.0f, 5.0f)), -1);
  ASSERT_EQ(c.keys().size(), 1u);
  EXPECT_EQ(c.keys()[0].value, 1.0f);
  EXPECT_EQ(c.AddKey(std::nanf(""), 5.0f), -1);
}

TEST(Curve, AutomaticTangentsAreSmoothAndFollowNewNeighbours) {
  Curve c;
  c.AddKey(0, 0);
  c.AddKey(1, 1);
  c.AddKey(3, 3);
  // Inner key: slope through its neighbours, (3 - 0) / (3 - 0).
  EXPECT_FLOAT_EQ(c.keys()[1].inTangent, 1.0f);
  EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 1.0f);
  // End keys are flat, like the hold beyond them.
  EXPECT_FLOAT_EQ(c.keys()[0].outTangent, 0.0f);
  EXPECT_FLOAT_EQ(c.keys()[2].inTangent, 0.0f);

  // A new key between 1 and 3 changes key 1's neighbours: (0 - 0) / (2 - 0).
  c.AddKey(2, 0);
  EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 0.0f);
  EXPECT_FLOAT_EQ(c.keys()[2].inTangent, 1.0f);  // the new key: (3 - 1) / (3 - 1)

  // No kink at inner keys: the slope is the same on both sides.
  for (const float t : {1.0f, 2.0f}) {
    EXPECT_NEAR(SlopeBefore(c, t), SlopeAfter(c, t), 0.02f) << t;
    EXPECT_NEAR(SlopeAfter(c, t), c.keys()[static_cast<size_t>(t)].outTangent, 0.02f) << t;
  }

  // Removing it gives key 1 its old neighbours back.
  c.RemoveKey(2);
  EXPECT_FLOAT_EQ(c.keys()[1].outTangent, 1.0f);
  c.RemoveKey(99);  // out of range: ignored
  EXPECT_EQ(c.keys().size(), 3u);
}

TEST(Curve, ExplicitTangentsStayWhenAutoKeysAreAdded) {
  // A flat first key followed by smoothed keys, as gear torque curves are built.
  Curve c({Key(0, 1)});
  c.AddKey(12, 1);
  c.AddKey(36, 0.15f);
  EXPECT_EQ(c.keys()[0].outTangent, 0.0f);
  EXPECT_FLOAT_EQ(c.keys()[1].outTangent, (0.15f - 1.0f) / 36.0f);
  // Midpoint of the 12..36 segment: h00 = h01 = 1/2, h10 = 1/8 of dt = 24 times key 1's slope,
  // and the flat last key adds nothing.
  EXPECT_NEAR(c.Evaluate(24), (1.0f + 0.15f) / 2.0f + 0.125f * 24.0f * c.keys()[1].outTangent, 1e-5f);
  EXPECT_FLOAT_EQ(c.Evaluate(50), 0.15f);
  EXPECT_FLOAT_EQ(c.Evaluate(-1), 1.0f);
}

TEST(Curve, StepTangentHoldsTheValue) {
  const float inf = std::numeric_limits<float>::infinity();
  const Curve c({Key(0, 1, 0, inf), Key(1, 5)});
  EXPECT_EQ(c.Evaluate(0.9f), 1.0f);
  EXPECT_EQ(c.Evaluate(1.0f), 5.0f);
}

// Field names and the sorting a file load relies on.
struct NameRecorder {
  std::vector<std::string> names;
  template <class T>
  void operator()(std::string_view name, T&) {
    names.emplace_back(name);
  }
};

struct KeysLoader {
  std::vector<Keyframe> loaded;
  template <class T>
  void operator()(std::string_view name, T& field) {
    if constexpr (std::is_same_v<T, std::vector<Keyframe>>) {
      if (name == "keys") field = loaded;
    }
  }
};

TEST(Curve, VisitExposesKeysAndSortsLoadedOnes) {
  Keyframe k;
  NameRecorder keyNames;
  k.Visit(keyNames);
  EXPECT_EQ(keyNames.names, (std::vector<std::string>{"time", "value", "inTangent", "outTangent"}));

  Curve c;
  NameRecorder curveNames;
  c.Visit(curveNames);
  EXPECT_EQ(curveNames.names, (std::vector<std::string>{"keys"}));

  KeysLoader loader{{Key(2, 20), Key(0, 0), Key(1, 10, 10, 10)}};
  c.Visit(loader);
  ASSERT_EQ(c.keys().size(), 3u);
  EXPECT_EQ(c.keys()[0].time, 0.0f);
  EXPECT_EQ(c.keys()[1].inTangent, 10.0f);
  EXPECT_NEAR(c.Evaluate(1.5f), 15.0f + 0.125f * 10.0f, 1e-4f);  // h10 at the midpoint, flat far end
}

}  // namespace
}  // namespace core
