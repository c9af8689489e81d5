#pragma once
// A headless world with the shipped camera rig and a plain rigid-body car that carries
// the player's camera anchors. The car floats (no gravity, no drag), so a set velocity
// is kept exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <string>

#include "camera/PlayerCamera1stPerson.h"
#include "camera/PlayerCamera3rdPerson.h"
#include "camera/PlayerCameraGameOver.h"
#include "camera/PlayerCameraManager.h"
#include "camera/PlayerCameraWheel.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/CarPlayer.h"

namespace game::test {

class CameraRig : public ::testing::Test {
 protected:
  void SetUp() override { world.scene().GetOrAddSystem<engine::PhysicsWorld>(); }

  // Names the scene (the main menu keeps the cameras off), then adds the rig.
  void MakeRig(const std::string& sceneName = "TracksRacing") {
    world.scene().BeginLoad(sceneName);
    BuildCar();
    auto tmpl = engine::Resources::Load<engine::EntityTemplate>("CameraRig");
    ASSERT_NE(tmpl, nullptr);
    rig = engine::Clone(*tmpl);
    ASSERT_NE(rig, nullptr);
    manager = rig->GetComponent<PlayerCameraManager>();
    chase = rig->GetComponent<PlayerCamera3rdPerson>();
    firstPerson = rig->GetComponent<PlayerCamera1stPerson>();
    wheel = rig->GetComponent<PlayerCameraWheel>();
    gameOver = rig->GetComponent<PlayerCameraGameOver>();
    ASSERT_TRUE(manager && chase && firstPerson && wheel && gameOver);
    ASSERT_EQ(manager->cameras.size(), 3u);
    world.Advance(1);  // first activation
  }

  // A rig following the car from a standing start.
  void RigOnCar(const std::string& sceneName = "TracksRacing") {
    MakeRig(sceneName);
    manager->SetPlayerCar(*car);
  }

  void BuildCar() {
    car = &world.Create("PlayerCar");
    car->transform().SetPosition({0.0f, 0.5f, 0.0f});
    body = &car->AddComponent<engine::Rigidbody>();
    body->mass = 1500.0f;
    body->SetUseGravity(false);
    body->SetSleepThreshold(0.0f);
    player = &car->AddComponent<CarPlayer>();
    eye = &world.Create("EyePoint", &car->transform());
    eye->transform().SetLocalPosition({-0.35f, 1.1f, 0.1f});
    wheelPoint = &world.Create("WheelL", &car->transform());
    wheelPoint->transform().SetLocalPosition({-1.2f, 0.4f, 1.3f});
    player->cameraFP = eye;
    player->cameraWheelL = wheelPoint;
  }

  // Velocity along the car's own forward axis (m/s).
  void Drive(float forwardSpeed) { body->SetVelocity(car->transform().forward() * forwardSpeed); }

  bool Live(const PlayerCameraBase& camera) const {
    return camera.enabled() && camera.cam && camera.cam->isActiveAndEnabled();
  }

  engine::TestWorld world;
  engine::Entity* car = nullptr;
  engine::Rigidbody* body = nullptr;
  CarPlayer* player = nullptr;
  engine::Entity* eye = nullptr;
  engine::Entity* wheelPoint = nullptr;
  engine::Entity* rig = nullptr;
  PlayerCameraManager* manager = nullptr;
  PlayerCamera3rdPerson* chase = nullptr;
  PlayerCamera1stPerson* firstPerson = nullptr;
  PlayerCameraWheel* wheel = nullptr;
  PlayerCameraGameOver* gameOver = nullptr;
};

}  // namespace game::test
