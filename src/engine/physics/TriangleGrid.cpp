/*
 * Answers ray and box queries against a fixed triangle mesh by sorting its triangles into a flat
 * grid of square cells over x and z. Build fills the cells with their lowest and highest y and
 * packs all their triangle entries into one list. Queries turn their bounds into a cell range,
 * then reject on heights alone or test the triangles listed there. The box tests lean towards
 * reporting contact, and a ray over too many cells is handed back as TooLong for the caller to
 * trace by other means. An empty grid reports nothing in the way.
 */
#include "engine/physics/TriangleGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

constexpr float kPad = 0.01f;       // m, so rounding never culls a touch
constexpr int kMaxCells = 1 << 22;  // a coarser grid beyond this many cells
constexpr int kMaxRayCells = 9;     // longer rays walk the mesh's own tree

}  // namespace

// Takes three corners and two ids per triangle and replaces whatever the grid held. Incomplete
// trailing data is ignored: 7 corners with 4 ids give two triangles. With no triangles, or a cell
// size that is not above zero, the grid stays empty.
void TriangleGrid::Build(const std::vector<core::Vec3>& corners, const std::vector<int>& ids, float cellSize) {
  *this = TriangleGrid{};
  const size_t count = std::min(corners.size() / 3, ids.size() / 2);
  if (count == 0 || !(cellSize > 0.0f)) return;
  // Each triangle's bounds, worked out once: they place it in the cells and go in the lists.
  std::vector<Entry> bounds;
  bounds.reserve(count);
  tris_.reserve(count);
  // These are 2D bounds over the ground, so their y component holds world z.
  core::Vec2 lo(std::numeric_limits<float>::infinity()), hi(-std::numeric_limits<float>::infinity());
  for (size_t t = 0; t < count; ++t) {
    const core::Vec3 a = corners[3 * t], b = corners[3 * t + 1], c = corners[3 * t + 2];
    // The normal is left unnormalised, its length being twice the triangle's area; the queries
    // allow for that length in their comparisons.
    tris_.push_back({a, b, c, glm::cross(b - a, c - a), ids[2 * t], ids[2 * t + 1]});
    const Entry e{glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c)), static_cast<std::int32_t>(t)};
    bounds.push_back(e);
    lo = glm::min(lo, core::Vec2(e.min.x, e.min.z));
    hi = glm::max(hi, core::Vec2(e.max.x, e.max.z));
  }
  // The size doubles until the grid fits kMaxCells. A 4000 m square at 1 m needs 4001 x 4001
  // cells, about 16 million, so it goes to 2 m and 2001 x 2001, about 4 million. The product is
  // taken in double because it could overflow an int.
  cell_ = cellSize;
  // The extra cell holds the far edge: an extent of 8 with cells of 4 gives 3, and a mesh with no
  // width still gets one.
  const auto cellsAcross = [&](float extent) { return static_cast<int>(std::floor(extent / cell_)) + 1; };
  while (static_cast<double>(cellsAcross(hi.x - lo.x)) * cellsAcross(hi.y - lo.y) > kMaxCells) cell_ *= 2.0f;
  invCell_ = 1.0f / cell_;
  min_ = lo;
  nx_ = cellsAcross(hi.x - lo.x);
  nz_ = cellsAcross(hi.y - lo.y);
  const size_t cells = static_cast<size_t>(nx_) * static_cast<size_t>(nz_);
  // A cell without triangles keeps this inverted range, which fails every height overlap test.
  lo_.assign(cells, std::numeric_limits<float>::infinity());
  hi_.assign(cells, -std::numeric_limits<float>::infinity());
  start_.assign(cells + 1, 0);

  // Two passes over the cells each triangle's footprint covers: count, then fill.
  const auto footprint = [&](const Entry& e) { return CellsUnder(e.min.x, e.max.x, e.min.z, e.max.z); };
  for (const Entry& e : bounds) {
    const CellRange r = footprint(e);
    for (int z = r.z0; z <= r.z1; ++z) {
      for (int x = r.x0; x <= r.x1; ++x) {
        const int k = CellIndex(x, z);
        lo_[k] = std::min(lo_[k], e.min.y);
        hi_[k] = std::max(hi_[k], e.max.y);
        // Counts go one slot late so that the running sum below turns them into start offsets:
        // counts 2, 0, 3 become 0, 2, 2, 5, and cell k owns the entries from start_[k] up to
        // start_[k + 1].
        ++start_[k + 1];
      }
    }
  }
  for (size_t k = 0; k < cells; ++k) start_[k + 1] += start_[k];
  list_.resize(static_cast<size_t>(start_[cells]));
  // A separate write position for each cell, so start_ itself stays intact while the list is
  // filled.
  std::vector<std::int32_t> next(start_.begin(), start_.end() - 1);
  for (const Entry& e : bounds) {
    const CellRange r = footprint(e);
    for (int z = r.z0; z <= r.z1; ++z) {
      for (int x = r.x0; x <= r.x1; ++x) list_[static_cast<size_t>(next[CellIndex(x, z)]++)] = e;
    }
  }
}

