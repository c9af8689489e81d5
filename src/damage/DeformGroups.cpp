#include "damage/DeformGroups.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace game {

bool WithinGroupRadius(core::Vec3 groupPos, core::Vec3 vertex) {
  const core::Vec3 d = vertex - groupPos;
  return glm::dot(d, d) < kGroupRadius * kGroupRadius;
}

std::int64_t PositionsHash(std::span<const core::Vec3> positions) {
  std::uint32_t h = 2166136261u;
  for (const core::Vec3& p : positions) {
    for (int axis = 0; axis < 3; ++axis) {
      std::uint32_t bits = std::bit_cast<std::uint32_t>(p[axis]);
      for (int byte = 0; byte < 4; ++byte) {
        h = (h ^ (bits & 0xFFu)) * 16777619u;
        bits >>= 8;
      }
    }
  }
  return static_cast<std::int64_t>(h);
}

bool DeformGroups::Matches(std::span<const core::Vec3> positions, std::string* whyNot, bool checkHash) const {
  auto fail = [whyNot](std::string reason) {
    if (whyNot != nullptr) *whyNot = std::move(reason);
    return false;
  };
  if (vertexCount != static_cast<int>(positions.size())) {
    return fail("made for " + std::to_string(vertexCount) + " vertices, the mesh has " +
                std::to_string(positions.size()));
  }
  if (checkHash && positionsHash != PositionsHash(positions)) return fail("made for other vertex positions");
  if (groupStarts.empty() || groupStarts.front() != 0 || groupStarts.back() != static_cast<int>(vertIndices.size()) ||
      vertIndices.size() != positions.size()) {
    return fail("group lists do not cover the vertices");
  }
  for (size_t g = 0; g + 1 < groupStarts.size(); ++g) {
    if (groupStarts[g + 1] <= groupStarts[g]) return fail("an empty group");
  }
  std::vector<bool> seen(positions.size(), false);
  for (int index : vertIndices) {
    if (index < 0 || index >= vertexCount || seen[static_cast<size_t>(index)]) {
      return fail("a vertex index outside the mesh or listed twice");
    }
    seen[static_cast<size_t>(index)] = true;
  }
  return true;
}

namespace {

// Appends vertex k to group `group`, or as a new group when group is -1; lists stay in
// vertex order within each group, as the quadratic rule builds them.
struct GroupBuilder {
  std::vector<std::vector<int>> members;

  void Join(int group, int k) {
    if (group < 0) {
      members.push_back({k});
    } else {
      members[static_cast<size_t>(group)].push_back(k);
    }
  }
  DeformGroups Finish(std::span<const core::Vec3> positions) {
    DeformGroups out;
    out.vertexCount = static_cast<int>(positions.size());
    out.positionsHash = PositionsHash(positions);
    out.groupStarts.reserve(members.size() + 1);
    out.vertIndices.reserve(positions.size());
    out.groupStarts.push_back(0);
    for (const auto& m : members) {
      out.vertIndices.insert(out.vertIndices.end(), m.begin(), m.end());
      out.groupStarts.push_back(static_cast<int>(out.vertIndices.size()));
    }
    return out;
  }
};

// Cells one group radius wide. Coordinates clamp to a range the key can hold; clamping
// keeps the order of coordinates, so neighbours stay within the searched cells.
constexpr std::int64_t kCellLimit = (1 << 20) - 1;

std::int64_t CellOf(float x) {
  const float scaled = std::floor(x / kGroupRadius);
  if (!(scaled > static_cast<float>(-kCellLimit))) return -kCellLimit;
  if (!(scaled < static_cast<float>(kCellLimit))) return kCellLimit;
  return static_cast<std::int64_t>(scaled);
}

std::uint64_t CellKey(std::int64_t x, std::int64_t y, std::int64_t z) {
  auto field = [](std::int64_t c) { return static_cast<std::uint64_t>(c + kCellLimit); };
  return (field(x) << 42) | (field(y) << 21) | field(z);
}

bool Finite(core::Vec3 p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

}  // namespace

DeformGroups GroupVerticesQuadratic(std::span<const core::Vec3> positions) {
  GroupBuilder groups;
  std::vector<core::Vec3> pos;
  for (size_t k = 0; k < positions.size(); ++k) {
    int found = -1;
    for (size_t g = 0; g < pos.size() && found < 0; ++g) {
      if (WithinGroupRadius(pos[g], positions[k])) found = static_cast<int>(g);
    }
    if (found < 0) pos.push_back(positions[k]);
    groups.Join(found, static_cast<int>(k));
  }
  return groups.Finish(positions);
}

DeformGroups GroupVertices(std::span<const core::Vec3> positions) {
  GroupBuilder groups;
  std::vector<core::Vec3> pos;
  std::unordered_map<std::uint64_t, std::vector<int>> cells;
  cells.reserve(positions.size());
  // A little wider than the radius: the float distance test may accept a pair whose
  // exact difference on one axis is a hair over it.
  const float reach = kGroupRadius * 1.01f;
  for (size_t k = 0; k < positions.size(); ++k) {
    const core::Vec3 v = positions[k];
    int found = -1;
    if (Finite(v)) {
      const std::int64_t lo[3] = {CellOf(v.x - reach), CellOf(v.y - reach), CellOf(v.z - reach)};
      const std::int64_t hi[3] = {CellOf(v.x + reach), CellOf(v.y + reach), CellOf(v.z + reach)};
      for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
        for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
          for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
            const auto cell = cells.find(CellKey(x, y, z));
            if (cell == cells.end()) continue;
            // Each cell lists its groups in creation order: the first that matches is the
            // earliest this cell can offer.
            for (int g : cell->second) {
              if (found >= 0 && g >= found) break;
              if (WithinGroupRadius(pos[static_cast<size_t>(g)], v)) {
                found = g;
                break;
              }
            }
          }
        }
      }
    }
    if (found < 0) {
      // A vertex that is not finite matches nothing, so it needs no cell.
      if (Finite(v)) cells[CellKey(CellOf(v.x), CellOf(v.y), CellOf(v.z))].push_back(static_cast<int>(pos.size()));
      pos.push_back(v);
    }
    groups.Join(found, static_cast<int>(k));
  }
  return groups.Finish(positions);
}

}  // namespace game
