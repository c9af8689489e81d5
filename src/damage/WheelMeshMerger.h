#pragma once
// Draws a car's four wheels with one skinned renderer (one per 65000 vertices), each wheel
// a bone that keeps turning and steering with its own transform. The car set-up runs it
// once the wheels are fitted.
#include <array>
#include <memory>
#include <vector>

#include "damage/MeshMerging.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class WheelMeshMerger : public engine::Component {
 public:
  using MeshGroup = game::MeshGroup;
  std::vector<engine::Ref<engine::MeshRenderer>> meshFilters;  // the holders merged last
  std::vector<std::shared_ptr<engine::Material>> material;     // what the merged wheels are drawn with
  engine::Ref<engine::SkinnedMeshRenderer> smr;                // the renderer of the last group

  template <class V>
  void Visit(V&) {}

  // Merges the first mesh under each of the controller's wheel transforms (front left,
  // front right, rear left, rear right), drawn with the rear-right wheel's materials. A
  // second call replaces the renderers of the first.
  void CombineWheelMeshes(const std::array<engine::Entity*, 4>& wheels);

 private:
  std::vector<engine::Ref<engine::Entity>> made_;
};

// The same for a list of meshes named in a scene, at first activation; removes itself when
// the list is empty.
class MeshesToSkinnedMesh : public engine::Component {
 public:
  using MeshGroup = game::MeshGroup;
  std::vector<engine::Ref<engine::MeshRenderer>> mFs;  // the meshes to merge
  bool randomColor = false;                            // the merged material takes a random paint colour
  std::vector<engine::Ref<engine::MeshRenderer>> meshFilters;
  std::vector<std::shared_ptr<engine::Material>> material;

  template <class V>
  void Visit(V& v) {
    v("mFs", mFs);
    v("randomColor", randomColor);
  }

  void OnBegin() override;
};

}  // namespace game
