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
  drift_ = 0.0f;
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
  items_.assign(static_cast<size_t>(cellStart_.back()), 0);
  std::vector<int> fill(cellStart_.begin(), cellStart_.end() - 1);
  // A representative that is not finite is never within reach, so it needs no cell.
  for (int g = 0; g < n; ++g) {
    const core::Vec3 p = built_[static_cast<size_t>(g)];
    if (Finite(p)) items_[static_cast<size_t>(fill[static_cast<size_t>(cellIndex(p))]++)] = g;
  }
  hits_.reserve(static_cast<size_t>(n));
}

void DentIndex::Moved(int g, core::Vec3 position) {
  if (stale_ || g < 0 || static_cast<size_t>(g) >= built_.size()) return;
  const float moved = glm::length(position - built_[static_cast<size_t>(g)]);
  // A representative gone far (or to a value that is not finite) puts the grid out of date.
  if (!(moved <= cell_)) {
    stale_ = true;
    return;
  }
  drift_ = std::max(drift_, moved);
}

long DentIndex::Collect(core::Vec3 point, float reachSq, std::span<const core::Vec3> verts,
                        const DeformGroups& groups) {
  hits_.clear();
  if (!Finite(point) || cellStart_.empty()) return 0;
  // Widened so that float rounding in the tests never leaves out a group that is in reach.
  const float reach = std::sqrt(reachSq) * 1.0001f + drift_ + 1e-4f;
  const float slack = cell_ * 0.01f;
  int from[3], to[3];
  for (int axis = 0; axis < 3; ++axis) {
    from[axis] = CellOf(point[axis] - reach, axis);
    to[axis] = CellOf(point[axis] + reach, axis);
  }
  long tested = 0;
  for (int z = from[2]; z <= to[2]; ++z) {
    for (int y = from[1]; y <= to[1]; ++y) {
      for (int x = from[0]; x <= to[0]; ++x) {
        // Cells whose box lies wholly beyond reach are skipped unread.
        const int at[3] = {x, y, z};
        float gap = 0.0f;
        for (int axis = 0; axis < 3; ++axis) {
          const float boxLo = origin_[axis] + static_cast<float>(at[axis]) * cell_ - slack;
          const float boxHi = boxLo + cell_ + 2.0f * slack;
          const bool edgeLo = at[axis] == 0, edgeHi = at[axis] == dims_[axis] - 1;
          float d = 0.0f;
          if (point[axis] < boxLo && !edgeLo) d = boxLo - point[axis];
          if (point[axis] > boxHi && !edgeHi) d = point[axis] - boxHi;
          gap += d * d;
        }
        if (gap > reach * reach) continue;
        const int c = (z * dims_[1] + y) * dims_[0] + x;
        for (int k = cellStart_[static_cast<size_t>(c)]; k < cellStart_[static_cast<size_t>(c) + 1]; ++k) {
          const int g = items_[static_cast<size_t>(k)];
          const core::Vec3 toPoint = verts[static_cast<size_t>(groups.Group(g)[0])] - point;
          ++tested;
          if (glm::dot(toPoint, toPoint) <= reachSq) hits_.push_back(g);
        }
      }
    }
  }
  std::sort(hits_.begin(), hits_.end());
  return tested;
}

}  // namespace game
