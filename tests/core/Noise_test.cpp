#include "core/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core {
namespace {

// Pinned so a change to the permutation or the gradients is a deliberate edit.
constexpr float kPinnedA = 0.458836973f;
constexpr float kPinnedB = 0.206909180f;

TEST(Noise, StaysInZeroToOneAndVaries) {
  float lo = 1.0f;
  float hi = 0.0f;
  double sum = 0.0;
  double sumSq = 0.0;
  int n = 0;
  for (float x = -20.0f; x < 20.0f; x += 0.173f) {
    for (float y = -20.0f; y < 20.0f; y += 0.191f) {
      const float v = PerlinNoise(x, y);
      ASSERT_GE(v, 0.0f);
      ASSERT_LE(v, 1.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      sum += v;
      sumSq += static_cast<double>(v) * v;
      ++n;
    }
  }
  const double mean = sum / n;
  const double spread = std::sqrt(sumSq / n - mean * mean);
  EXPECT_NEAR(mean, 0.5, 0.05);
  EXPECT_GT(spread, 0.05);  // a real field, not a constant
  EXPECT_LT(lo, 0.25f);
  EXPECT_GT(hi, 0.75f);
  // The far ranges the game reaches (time since start times a rate) behave too.
  for (const float x : {1e4f, -3e5f, 1e9f}) {
    const float v = PerlinNoise(x + 0.37f, 55.5f);
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(Noise, IsSmoothAndHalfAtWholeNumbers) {
  for (float x = 0.05f; x < 10.0f; x += 0.37f) {
    EXPECT_LT(std::abs(PerlinNoise(x + 1e-3f, 2.2f) - PerlinNoise(x, 2.2f)), 0.01f) << x;
    EXPECT_LT(std::abs(PerlinNoise(2.2f, x + 1e-3f) - PerlinNoise(2.2f, x)), 0.01f) << x;
  }
  for (int i = -3; i < 4; ++i) EXPECT_FLOAT_EQ(PerlinNoise(static_cast<float>(i), 5.0f), 0.5f);
}

TEST(Noise, IsDeterministicAndPinned) {
  EXPECT_EQ(PerlinNoise(3.7f, 1.2f), PerlinNoise(3.7f, 1.2f));
  EXPECT_NEAR(PerlinNoise(0.3f, 0.7f), kPinnedA, 1e-6f);
  EXPECT_NEAR(PerlinNoise(12.25f, 47.5f), kPinnedB, 1e-6f);
  EXPECT_EQ(PerlinNoise(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.5f);
  EXPECT_EQ(PerlinNoise(1.0f, std::numeric_limits<float>::infinity()), 0.5f);
}

}  // namespace
}  // namespace core
