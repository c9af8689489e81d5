#pragma once
// The vertex groups of a deformable mesh: vertices that lie together (a seam stores one
// corner once per face) are moved as one, so a dent never tears the surface. Groups are
// made once per model by the content build and stored beside the mesh; a car checks them
// against its mesh when it is created.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"

namespace game {

// Groups in compressed form: group g holds vertIndices[groupStarts[g] .. groupStarts[g + 1]),
// its first index being the group's representative.
struct DeformGroups {
  int vertexCount = 0;             // vertices of the mesh the groups were made for
  std::int64_t positionsHash = 0;  // PositionsHash of that mesh's positions
  std::vector<int> groupStarts;    // group count + 1 offsets into vertIndices
  std::vector<int> vertIndices;    // every vertex index exactly once, grouped

  template <class V>
  void Visit(V& v) {
    v("vertexCount", vertexCount);
    v("positionsHash", positionsHash);
    v("groupStarts", groupStarts);
    v("vertIndices", vertIndices);
  }

  int groupCount() const { return groupStarts.empty() ? 0 : static_cast<int>(groupStarts.size()) - 1; }
  std::span<const int> Group(int g) const {
    const auto start = static_cast<size_t>(groupStarts[static_cast<size_t>(g)]);
    const auto end = static_cast<size_t>(groupStarts[static_cast<size_t>(g) + 1]);
    return std::span<const int>(vertIndices).subspan(start, end - start);
  }
  // Whether these groups describe exactly these positions: the count and hash agree, and
  // the lists are well formed (every vertex once, no group empty). Why not, when not.
  // Without the hash check it only asks whether they fit a mesh of that many vertices
  // (a dented copy of the model they were made for).
  bool Matches(std::span<const core::Vec3> positions, std::string* whyNot = nullptr, bool checkHash = true) const;
  bool operator==(const DeformGroups&) const = default;
};

// Two vertices belong together when closer than this (metres).
inline constexpr float kGroupRadius = 0.01f;
bool WithinGroupRadius(core::Vec3 groupPos, core::Vec3 vertex);

// A fingerprint of the positions' bit patterns (FNV-1a, 32 bits).
std::int64_t PositionsHash(std::span<const core::Vec3> positions);

// Vertex k, in index order, joins the first group (in list order) whose first vertex lies
// within the radius, or starts a new group. The plain quadratic search...
DeformGroups GroupVerticesQuadratic(std::span<const core::Vec3> positions);
// ...and the same groups in the same order found through a hash of cells the radius wide.
DeformGroups GroupVertices(std::span<const core::Vec3> positions);

}  // namespace game
