/*
 * Keeps layer pairs as one 32-bit mask per layer, written to both rows so either order of a pair
 * reads the same.
 */
#include "engine/scene/CollisionMatrix.h"

#include <cassert>

namespace engine {

void CollisionMatrix::SetCollides(int a, int b, bool collides) {
  assert(a >= 0 && a < 32 && b >= 0 && b < 32);
  // With layers 2 and 5, row 2 changes bit 5 and row 5 bit 2.
  if (collides) {
    rows_[a & 31] |= LayerBit(b);
    rows_[b & 31] |= LayerBit(a);
  } else {
    rows_[a & 31] &= ~LayerBit(b);
    rows_[b & 31] &= ~LayerBit(a);
  }
}

bool CollisionMatrix::operator==(const CollisionMatrix& other) const {
  for (int i = 0; i < 32; ++i) {
    if (rows_[i] != other.rows_[i]) return false;
  }
  return true;
}

CollisionMatrix& CollisionMatrix::Project() {
  static CollisionMatrix matrix;
  return matrix;
}

}  // namespace engine
