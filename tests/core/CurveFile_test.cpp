// Curves and rectangles as data files hold them, through the engine's field reflection.
#include <gtest/gtest.h>

#include "core/Curve.h"
#include "core/Math.h"
#include "engine/data/Reflection.h"

namespace core {
namespace {

TEST(CurveFile, ReadsKeysInAnyOrderAndWritesThemBack) {
  // The times come as 2, 0, 1, so the checks by position below pass only if loading sorts the
  // keys.
  const engine::Json file = engine::Json::parse(R"({"keys": [
      {"time": 2, "value": 0.15, "inTangent": 0, "outTangent": 0},
      {"time": 0, "value": 1, "inTangent": 0, "outTangent": 0},
      {"time": 1, "value": 1, "inTangent": -0.5, "outTangent": -0.5}]})");
  Curve curve;
  engine::ReadContext ctx("DataAssets/Test.json");
  engine::ReadFields(curve, file, ctx);
  EXPECT_EQ(ctx.errorCount(), 0);
  ASSERT_EQ(curve.keys().size(), 3u);
  EXPECT_EQ(curve.keys()[0].time, 0.0f);
  EXPECT_FLOAT_EQ(curve.keys()[1].outTangent, -0.5f);
  // Time 5 lies past the last key, where its value is held.
  EXPECT_FLOAT_EQ(curve.Evaluate(5.0f), 0.15f);
  // Midpoint of the 1..2 segment: (1 + 0.15) / 2 + h10 * dt * -0.5.
  EXPECT_NEAR(curve.Evaluate(1.5f), 0.575f - 0.0625f, 1e-5f);

  engine::WriteContext out;
  const engine::Json written = engine::WriteFields(curve, out);
  Curve again;
  engine::ReadContext ctx2("again");
  engine::ReadFields(again, written, ctx2);
  EXPECT_EQ(ctx2.errorCount(), 0);
  ASSERT_EQ(again.keys().size(), 3u);
  // Compared exactly, so writing must lose no digits. Steps of 0.25 are exact in binary, and the
  // range from -1 to 2.75 covers the hold on both sides.
  for (float t = -1.0f; t < 3.0f; t += 0.25f) EXPECT_EQ(again.Evaluate(t), curve.Evaluate(t)) << t;
}

TEST(CurveFile, RectReadsItsFourFields) {
  const engine::Json file = engine::Json::parse(R"({"x": 10, "y": 20, "width": 30, "height": 40})");
  Rect r;
  engine::ReadContext ctx("ui.json");
  engine::ReadFields(r, file, ctx);
  EXPECT_EQ(ctx.errorCount(), 0);
  // The far corner is (10 + 30, 20 + 40) = (40, 60). The point (39, 59) is inside only if width
  // and height are read as sizes and not as a corner.
  EXPECT_TRUE(r.Contains({39, 59}));
  EXPECT_FALSE(r.Contains({41, 30}));
}

}  // namespace
}  // namespace core
