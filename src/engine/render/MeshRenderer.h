#pragma once
// Draws a mesh at its entity's placement, submesh i with materials[i] (one draw call per
// submesh). materials() are shared with other renderers; InstanceMaterial(i) gives this
// renderer its own copy to change without touching the others.
#include <memory>
#include <vector>

#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  AssetRef<Mesh> mesh;
  std::vector<AssetRef<Material>> materials;
  bool castShadows = true;
  bool receiveShadows = true;

  template <class V>
  void Visit(V& v) {
    v("mesh", mesh);
    v("materials", materials);
    v("castShadows", castShadows);
    v("receiveShadows", receiveShadows);
  }

  // The first material (shared), or null.
  Material* material() const { return materials.empty() ? nullptr : materials[0].get(); }
  void SetMaterial(std::shared_ptr<Material> m);
  void SetMesh(std::shared_ptr<Mesh> m) { mesh = AssetRef<Mesh>("", std::move(m)); }
  void SetMaterials(const std::vector<std::shared_ptr<Material>>& list);
  // This renderer's own copy of slot i, made on first call; null when the slot is empty.
  Material* InstanceMaterial(int slot = 0);
  // World-space bounds of the mesh (an axis-aligned box around the transformed box).
  Bounds worldBounds() const;

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<bool> instanced_;
};

}  // namespace engine
