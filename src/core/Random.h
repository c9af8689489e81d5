#pragma once
// Random numbers that come out the same on every machine for the same seed: the generator
// (xoshiro128**) and its mapping to floats are plain integer and IEEE arithmetic of our own,
// not the standard library's distributions, whose results differ between library versions.
#include <array>
#include <cstdint>

#include "core/Math.h"

namespace core {

// The generator's whole state, to put a sequence aside and resume it later.
struct RngState {
  std::array<std::uint32_t, 4> words{};
};

// An independent generator, for code that must not disturb the shared sequence.
class Rng {
 public:
  explicit Rng(std::uint64_t seed = 0) { Seed(seed); }

  void Seed(std::uint64_t seed);
  RngState State() const { return state_; }
  // A state of all zeros would only ever produce zeros; it is replaced by seed 0.
  void SetState(const RngState& state);

  // The next raw 32 bits.
  std::uint32_t NextU32();
  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform in [min, max], both ends included (either order).
  float Range(float min, float max);
  // Uniform in [min, max); min itself when max <= min.
  int Range(int min, int max);
  // Uniform inside the unit sphere (length <= 1).
  Vec3 InsideUnitSphere();
  // Uniform on the unit sphere (length 1).
  Vec3 OnUnitSphere();
  // Uniform inside the unit circle (length <= 1).
  Vec2 InsideUnitCircle();

 private:
  // A lattice coordinate in [-2^23, 2^23); exact as a float once scaled by 2^-23.
  std::int64_t LatticeCoordinate();

  RngState state_;
};

// The game's one shared generator. Until Seed is called it runs from seed 0.
class Random {
 public:
  static void Seed(std::uint64_t seed) { Shared().Seed(seed); }
  static RngState State() { return Shared().State(); }
  static void SetState(const RngState& state) { Shared().SetState(state); }
  static float Value() { return Shared().Value(); }
  static float Range(float min, float max) { return Shared().Range(min, max); }
  static int Range(int min, int max) { return Shared().Range(min, max); }
  static Vec3 InsideUnitSphere() { return Shared().InsideUnitSphere(); }
  static Vec3 OnUnitSphere() { return Shared().OnUnitSphere(); }
  static Vec2 InsideUnitCircle() { return Shared().InsideUnitCircle(); }

  static Rng& Shared();
};

}  // namespace core
