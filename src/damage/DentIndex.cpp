#include "damage/DentIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

namespace {
constexpr float kCellSize = 0.25f;  // metres; a contact's reach of √2 spans about a dozen cells
constexpr int kMaxCellsPerAxis = 64;

bool Finite(core::Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }
}  // namespace

int DentIndex::CellOf(float x, int axis) const {
  const float c = std::floor((x - origin_[axis]) / cell_);
  if (!(c > 0.0f)) return 0;
  return static_cast<int>(std::min(c, static_cast<float>(dims_[axis] - 1)));
}

void DentIndex::Build(const DeformGroups& groups, std::span<const core::Vec3> verts) {
  stale_ = false;
  driftSq_ = 0.0f;
  const int n = groups.groupCount();
  built_.resize(static_cast<size_t>(n));
  core::Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (int g = 0; g < n; ++g) {
    const core::Vec3 p = verts[static_cast<size_t>(groups.Group(g)[0])];
    built_[static_cast<size_t>(g)] = p;
    if (!Finite(p)) continue;
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  if (lo.x > hi.x) lo = hi = core::Vec3(0.0f);
  const core::Vec3 extent = hi - lo;
  cell_ = std::max({kCellSize, extent.x / kMaxCellsPerAxis, extent.y / kMaxCellsPerAxis, extent.z / kMaxCellsPerAxis});
  origin_ = lo;
  for (int axis = 0; axis < 3; ++axis) {
    dims_[axis] = std::clamp(static_cast<int>(extent[axis] / cell_) + 1, 1, kMaxCellsPerAxis + 1);
  }
  auto cellIndex = [this](core::Vec3 p) {
    return (CellOf(p.z, 2) * dims_[1] + CellOf(p.y, 1)) * dims_[0] + CellOf(p.x, 0);
  };
  cellStart_.assign(static_cast<size_t>(dims_[0] * dims_[1] * dims_[2]) + 1, 0);
  for (const core::Vec3& p : built_) {
    if (Finite(p)) ++cellStart_[static_cast<size_t>(cellIndex(p)) + 1];
  }
  for (size_t c = 1; c < cellStart_.size(); ++c) cellStart_[c] += cellStart_[c - 1];
  slotGroup_.assign(static_cast<size_t>(cellStart_.back()), 0);
  slotPosition_.assign(static_cast<size_t>(cellStart_.back()), core::Vec3(0.0f));
  groupSlot_.assign(static_cast<size_t>(n), -1);
  fill_.assign(cellStart_.begin(), cellStart_.end() - 1);
  // A representative that is not finite is never within reach, so it needs no cell.
  for (int g = 0; g < n; ++g) {
    const core::Vec3 p = built_[static_cast<size_t>(g)];
    if (!Finite(p)) continue;
    const int slot = fill_[static_cast<size_t>(cellIndex(p))]++;
    slotGroup_[static_cast<size_t>(slot)] = g;
    slotPosition_[static_cast<size_t>(slot)] = p;
    groupSlot_[static_cast<size_t>(g)] = slot;
  }
  hit_.assign(static_cast<size_t>(n), 0);
}

void DentIndex::Moved(int g, core::Vec3 position) {
  if (stale_ || g < 0 || static_cast<size_t>(g) >= built_.size()) return;
  const core::Vec3 d = position - built_[static_cast<size_t>(g)];
  const float movedSq = glm::dot(d, d);
  const int slot = groupSlot_[static_cast<size_t>(g)];
  // A representative gone far (or to a value that is not finite) puts the grid out of date.
  if (!(movedSq <= cell_ * cell_) || slot < 0) {
    stale_ = true;
    return;
  }
  slotPosition_[static_cast<size_t>(slot)] = position;
  driftSq_ = std::max(driftSq_, movedSq);
}

long DentIndex::Collect(core::Vec3 point, float reachSq) {
  firstHit_ = static_cast<int>(hit_.size());
  lastHit_ = -1;
  if (!Finite(point) || cellStart_.empty()) return 0;
  // Widened so that float rounding in the tests never leaves out a group that is in reach.
  const float reach = std::sqrt(reachSq) * 1.0001f + std::sqrt(driftSq_) * 1.0001f + 1e-4f;
  const float slack = cell_ * 0.01f;
  int from[3], to[3];
  for (int axis = 0; axis < 3; ++axis) {
    from[axis] = CellOf(point[axis] - reach, axis);
    to[axis] = CellOf(point[axis] + reach, axis);
  }
  // How far the point lies outside the cells of one column along an axis (0 inside);
  // border cells also hold what lies beyond the grid, so they reach out indefinitely.
  auto gapSq = [&](int axis, int at) {
    const float boxLo = origin_[axis] + static_cast<float>(at) * cell_ - slack;
    const float boxHi = boxLo + cell_ + 2.0f * slack;
    float d = 0.0f;
    if (point[axis] < boxLo && at != 0) d = boxLo - point[axis];
    if (point[axis] > boxHi && at != dims_[axis] - 1) d = point[axis] - boxHi;
    return d * d;
  };
  long tested = 0;
  for (int z = from[2]; z <= to[2]; ++z) {
    const float gz = gapSq(2, z);
    for (int y = from[1]; y <= to[1]; ++y) {
      const float gyz = gz + gapSq(1, y);
      if (gyz > reach * reach) continue;
      for (int x = from[0]; x <= to[0]; ++x) {
        // Cells whose box lies wholly beyond reach are skipped unread.
        if (gyz + gapSq(0, x) > reach * reach) continue;
        const int c = (z * dims_[1] + y) * dims_[0] + x;
        const int end = cellStart_[static_cast<size_t>(c) + 1];
        for (int k = cellStart_[static_cast<size_t>(c)]; k < end; ++k) {
          const core::Vec3 toPoint = slotPosition_[static_cast<size_t>(k)] - point;
          if (!(glm::dot(toPoint, toPoint) <= reachSq)) continue;
          const int g = slotGroup_[static_cast<size_t>(k)];
          hit_[static_cast<size_t>(g)] = 1;
          firstHit_ = std::min(firstHit_, g);
          lastHit_ = std::max(lastHit_, g);
        }
        tested += end - cellStart_[static_cast<size_t>(c)];
      }
    }
  }
  return tested;
}

}  // namespace game
