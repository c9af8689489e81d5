/*
 * Gathers mesh renderers, sorts them into groups with GroupMeshes and hands the groups to
 * MergeMeshGroups, which returns the skinned renderers that draw them. CombineWheelMeshes may run
 * repeatedly, so it remembers the entities it made and destroys them before building new ones.
 * MeshesToSkinnedMesh merges its list in OnBegin and can then give the results a random paint.
 */
#include "damage/WheelMeshMerger.h"

#include "data/CarCustomization.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(game::WheelMeshMerger);
VAROKETT_COMPONENT(game::MeshesToSkinnedMesh);

namespace game {

void WheelMeshMerger::CombineWheelMeshes(const std::array<engine::Entity*, 4>& wheels) {
  for (const auto& e : made_) {
    if (engine::Entity* old = e.get()) scene().DestroyNow(*old);
  }
  made_.clear();
  std::vector<engine::MeshRenderer*> holders;
  for (engine::Entity* w : wheels) {
    if (w != nullptr) holders.push_back(w->GetComponentInChildren<engine::MeshRenderer>(true));
  }
  // Index 3 is the rear-right wheel. Without it the list is emptied, so materials from an earlier
  // call do not linger.
  material = wheels[3] != nullptr ? MaterialsUnder(*wheels[3]) : decltype(material){};
  const std::vector<MeshGroup> groups = GroupMeshes(holders);
  meshFilters.clear();
  for (const MeshGroup& g : groups) meshFilters.insert(meshFilters.end(), g.meshFilters.begin(), g.meshFilters.end());
  for (engine::SkinnedMeshRenderer* r : MergeMeshGroups(entity(), groups, material)) {
    made_.emplace_back(&r->entity());
    smr = r;
  }
}

void MeshesToSkinnedMesh::OnBegin() {
  std::vector<engine::MeshRenderer*> holders;
  for (const auto& m : mFs) holders.push_back(m.get());
  // The empty test has to come first, since front() on an empty vector is undefined. The first
  // entry must exist because it supplies the materials.
  if (mFs.empty() || holders.front() == nullptr) {
    scene().DestroyNow(*this);
    return;
  }
  material = MaterialsUnder(holders.front()->entity());
  const std::vector<MeshGroup> groups = GroupMeshes(holders);
  for (const MeshGroup& g : groups) meshFilters.insert(meshFilters.end(), g.meshFilters.begin(), g.meshFilters.end());
  for (engine::SkinnedMeshRenderer* r : MergeMeshGroups(entity(), groups, material)) {
    if (!randomColor) continue;
    const CarCustomization* options = CarCustomization::I();
    if (options == nullptr || r->materials.empty() || !r->materials[0]) continue;
    // The colour goes on a copy: the holders' shared material keeps its own.
    auto paint = std::make_shared<engine::Material>(*r->materials[0]);
    paint->SetColor(options->GetRandomColor());
    // Only slot 0 is replaced; any further materials of the renderer stay as they were.
    r->materials[0] = engine::AssetRef<engine::Material>("", paint);
  }
}

}  // namespace game
