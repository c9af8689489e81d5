#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace core {
namespace {

std::uint32_t RotateLeft(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

// splitmix64 spreads a small seed over the whole state, so seeds 1 and 2 give unrelated
// sequences.
std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr std::int64_t kLatticeHalf = std::int64_t{1} << 23;
constexpr std::int64_t kLatticeRadiusSq = kLatticeHalf * kLatticeHalf;
constexpr float kLatticeScale = 1.0f / static_cast<float>(kLatticeHalf);  // 2^-23, exact

}  // namespace

void Rng::Seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  const std::uint64_t a = SplitMix64(x);
  const std::uint64_t b = SplitMix64(x);
  state_.words = {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(b),
                  static_cast<std::uint32_t>(b >> 32)};
  if ((state_.words[0] | state_.words[1] | state_.words[2] | state_.words[3]) == 0) state_.words[0] = 1;
}

void Rng::SetState(const RngState& state) {
  if ((state.words[0] | state.words[1] | state.words[2] | state.words[3]) == 0) {
    Seed(0);
    return;
  }
  state_ = state;
}

// xoshiro128** (Blackman and Vigna).
std::uint32_t Rng::NextU32() {
  auto& s = state_.words;
  const std::uint32_t result = RotateLeft(s[1] * 5u, 7) * 9u;
  const std::uint32_t t = s[1] << 9;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = RotateLeft(s[3], 11);
  return result;
}

// 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes both 0 and 1 reachable.
// A single IEEE division is correctly rounded, so the result is the same everywhere.
float Rng::Value() { return static_cast<float>(NextU32() >> 8) / 16777215.0f; }

float Rng::Range(float min, float max) {
  const float u = Value();
  // fma rounds once, whatever the compiler would otherwise contract; the clamp keeps the
  // rounded result inside the ends.
  const float r = std::fma(max - min, u, min);
  return std::clamp(r, std::min(min, max), std::max(min, max));
}

int Rng::Range(int min, int max) {
  if (max <= min) return min;
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(max) - min);
  // Reject the few raw values that would make some results likelier than others.
  const std::uint32_t threshold = (0u - span) % span;
  std::uint32_t r = NextU32();
  while (r < threshold) r = NextU32();
  return static_cast<int>(static_cast<std::int64_t>(min) + r % span);
}

std::int64_t Rng::LatticeCoordinate() { return static_cast<std::int64_t>(NextU32() >> 8) - kLatticeHalf; }

// Points are drawn on a fine integer lattice and tested in integer arithmetic, so whether a
// point is accepted never depends on floating-point rounding.
Vec3 Rng::InsideUnitSphere() {
  for (;;) {
    const std::int64_t x = LatticeCoordinate();
    const std::int64_t y = LatticeCoordinate();
    const std::int64_t z = LatticeCoordinate();
    if (x * x + y * y + z * z <= kLatticeRadiusSq) {
      return {static_cast<float>(x) * kLatticeScale, static_cast<float>(y) * kLatticeScale,
              static_cast<float>(z) * kLatticeScale};
    }
  }
}

Vec3 Rng::OnUnitSphere() {
  for (;;) {
    const std::int64_t x = LatticeCoordinate();
    const std::int64_t y = LatticeCoordinate();
    const std::int64_t z = LatticeCoordinate();
    const std::int64_t lenSq = x * x + y * y + z * z;
    // Points very near the centre have coarse directions on the lattice; skip them (rare).
    if (lenSq <= kLatticeRadiusSq && lenSq >= kLatticeRadiusSq / 256) {
      const double len = std::sqrt(static_cast<double>(lenSq));
      return {static_cast<float>(static_cast<double>(x) / len), static_cast<float>(static_cast<double>(y) / len),
              static_cast<float>(static_cast<double>(z) / len)};
    }
  }
}

Vec2 Rng::InsideUnitCircle() {
  for (;;) {
    const std::int64_t x = LatticeCoordinate();
    const std::int64_t y = LatticeCoordinate();
    if (x * x + y * y <= kLatticeRadiusSq) {
      return {static_cast<float>(x) * kLatticeScale, static_cast<float>(y) * kLatticeScale};
    }
  }
}

Rng& Random::Shared() {
  static Rng shared(0);
  return shared;
}

}  // namespace core
