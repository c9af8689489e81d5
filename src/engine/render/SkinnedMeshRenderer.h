#pragma once
// Draws a mesh deformed by bones: each vertex follows up to four bone transforms by its
// bone weights, vertex world = Σ weight · bone.localToWorld · bindPose[bone] · vertex.
// Bones are scene entities (their transforms), held weakly; at most 64 per renderer.
#include <memory>
#include <vector>

#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class SkinnedMeshRenderer : public Component {
 public:
  static constexpr int kMaxBones = 64;
  AssetRef<Mesh> mesh;
  std::vector<AssetRef<Material>> materials;
  std::vector<Ref<Entity>> bones;
  bool castShadows = true;
  bool receiveShadows = true;

  template <class V>
  void Visit(V& v) {
    v("mesh", mesh);
    v("materials", materials);
    v("bones", bones);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
  }

  Material* material() const { return materials.empty() ? nullptr : materials[0].get(); }
  void SetMaterial(std::shared_ptr<Material> m);
  void SetMesh(std::shared_ptr<Mesh> m) { mesh = AssetRef<Mesh>("", std::move(m)); }

  // Fills the skinning matrices for this frame; returns how many.
  int UpdateSkin();
  const std::vector<core::Mat4>& skin() const { return skin_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<core::Mat4> skin_;
};

}  // namespace engine
