#pragma once
// A large static triangle mesh (a track's road, verges, ground) seen from above, cut into
// square cells of the ground plane. Each cell keeps the lowest and highest point of the
// triangles over it and the list of those triangles, all in world space.
//
// Short segments and small boxes (a wheel's ray, a car) look only at the few cells under
// them: `Raycast` tests the triangles there instead of walking the mesh's whole tree,
// `Misses` tells from the heights alone that a ray touches nothing, and `BoxClear` that
// a box stands off every triangle near it.
// Built once for scenery that never moves; the physics world throws it away with the mesh.
#include <cstdint>
#include <vector>

#include "core/Math.h"

namespace engine {

class TriangleGrid {
 public:
  struct Hit {
    float fraction = 1.0f;                // along from..to
    core::Vec3 normal{0.0f, 1.0f, 0.0f};  // unit, facing the segment's start
    int part = -1, triangle = -1;         // as the mesh numbers them
  };
  enum class RayResult { Miss, Hit, TooLong };

  // `corners` holds three world points per triangle; `ids` a (part, triangle) pair per triangle.
  void Build(const std::vector<core::Vec3>& corners, const std::vector<int>& ids, float cellSize);
  bool empty() const { return nx_ == 0; }
  int triangleCount() const { return static_cast<int>(tris_.size()); }

  // True when no triangle can touch the segment (its height range misses the cells under it).
  bool Misses(const core::Vec3& from, const core::Vec3& to) const;
  // A box at any angle: its centre, its three unit axes and its half size along each.
  struct OrientedBox {
    core::Vec3 centre{0.0f};
    core::Vec3 axes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    core::Vec3 half{0.0f};
  };
  // True when every triangle near the box lies wholly beside it, clear by more than `gap`:
  // their bounds do not meet, or the box stands off the triangle's plane.
  bool BoxClear(const OrientedBox& box, float gap) const;
  bool BoxClear(const core::Vec3& min, const core::Vec3& max, float gap) const;
  // The nearest triangle crossed by the segment nearer than `maxFraction`, both faces
  // counted. TooLong when the segment spans more cells than pay off and the heights there
  // do not rule it out; the caller then asks the mesh itself.
  RayResult Raycast(const core::Vec3& from, const core::Vec3& to, float maxFraction, Hit& hit) const;

 private:
  struct Triangle {
    core::Vec3 a, b, c;
    core::Vec3 n;  // (b - a) x (c - a), not normalised
    int part, triangle;
  };
  // A triangle listed in a cell, with its bounds for a cheap first test.
  struct Entry {
    core::Vec3 min, max;
    std::int32_t triangle;
  };
  struct CellRange {
    int x0, x1, z0, z1;
  };
  CellRange CellsUnder(float minX, float maxX, float minZ, float maxZ) const;
  // True when the cells hold no triangle reaching into the height range [lowest, highest].
  bool HeightsMiss(const CellRange& cells, float lowest, float highest) const;
  // Calls visit(triangle) for each triangle in the cells whose bounds meet [lo, hi], until
  // it returns false; false when it was stopped.
  template <class Visit>
  bool ForEachTriangleNear(const CellRange& cells, const core::Vec3& lo, const core::Vec3& hi, Visit&& visit) const;
  int CellIndex(int x, int z) const { return z * nx_ + x; }

  float cell_ = 1.0f, invCell_ = 1.0f;
  core::Vec2 min_{0.0f};  // world x, z of cell (0, 0)
  int nx_ = 0, nz_ = 0;
  std::vector<float> lo_, hi_;       // per cell, x fastest; empty cells have lo > hi
  std::vector<std::int32_t> start_;  // triangles of cell k: list_[start_[k] .. start_[k + 1])
  std::vector<Entry> list_;
  std::vector<Triangle> tris_;
};

}  // namespace engine