TriangleGrid::CellRange TriangleGrid::CellsUnder(float minX, float maxX, float minZ, float maxZ) const {
  // -1 before the first cell, n past the last. Truncation puts a point less than a cell
  // before the grid into cell 0, which only ever widens the range.
  const auto cell = [this](float v, float min, int n) {
    // Clamping comes before the cast, as converting a float far outside int's range is undefined.
    // With min 0, cells of 2 and n = 5, the span 3 to 30 gives 1 and 5, trimmed to cells 1 to 4 at
    // the end.
    return static_cast<int>(std::clamp((v - min) * invCell_, -1.0f, static_cast<float>(n)));
  };
  const int x0 = cell(minX, min_.x, nx_), x1 = cell(maxX, min_.x, nx_);
  const int z0 = cell(minZ, min_.y, nz_), z1 = cell(maxZ, min_.y, nz_);
  // This range makes the cell loops run zero times and counts as 0 cells in Raycast.
  if (x1 < 0 || z1 < 0 || x0 >= nx_ || z0 >= nz_) return {0, -1, 0, -1};  // beside the mesh
  return {std::max(x0, 0), std::min(x1, nx_ - 1), std::max(z0, 0), std::min(z1, nz_ - 1)};
}

// Calls visit on triangles whose bounds meet lo..hi, until it returns false, which is then the
// result. The order follows the cells, not distance, and a triangle spanning several cells can
// come up more than once, so visitors must tolerate repeats.
template <class Visit>
bool TriangleGrid::ForEachTriangleNear(const CellRange& r, const core::Vec3& lo, const core::Vec3& hi,
                                       Visit&& visit) const {
  for (int z = r.z0; z <= r.z1; ++z) {
    for (int x = r.x0; x <= r.x1; ++x) {
      const int k = CellIndex(x, z);
      if (lo.y > hi_[k] || hi.y < lo_[k]) continue;
      for (std::int32_t i = start_[k]; i < start_[k + 1]; ++i) {
        const Entry& e = list_[static_cast<size_t>(i)];
        if (e.max.x < lo.x || e.min.x > hi.x || e.max.z < lo.z || e.min.z > hi.z || e.max.y < lo.y || e.min.y > hi.y) {
          continue;  // the bounds do not even meet
        }
        if (!visit(tris_[static_cast<size_t>(e.triangle)])) return false;
      }
    }
  }
  return true;
}

// Merges the heights of the whole range, so only true is conclusive. Cells holding 0 to 1 and 5 to
// 6 merge to 0 to 6, and a segment at height 3 is not ruled out.
bool TriangleGrid::HeightsMiss(const CellRange& r, float lowest, float highest) const {
  float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
  for (int z = r.z0; z <= r.z1; ++z) {
    for (int x = r.x0; x <= r.x1; ++x) {
      lo = std::min(lo, lo_[CellIndex(x, z)]);
      hi = std::max(hi, hi_[CellIndex(x, z)]);
    }
  }
  return lo > hi || lowest > hi || highest < lo;  // no triangle there, or all above or below
}

// True means the segment cannot touch the mesh; false only means that it might.
bool TriangleGrid::Misses(const core::Vec3& from, const core::Vec3& to) const {
  if (empty()) return true;
  const core::Vec3 lo = glm::min(from, to) - core::Vec3(kPad), hi = glm::max(from, to) + core::Vec3(kPad);
  return HeightsMiss(CellsUnder(lo.x, hi.x, lo.z, hi.z), lo.y, hi.y);
}

bool TriangleGrid::BoxClear(const core::Vec3& min, const core::Vec3& max, float gap) const {
  OrientedBox box;
  box.centre = (min + max) * 0.5f;
  box.half = (max - min) * 0.5f;
  return BoxClear(box, gap);
}

