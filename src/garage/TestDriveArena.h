#pragma once
// The stand-alone test-drive arena: the selected car, dressed as the player set it up,
// driven with the player's controls and cameras while a thrower lobs cubes at it.
#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class TestDrive : public engine::Component {
 public:
  engine::Ref<engine::Entity> spawnPoint;
  engine::Ref<engine::Entity> car;  // the car made

  template <class V>
  void Visit(V& v) {
    v("spawnPoint", spawnPoint);
  }

  void OnBegin() override;
};

class TestDriveSpawnCube : public engine::Component {
 public:
  engine::AssetRef<engine::EntityTemplate> cube;
  float cooldown = 1.0f;      // seconds between cubes
  float despawnAfter = 5.0f;  // a cube's lifetime (s)
  core::Vec3 startVelocity{0.0f};
  float timer = 0.0f;

  template <class V>
  void Visit(V& v) {
    v("cube", cube);
    v("cooldown", cooldown);
    v("despawnAfter", despawnAfter);
    v("startVelocity", startVelocity);
  }

  void OnFrame() override;
};

}  // namespace game
