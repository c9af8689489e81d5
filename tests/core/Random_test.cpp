/*
 * Checks a seeded generator, both as separate Rng objects and through the shared one behind
 * Random. Each draw advances the generator's state, so two sequences match only while the same
 * draws are made in the same order from the same seed. Some tests compare such sequences or pin
 * exact outputs, while others use fixed seeds and check ranges and averages over many draws. Tests
 * that compare shared draws reseed first, because the shared state outlives a single test.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace core {
namespace {

// One of every kind of draw, so a change to any mapping shows in the sequence.
struct Draw {
  std::uint32_t raw;
  float value;
  float range;
  int intRange;
  Vec3 inside;
  Vec3 on;
  Vec2 circle;
};

// The order of the draws is part of the result: swapping two of them hands each a different piece
// of the sequence.
Draw DrawAll(Rng& rng) {
  Draw d{};
  d.raw = rng.NextU32();
  d.value = rng.Value();
  d.range = rng.Range(-5.0f, 5.0f);
  d.intRange = rng.Range(0, 100);
  d.inside = rng.InsideUnitSphere();
  d.on = rng.OnUnitSphere();
  d.circle = rng.InsideUnitCircle();
  return d;
}

// Floats are compared exactly, since equal states must give identical bits; the index shows the
// round where two sequences first part.
void ExpectSame(const Draw& a, const Draw& b, int i) {
  EXPECT_EQ(a.raw, b.raw) << i;
  EXPECT_EQ(a.value, b.value) << i;
  EXPECT_EQ(a.range, b.range) << i;
  EXPECT_EQ(a.intRange, b.intRange) << i;
  EXPECT_EQ(a.inside, b.inside) << i;
  EXPECT_EQ(a.on, b.on) << i;
  EXPECT_EQ(a.circle, b.circle) << i;
}

TEST(Random, SameSeedGivesTheSameThousandDraws) {
  Rng a(1234);
  Rng b(1234);
  Random::Seed(1234);
  for (int i = 0; i < 1000; ++i) {
    const Draw da = DrawAll(a);
    ExpectSame(da, DrawAll(b), i);
    // Filled by hand through the shared functions, in the same order as DrawAll, or the two
    // sequences would slip apart.
    Draw shared{};
    shared.raw = Random::Shared().NextU32();
    shared.value = Random::Value();
    shared.range = Random::Range(-5.0f, 5.0f);
    shared.intRange = Random::Range(0, 100);
    shared.inside = Random::InsideUnitSphere();
    shared.on = Random::OnUnitSphere();
    shared.circle = Random::InsideUnitCircle();
    ExpectSame(da, shared, i);
  }
}

TEST(Random, DifferentSeedsDiffer) {
  Rng a(1);
  Rng b(2);
  int same = 0;
  for (int i = 0; i < 100; ++i) same += a.NextU32() == b.NextU32() ? 1 : 0;
  EXPECT_LT(same, 3);
}

// Pinned outputs: any change to the generator, its seeding or the float mapping breaks
// saved replays and tuned behaviour, so it has to be a deliberate edit of these numbers.
TEST(Random, KnownValuesArePinned) {
  // The generator's published reference sequence from the state {1, 2, 3, 4}.
  Rng reference;
  // Setting the state directly bypasses seeding, so a failure here points at the generator itself.
  reference.SetState(RngState{{1, 2, 3, 4}});
  const std::array<std::uint32_t, 6> expected = {11520u, 0u, 5927040u, 70819200u, 2031721883u, 1637235492u};
  for (const std::uint32_t e : expected) EXPECT_EQ(reference.NextU32(), e);

  Rng zero(0);
  EXPECT_EQ(zero.NextU32(), 3737715805u);
  EXPECT_EQ(zero.NextU32(), 2584255861u);

  Random::Seed(42);
  EXPECT_EQ(Random::Shared().NextU32(), 1776835114u);
  Random::Seed(12345);
  // The shift leaves 9041086, which is divided by 16777215, so the largest draw gives exactly 1.
  EXPECT_EQ(Random::Value(), 0.5388907790184021f);  // (2314518269 >> 8) / (2^24 - 1)

  // One draw of each mapping, exact to the last bit.
  Rng rng(2024);
  // These draws share one generator, so each pinned result also depends on those above it.
  EXPECT_EQ(rng.Range(0, 1000), 494);
  EXPECT_EQ(rng.Range(-5.0f, 5.0f), -1.80371737f);
  EXPECT_EQ(rng.InsideUnitSphere(), Vec3(0.0680875778f, 0.543962598f, -0.443568468f));
  EXPECT_EQ(rng.OnUnitSphere(), Vec3(0.804582357f, -0.556400061f, 0.207524136f));
  EXPECT_EQ(rng.InsideUnitCircle(), Vec2(0.749396563f, -0.528290391f));
}

TEST(Random, IndependentGeneratorsLeaveTheSharedSequenceAlone) {
  Random::Seed(7);
  Random::Value();
  const float expected = Random::Value();

  Random::Seed(7);
  Random::Value();
  // The same seed on purpose: if its ten draws touched the shared state, the next shared value
  // would no longer be the second one after seeding.
  Rng other(7);
  for (int i = 0; i < 10; ++i) other.Value();
  EXPECT_EQ(Random::Value(), expected);
}

TEST(Random, StateCanBePutAsideAndResumed) {
  Random::Seed(99);
  const RngState saved = Random::State();
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::Range(0.0f, 10.0f));
  Random::SetState(saved);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Range(0.0f, 10.0f), first[i]);

  Rng stuck;
  stuck.SetState(RngState{});  // all zeros would only repeat zeros
  // One draw may rightly be 0, as the second reference output above is, so the two are combined.
  EXPECT_NE(stuck.NextU32() | stuck.NextU32(), 0u);
}

TEST(Random, RangesStayWithinTheirEnds) {
  Rng rng(5);
  for (int i = 0; i < 20000; ++i) {
    const float v = rng.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    const float f = rng.Range(2.0f, 3.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 3.0f);
    // Float ends may come in either order, and both are inclusive.
    const float swapped = rng.Range(3.0f, -1.0f);
    ASSERT_GE(swapped, -1.0f);
    ASSERT_LE(swapped, 3.0f);
    const int n = rng.Range(-3, 4);
    ASSERT_GE(n, -3);
    ASSERT_LT(n, 4);  // never the maximum
  }
  EXPECT_EQ(rng.Range(5, 5), 5);
  // An empty or reversed int range returns its first argument.
  EXPECT_EQ(rng.Range(5, 2), 5);
  EXPECT_EQ(rng.Range(1.5f, 1.5f), 1.5f);
  for (int i = 0; i < 100; ++i) {
    // The width here is 4294967295, too large for an int, so a signed subtraction would overflow.
    const int wide = rng.Range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
  }
}

TEST(Random, IntRangeIsEven) {
  Rng rng(11);
  std::array<int, 3> counts{};
  // The draw is used as an index, which relies on 3 never being returned. Chance alone gives a
  // deviation of about 82, so 500 is a wide margin.
  for (int i = 0; i < 30000; ++i) ++counts[static_cast<size_t>(rng.Range(0, 3))];
  for (const int c : counts) EXPECT_NEAR(c, 10000, 500);

  // Every value of a small range turns up.
  std::array<bool, 6> seen{};
  for (int i = 0; i < 1000; ++i) seen[static_cast<size_t>(rng.Range(10, 16) - 10)] = true;
  for (const bool s : seen) EXPECT_TRUE(s);
}

TEST(Random, PointsInAndOnTheUnitSphereAndCircle) {
  Rng rng(3);
  Vec3 sumOn{0};
  Vec3 sumIn{0};
  int innerHalf = 0;
  constexpr int kCount = 4000;
  for (int i = 0; i < kCount; ++i) {
    const Vec3 in = rng.InsideUnitSphere();
    // Comparing the squared length with 1 avoids a square root and its rounding.
    ASSERT_LE(glm::dot(in, in), 1.0f);
    innerHalf += glm::length(in) < 0.5f ? 1 : 0;
    sumIn += in;
    const Vec3 on = rng.OnUnitSphere();
    ASSERT_NEAR(glm::length(on), 1.0f, 1e-6f);
    sumOn += on;
    const Vec2 c = rng.InsideUnitCircle();
    ASSERT_LE(glm::dot(c, c), 1.0f);
  }
  // Uniform in volume: a radius under 1/2 holds 1/8 of the points; no direction is favoured.
  EXPECT_NEAR(innerHalf / static_cast<float>(kCount), 0.125f, 0.02f);
  // The average of 4000 random unit vectors has a length of about 1/sqrt(4000), or 0.016, so 0.05
  // leaves room for chance but not for a clear bias.
  EXPECT_LT(glm::length(sumOn / static_cast<float>(kCount)), 0.05f);
  EXPECT_LT(glm::length(sumIn / static_cast<float>(kCount)), 0.05f);
}

}  // namespace
}  // namespace core
