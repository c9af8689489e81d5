#pragma once
// Finds the vertex groups whose representative lies near a contact point without testing
// every group: a grid of cells over where the representatives were when it was built,
// each cell holding copies of its representatives' current positions side by side.
// Representatives move as the body dents; the query widens by the furthest any has moved
// since, and the grid is built again once that passes a cell. Candidates are handed over
// in group order, so a dent through the index moves the same groups in the same order,
// and draws the same random numbers, as testing every group in turn.
#include <cstdint>
#include <span>
#include <vector>

#include "core/Math.h"
#include "damage/DeformGroups.h"

namespace game {

class DentIndex {
 public:
  void Build(const DeformGroups& groups, std::span<const core::Vec3> verts);
  size_t bytesHeld() const {
    return (cellStart_.capacity() + slotGroup_.capacity() + groupSlot_.capacity() + fill_.capacity()) * sizeof(int) +
           (slotPosition_.capacity() + built_.capacity()) * sizeof(core::Vec3) + hit_.capacity();
  }
  // Group g's representative is now at `position`.
  void Moved(int g, core::Vec3 position);

  // Calls visit(g) in ascending g for every group whose representative lies within
  // squared distance reachSq of `point` (tested exactly as visit tests it); returns how
  // many representatives were tested.
  template <class Visit>
  long ForEachNear(core::Vec3 point, float reachSq, std::span<const core::Vec3> verts, const DeformGroups& groups,
                   Visit&& visit) {
    if (stale_) Build(groups, verts);
    const long tested = Collect(point, reachSq);
    for (int g = firstHit_; g <= lastHit_; ++g) {
      if (hit_[static_cast<size_t>(g)] != 0) {
        hit_[static_cast<size_t>(g)] = 0;
        visit(g);
      }
    }
    return tested;
  }

 private:
  long Collect(core::Vec3 point, float reachSq);
  int CellOf(float x, int axis) const;

  core::Vec3 origin_{0.0f};
  float cell_ = 0.25f;
  int dims_[3] = {0, 0, 0};
  // Cell c holds slots cellStart_[c] .. cellStart_[c + 1]: the group of each slot and its
  // representative's current position.
  std::vector<int> cellStart_, slotGroup_;
  std::vector<core::Vec3> slotPosition_;
  std::vector<int> groupSlot_;     // slot of each group, -1 when it has none
  std::vector<int> fill_;          // next free slot per cell while building
  std::vector<core::Vec3> built_;  // each representative where the grid put it
  float driftSq_ = 0.0f;           // furthest any representative has moved since, squared
  bool stale_ = true;
  std::vector<std::uint8_t> hit_;  // groups found by the current query
  int firstHit_ = 0, lastHit_ = -1;
};

}  // namespace game
