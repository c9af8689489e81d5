#include <gtest/gtest.h>

#include <vector>

#include "CameraRigFixture.h"
#include "engine/Contact.h"

namespace game::test {
namespace {

using Cameras = CameraRig;

TEST_F(Cameras, FirstActivationTurnsOnOnlyTheChaseCameraOutsideTheMainMenu) {
  struct Case {
    const char* scene;
    bool chaseOn;
  };
  for (const Case& c : {Case{"TracksRacing", true}, Case{"TracksDemolition", true}, Case{"MainMenu", false}}) {
    SCOPED_TRACE(c.scene);
    MakeRig(c.scene);
    EXPECT_EQ(Live(*chase), c.chaseOn);
    EXPECT_FALSE(Live(*firstPerson));
    EXPECT_FALSE(Live(*wheel));
    EXPECT_FALSE(Live(*gameOver));
    EXPECT_EQ(manager->cameraIndex, 0);
    // The chase view draws below any other camera that is on.
    EXPECT_FLOAT_EQ(chase->cam->depth, c.chaseOn ? -1.0f : 0.0f);
    EXPECT_EQ(PlayerCameraManager::I(), manager);
  }
}

TEST_F(Cameras, TheButtonVisitsEveryCameraInOrderAndWrapsToTheChaseCamera) {
  RigOnCar();
  const PlayerCameraBase* order[] = {firstPerson, wheel, chase, firstPerson};
  const engine::Entity* anchors[] = {eye, wheelPoint, nullptr, eye};
  for (int press = 0; press < 4; ++press) {
    SCOPED_TRACE(press);
    manager->CycleCameras();
    ASSERT_GE(manager->cameraIndex, 0);
    ASSERT_LT(manager->cameraIndex, 3);
    EXPECT_EQ(manager->cameras[static_cast<size_t>(manager->cameraIndex)].get(), order[press]);
    EXPECT_EQ(manager->CurrentCam(), order[press]->cam.get());
    for (const PlayerCameraBase* camera : {static_cast<PlayerCameraBase*>(chase), static_cast<PlayerCameraBase*>(firstPerson),
                                           static_cast<PlayerCameraBase*>(wheel)}) {
      EXPECT_EQ(Live(*camera), camera == order[press]);
    }
    // On-car cameras hang the rig on their anchor at its origin; the chase camera frees it.
    const engine::Transform* parent = rig->transform().parent();
    EXPECT_EQ(parent != nullptr ? &parent->entity() : nullptr, anchors[press]);
    if (anchors[press] != nullptr) {
      EXPECT_TRUE(core::ApproxEqual(rig->transform().localPosition(), core::kVecZero));
    }
    world.Advance(3);
  }
}

TEST_F(Cameras, ChaseCameraComesBackFromAnyIndexAndTheOrbitStops) {
  for (int start : {0, 1, 2}) {
    SCOPED_TRACE(start);
    RigOnCar();
    for (int i = 0; i < start; ++i) manager->CycleCameras();
    manager->SetGameOverCamera(car->transform());
    ASSERT_TRUE(Live(*gameOver));
    manager->Set3rdPersonCam();
    EXPECT_EQ(manager->cameraIndex, 0);
    EXPECT_TRUE(Live(*chase));
    EXPECT_FALSE(Live(*firstPerson));
    EXPECT_FALSE(Live(*wheel));
    EXPECT_FALSE(Live(*gameOver));
    EXPECT_EQ(rig->transform().parent(), nullptr);
  }
}

TEST_F(Cameras, SetPlayerCarPutsTheRigOnTheCarTippedDown) {
  MakeRig();
  car->transform().SetPositionAndRotation({12.0f, 1.0f, -4.0f}, core::Euler({0.0f, 70.0f, 0.0f}));
  manager->SetPlayerCar(*car);
  EXPECT_EQ(manager->playerCar.get(), car);
  EXPECT_EQ(manager->playerRigid.get(), body);
  EXPECT_EQ(manager->playerCarController.get(), player);
  EXPECT_TRUE(core::ApproxEqual(rig->transform().position(), core::Vec3(12.0f, 1.0f, -4.0f)));
  EXPECT_TRUE(core::ApproxEqual(rig->transform().rotation(), core::Euler({10.0f, 70.0f, 0.0f})));
}

TEST_F(Cameras, PhotoModeBringsBackTheSameView) {
  struct Case {
    const char* name;
    int presses;
    bool gameOverView;
  };
  for (const Case& c : {Case{"chase", 0, false}, Case{"wheel", 2, false}, Case{"game over", 1, true}}) {
    SCOPED_TRACE(c.name);
    RigOnCar();
    for (int i = 0; i < c.presses; ++i) manager->CycleCameras();
    if (c.gameOverView) manager->SetGameOverCamera(car->transform());
    PlayerCameraBase* expected = c.gameOverView ? static_cast<PlayerCameraBase*>(gameOver) : manager->ActiveCamera();
    world.Advance(5);

    manager->Disable();
    for (const PlayerCameraBase* camera : {static_cast<PlayerCameraBase*>(chase), static_cast<PlayerCameraBase*>(firstPerson),
                                           static_cast<PlayerCameraBase*>(wheel), static_cast<PlayerCameraBase*>(gameOver)}) {
      EXPECT_FALSE(Live(*camera));
    }
    world.Advance(5);
    manager->Enable();
    for (const PlayerCameraBase* camera : {static_cast<PlayerCameraBase*>(chase), static_cast<PlayerCameraBase*>(firstPerson),
                                           static_cast<PlayerCameraBase*>(wheel), static_cast<PlayerCameraBase*>(gameOver)}) {
      EXPECT_EQ(Live(*camera), camera == expected);
    }
    EXPECT_EQ(manager->cameraIndex, c.presses);
  }
}

TEST_F(Cameras, ContactsDoNothingWhileTheActiveCameraIsOff) {
  const std::vector<engine::ContactPoint> points = {{core::kVecZero, core::kVecRight, 0.0f}};
  engine::Contact hit;
  hit.relativeVelocity = core::kVecRight * 40.0f;
  hit.points = points;
  for (bool gameOverView : {false, true}) {
    SCOPED_TRACE(gameOverView ? "game-over view" : "photo mode");
    RigOnCar();
    world.Advance(10);
    if (gameOverView) {
      manager->SetGameOverCamera(car->transform());
    } else {
      manager->Disable();
    }
    const float target = chase->targetFieldOfView;
    const float chaseShake = chase->shakeTimer, orbitShake = gameOver->shakeTimer;
    manager->Collision(hit);
    EXPECT_FLOAT_EQ(chase->shakeTimer, chaseShake);
    EXPECT_FLOAT_EQ(chase->shakeForce, 0.0f);
    EXPECT_FLOAT_EQ(gameOver->shakeTimer, orbitShake);
    EXPECT_TRUE(core::ApproxEqual(chase->collisionPos, core::kVecZero));
    EXPECT_FLOAT_EQ(chase->index, 0.0f);
    EXPECT_FLOAT_EQ(chase->targetFieldOfView, target);
  }
}

TEST_F(Cameras, ARigWithoutCamerasIgnoresTheButton) {
  engine::Entity& bare = world.Create("BareRig");
  auto& lonely = bare.AddComponent<PlayerCameraManager>();
  world.Advance(1);
  EXPECT_TRUE(world.log().Contains("PlayerCameraManager on 'BareRig' has no cameras"));
  lonely.CycleCameras();
  lonely.Set3rdPersonCam();
  lonely.Enable();
  EXPECT_EQ(lonely.cameraIndex, 0);
  EXPECT_EQ(lonely.CurrentCam(), nullptr);
}

}  // namespace
}  // namespace game::test
