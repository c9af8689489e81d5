#pragma once
// Draws several separately moving meshes with one skinned renderer: every mesh becomes a
// bone (its own transform, bind pose identity), so each part keeps moving with its object
// while the parts are drawn together. Holders are grouped in order so no group exceeds
// kMaxGroupVertices, which keeps each combined mesh within 16-bit vertex indices; a mesh
// that alone exceeds the cap is merged alone. Submesh k of every part is drawn with
// material k (the parts share one material list, as the four wheels do).
#include <memory>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Entity.h"

namespace game {

inline constexpr int kMaxGroupVertices = 65000;

struct MeshGroup {
  int vertCount = 0;
  int normCount = 0;
  int triCount = 0;  // triangle indices
  int uvCount = 0;
  std::vector<engine::Ref<engine::MeshRenderer>> meshFilters;
};

// The holders (with a mesh) in order, split into groups of at most kMaxGroupVertices.
std::vector<MeshGroup> GroupMeshes(const std::vector<engine::MeshRenderer*>& holders);

// Merges each group into a new skinned renderer on a child of `owner` (switching the
// holders' own renderers off); returns the renderers made, in group order.
std::vector<engine::SkinnedMeshRenderer*> MergeMeshGroups(
    engine::Entity& owner, const std::vector<MeshGroup>& groups,
    const std::vector<std::shared_ptr<engine::Material>>& materials);

// The materials of the first mesh renderer under `e` (itself included), or none.
std::vector<std::shared_ptr<engine::Material>> MaterialsUnder(const engine::Entity& e);

}  // namespace game
