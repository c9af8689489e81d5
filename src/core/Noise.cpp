#include "core/Noise.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include "core/Random.h"

namespace core {
namespace {

// The permutation is shuffled once from a fixed seed with our own generator, so the noise
// field is part of the program, not of the library it was built with.
constexpr std::uint64_t kPermutationSeed = 0x5eed0f9e1f1e1dULL;

struct Permutation {
  std::array<std::uint8_t, 512> p{};

  Permutation() {
    std::array<std::uint8_t, 256> base{};
    for (int i = 0; i < 256; ++i) base[i] = static_cast<std::uint8_t>(i);
    Rng rng(kPermutationSeed);
    for (int i = 255; i > 0; --i) {
      const int j = rng.Range(0, i + 1);
      std::swap(base[i], base[j]);
    }
    for (int i = 0; i < 512; ++i) p[i] = base[i & 255];
  }
};

const Permutation& Table() {
  static const Permutation table;
  return table;
}

double Fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

double Mix(double a, double b, double t) { return a + (b - a) * t; }

// Eight gradients: the diagonals (length sqrt 2) and the axes. With them the raw noise
// stays within [-1, 1].
double Gradient(int hash, double x, double y) {
  switch (hash & 7) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x;
    case 5: return -x;
    case 6: return y;
    default: return -y;
  }
}

// The lattice cell index of a coordinate, wrapped to the table size without overflowing
// for large inputs.
int CellIndex(double floored) {
  double r = std::fmod(floored, 256.0);
  if (r < 0.0) r += 256.0;
  return static_cast<int>(r) & 255;
}

}  // namespace

float PerlinNoise(float xIn, float yIn) {
  if (!std::isfinite(xIn) || !std::isfinite(yIn)) return 0.5f;
  const double x = xIn;
  const double y = yIn;
  const double fx = std::floor(x);
  const double fy = std::floor(y);
  const double dx = x - fx;
  const double dy = y - fy;
  const int xi = CellIndex(fx);
  const int yi = CellIndex(fy);

  const auto& p = Table().p;
  const int aa = p[p[xi] + yi];
  const int ab = p[p[xi] + yi + 1];
  const int ba = p[p[xi + 1] + yi];
  const int bb = p[p[xi + 1] + yi + 1];

  const double u = Fade(dx);
  const double v = Fade(dy);
  const double bottom = Mix(Gradient(aa, dx, dy), Gradient(ba, dx - 1.0, dy), u);
  const double top = Mix(Gradient(ab, dx, dy - 1.0), Gradient(bb, dx - 1.0, dy - 1.0), u);
  const double n = Mix(bottom, top, v);
  const double result = 0.5 + 0.5 * n;
  return static_cast<float>(result < 0.0 ? 0.0 : (result > 1.0 ? 1.0 : result));
}

}  // namespace core