// Tries just the overlap of bounds and each triangle's own normal as separating directions, so a
// box passing close to a triangle's edge may be reported as not clear though it does not touch.
bool TriangleGrid::BoxClear(const OrientedBox& box, float gap) const {
  if (empty()) return true;
  const float clearance = gap + kPad;
  // Half-size of the world-aligned box around the turned one: each axis adds its absolute
  // components times its half length.
  const core::Vec3 extent = glm::abs(box.axes[0]) * box.half.x + glm::abs(box.axes[1]) * box.half.y +
                            glm::abs(box.axes[2]) * box.half.z + core::Vec3(clearance);
  const core::Vec3 lo = box.centre - extent, hi = box.centre + extent;
  return ForEachTriangleNear(CellsUnder(lo.x, hi.x, lo.z, hi.z), lo, hi, [&](const Triangle& t) {
    // The triangle's normal separates them when the box's shadow on it misses the plane.
    const float distance = glm::dot(t.n, box.centre - t.a);
    const float reach = box.half.x * std::fabs(glm::dot(t.n, box.axes[0])) +
                        box.half.y * std::fabs(glm::dot(t.n, box.axes[1])) +
                        box.half.z * std::fabs(glm::dot(t.n, box.axes[2]));
    // Both sides carry the normal's length, which saves a division. With length 2, distance 3,
    // reach 1 and clearance 0.11, 2 > 0.22 holds and the triangle is cleared. A triangle of zero
    // area gives 0 > 0 and counts as not clear.
    return std::fabs(distance) - reach > clearance * glm::length(t.n);
  });
}

// Finds the nearest crossing at a fraction of from..to strictly below maxFraction, from either
// side of a triangle. `hit` is written only when the result is Hit.
TriangleGrid::RayResult TriangleGrid::Raycast(const core::Vec3& from, const core::Vec3& to, float maxFraction,
                                              Hit& hit) const {
  if (empty()) return RayResult::Miss;
  const core::Vec3 lo = glm::min(from, to) - core::Vec3(kPad), hi = glm::max(from, to) + core::Vec3(kPad);
  const CellRange r = CellsUnder(lo.x, hi.x, lo.z, hi.z);
  // Counts the rectangle around the ray, not the cells it crosses, so a diagonal over 4 x 4 cells
  // counts 16 and is too long. Heights can still settle such a ray as a miss.
  if ((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1) > kMaxRayCells) {
    return HeightsMiss(r, lo.y, hi.y) ? RayResult::Miss : RayResult::TooLong;
  }
  float best = maxFraction;
  const Triangle* nearest = nullptr;
  bool front = true;
  const core::Vec3 d = to - from;
  ForEachTriangleNear(r, lo, hi, [&](const Triangle& t) {
    // Signed heights of the ends over the triangle's plane: a crossing needs opposite signs.
    const float distFrom = glm::dot(t.n, from - t.a);
    const float distTo = glm::dot(t.n, to - t.a);
    // A ray that lies in the plane or just ends on it is no hit. Opposite signs also keep the
    // divisor below from being zero.
    if (distFrom * distTo >= 0.0f) return true;
    // Heights of 3 and -1 cross at 0.75 of the way; the normal's length cancels out.
    const float f = distFrom / (distFrom - distTo);
    if (!(f < best)) return true;
    // Inside all three edges, a hair outside counted in, so a seam is never a gap.
    const core::Vec3 p = from + d * f;
    // Each edge product is that edge's share of the triangle times dot(n, n), so the tolerance
    // scales with the triangle and allows a share down to -0.0001.
    const float tolerance = -1e-4f * glm::dot(t.n, t.n);
    const core::Vec3 pa = t.a - p, pb = t.b - p, pc = t.c - p;
    if (glm::dot(glm::cross(pa, pb), t.n) < tolerance || glm::dot(glm::cross(pb, pc), t.n) < tolerance ||
        glm::dot(glm::cross(pc, pa), t.n) < tolerance) {
      return true;
    }
    best = f;
    nearest = &t;
    front = distFrom > 0.0f;
    // The walk goes on after a hit, since a later cell may hold a nearer one.
    return true;
  });
  if (nearest == nullptr) return RayResult::Miss;
  hit.fraction = best;
  // Turned towards the side the ray came from.
  hit.normal = glm::normalize(front ? nearest->n : -nearest->n);
  hit.part = nearest->part;
  hit.triangle = nearest->triangle;
  return RayResult::Hit;
}

}  // namespace engine
