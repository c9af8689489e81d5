#pragma once
// A headless world with a physics ground and code-built cars, for the vehicle tests.
#include <gtest/gtest.h>

#include <string>

#include "data/GameSettings.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"
#include "vehicle/TestCar.h"

namespace game::test {

// The shipped ground type whose material has this name (the game settings asset).
inline const GroundType& Ground(const std::string& name) {
  GameSettings* gs = GameSettings::I();
  for (const GroundType& g : gs->groundTypes) {
    if (g.physicsMaterial && g.physicsMaterial->name == name) return g;
  }
  ADD_FAILURE() << "no ground type " << name;
  return gs->defaultType;
}

class CarWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    world.scene().GetOrAddSystem<engine::PhysicsWorld>();
    EnsureCarServices(world.scene());
    ASSERT_NE(GameSettings::I(), nullptr);
  }

  // A flat static slab of one surface, top at y = 0.
  engine::Entity& Slab(const std::string& material, core::Vec3 center, core::Vec3 size) {
    engine::Entity& e = world.Create("Ground_" + material);
    e.transform().SetPosition({center.x, -size.y * 0.5f, center.z});
    auto& box = e.AddComponent<engine::BoxCollider>();
    box.size = size;
    box.SetMaterial(Ground(material).physicsMaterial.shared());
    box.Refresh();
    return e;
  }
  void Floor(const std::string& material) { Slab(material, {0, 0, 0}, {2000, 1, 2000}); }

  Mox_CarControllerV3& Car(TestCarOptions o = {}) {
    o.withVisuals = false;
    return BuildTestCar(world.scene(), o);
  }
  // Lets a car settle on its wheels with the engine running.
  void Settle(float seconds = 2.5f) { world.AdvanceSeconds(seconds); }
  void Run(float seconds) { world.AdvanceSeconds(seconds); }

  engine::TestWorld world;
};

}  // namespace game::test
