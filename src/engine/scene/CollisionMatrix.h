#pragma once
// Which of the 32 layers collide with which. A project setting: every new physics world
// starts from CollisionMatrix::Project(); a world's own copy may change at run time.
#include <cstdint>

namespace engine {

using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
inline constexpr LayerMask LayerBit(int layer) { return 1u << static_cast<unsigned>(layer & 31); }

class CollisionMatrix {
 public:
  // Every pair collides.
  CollisionMatrix() {
    for (auto& row : rows_) row = kAllLayers;
  }
  // Turns the pair on or off (symmetric).
  void SetCollides(int a, int b, bool collides);
  bool Collides(int a, int b) const { return (rows_[a & 31] & LayerBit(b)) != 0; }
  // Layers that layer collides with.
  LayerMask Mask(int layer) const { return rows_[layer & 31]; }
  bool operator==(const CollisionMatrix& other) const;

  // The project's matrix, copied into each new world.
  static CollisionMatrix& Project();

 private:
  LayerMask rows_[32];
};

}  // namespace engine
