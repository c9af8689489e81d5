/*
 * Packs the meshes of several holders into combined skinned meshes. GroupMeshes splits the holders
 * by vertex count, and MergeMeshGroups turns each group into a child entity whose mesh comes from
 * Combine. A holder's place in its group is also its bone number, so the vertex weights and the
 * bone list must be built in the same order.
 */
#include "damage/MeshMerging.h"

#include <algorithm>
#include <limits>

#include "engine/scene/Scene.h"

namespace game {

namespace {

// Counts indices, not triangles: three for each triangle, over all submeshes.
int IndexCount(const engine::Mesh& m) {
  int n = 0;
  for (int s = 0; s < m.subMeshCount(); ++s) n += static_cast<int>(m.GetTriangles(s).size());
  return n;
}

// The holder must have a mesh; GroupMeshes filters out those without one before calling.
void Add(MeshGroup& g, engine::MeshRenderer* holder) {
  const engine::Mesh& m = *holder->mesh;
  g.vertCount += m.vertexCount();
  g.normCount += static_cast<int>(m.normals().size());
  g.triCount += IndexCount(m);
  g.uvCount += static_cast<int>(m.uv().size());
  g.meshFilters.emplace_back(holder);
}

// Appends the parts one after another into shared streams. subMeshes must be at least 1, since the
// clamp below uses subMeshes - 1 as an index.
std::shared_ptr<engine::Mesh> Combine(const std::string& name, const MeshGroup& g, int subMeshes) {
  std::vector<core::Vec3> vertices, normals;
  std::vector<core::Vec2> uv;
  std::vector<engine::BoneWeight> weights;
  std::vector<std::vector<uint32_t>> triangles(static_cast<size_t>(subMeshes));
  vertices.reserve(static_cast<size_t>(g.vertCount));
  for (size_t k = 0; k < g.meshFilters.size(); ++k) {
    const engine::Mesh& m = *g.meshFilters[k]->mesh;
    // Taken before the part's vertices are added, this shifts its indices to their new place:
    // after a first part of 100 vertices, index 5 of the second becomes 105.
    const auto offset = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), m.vertices().begin(), m.vertices().end());
    // A part without normals or uvs gets neutral ones, so every stream stays per vertex.
    if (m.normals().size() == m.vertices().size()) {
      normals.insert(normals.end(), m.normals().begin(), m.normals().end());
    } else {
      normals.insert(normals.end(), m.vertices().size(), core::Vec3(0.0f, 1.0f, 0.0f));
    }
    if (m.uv().size() == m.vertices().size()) {
      uv.insert(uv.end(), m.uv().begin(), m.uv().end());
    } else {
      uv.insert(uv.end(), m.vertices().size(), core::Vec2(0.0f));
    }
    engine::BoneWeight w;
    // The whole part follows the single bone k, so it moves rigidly with its own object.
    w.bone[0] = static_cast<int>(k);
    weights.insert(weights.end(), m.vertices().size(), w);
    for (int s = 0; s < m.subMeshCount(); ++s) {
      // Submeshes beyond the material count join the last one: with two materials, submesh 2 goes
      // into 1.
      auto& out = triangles[static_cast<size_t>(std::min(s, subMeshes - 1))];
      for (uint32_t i : m.GetTriangles(s)) out.push_back(i + offset);
    }
  }
  auto mesh = std::make_shared<engine::Mesh>(name);
  mesh->SetVertices(vertices);
  mesh->SetNormals(normals);
  mesh->SetBoneWeights(weights);
  mesh->SetUv(uv);
  mesh->SetSubMeshCount(subMeshes);
  for (int s = 0; s < subMeshes; ++s) mesh->SetTriangles(triangles[static_cast<size_t>(s)], s);
  // Identity bind poses leave the vertices in their part's own mesh space, so the bone's transform
  // alone places them.
  mesh->SetBindPoses(std::vector<core::Mat4>(g.meshFilters.size(), core::Mat4(1.0f)));
  // Never culled: the parts move apart from wherever the mesh's own box would be.
  const float big = std::numeric_limits<float>::max();
  mesh->SetBounds({core::Vec3(0.0f), core::Vec3(big)});
  return mesh;
}

}  // namespace

// Fills groups greedily in the given order. Meshes of 30000, 30000 and 10000 vertices give two
// groups, because 70000 would pass the cap. The test needs a group that is not empty, so an
// oversized mesh opens its own group and the next mesh starts another.
std::vector<MeshGroup> GroupMeshes(const std::vector<engine::MeshRenderer*>& holders) {
  std::vector<MeshGroup> groups;
  MeshGroup current;
  for (engine::MeshRenderer* h : holders) {
    if (h == nullptr || !h->mesh) continue;
    if (!current.meshFilters.empty() && current.vertCount + h->mesh->vertexCount() > kMaxGroupVertices) {
      groups.push_back(std::move(current));
      current = MeshGroup{};
    }
    Add(current, h);
  }
  if (!current.meshFilters.empty()) groups.push_back(std::move(current));
  return groups;
}

std::vector<engine::SkinnedMeshRenderer*> MergeMeshGroups(
    engine::Entity& owner, const std::vector<MeshGroup>& groups,
    const std::vector<std::shared_ptr<engine::Material>>& materials) {
  std::vector<engine::SkinnedMeshRenderer*> made;
  // At least one submesh even with no materials, as Combine requires.
  const int subMeshes = std::max(1, static_cast<int>(materials.size()));
  for (const MeshGroup& g : groups) {
    std::vector<engine::Ref<engine::Entity>> bones;
    for (const auto& h : g.meshFilters) {
      bones.emplace_back(&h->entity());
      // Only the renderer is switched off. The entity has to live on, because its transform now
      // drives the bone.
      h->SetEnabled(false);
    }
    engine::Entity& child = owner.scene().CreateEntity(owner.name() + " Merged", &owner.transform());
    auto& smr = child.AddComponent<engine::SkinnedMeshRenderer>();
    smr.SetMesh(Combine(owner.name(), g, subMeshes));
    smr.bones = std::move(bones);
    smr.materials.clear();
    for (const auto& m : materials) smr.materials.emplace_back("", m);
    smr.castShadows = false;
    smr.receiveShadows = false;
    made.push_back(&smr);
  }
  return made;
}

// Keeps the slots in order, so entry k still belongs to submesh k, and hands out the shared
// materials themselves.
std::vector<std::shared_ptr<engine::Material>> MaterialsUnder(const engine::Entity& e) {
  std::vector<std::shared_ptr<engine::Material>> out;
  if (const auto* r = e.GetComponentInChildren<engine::MeshRenderer>(true)) {
    for (const auto& m : r->materials) out.push_back(m.shared());
  }
  return out;
}

}  // namespace game
