#pragma once
// A trigger volume that holds every traffic car driving into it until the car leaves,
// the zone is switched off or its light turns green. Its light shows red or green.
#include <memory>
#include <vector>

#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace engine {
class Collider;
class MeshRenderer;
}  // namespace engine

namespace game {

class PathWalker;

class StopZone : public engine::Component {
 public:
  std::vector<engine::Ref<PathWalker>> inside;  // the walkers held now
  engine::Ref<engine::Collider> c;              // its own trigger
  engine::Ref<engine::MeshRenderer> mesh;       // the light's lamp
  engine::AssetRef<engine::Material> green, red;

  template <class V>
  void Visit(V& v) {
    v("mesh", mesh);
    v("green", green);
    v("red", red);
  }

  void OnCreate() override;
  void OnDisable() override;
  void OnTriggerEntered(engine::Collider& other) override;
  void OnTriggerLeft(engine::Collider& other) override;

  // Releases everyone, stops holding and shows green.
  void Green();
  // Holds whoever drives in from now on and shows red.
  void Red();

 private:
  void ReleaseAll();
  bool red_ = false;
  void Show(const engine::AssetRef<engine::Material>& material);
};

}  // namespace game
