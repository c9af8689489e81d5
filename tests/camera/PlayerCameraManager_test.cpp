/*
 * Drives a camera rig on a small test world through start-up, button presses, the game-over view,
 * photo mode, contacts and a garage test drive. Most tests first call MakeRig or RigOnCar, then
 * call the manager and read back which cameras are live and where the rig stands. The manager's
 * cameraIndex picks one entry of its camera list, while the game-over camera is held apart from
 * that list and can be on whatever the index says. Steps of the world between calls let the
 * cameras run before the next check.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CameraRigFixture.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Contact.h"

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
    // The index is 0 in the menu too, where no camera is live, so cameraIndex alone does not tell
    // whether a view is on.
    EXPECT_EQ(manager->cameraIndex, 0);
    // The chase view draws below any other camera that is on.
    EXPECT_FLOAT_EQ(chase->cam->depth, c.chaseOn ? -1.0f : 0.0f);
    // The rig is made anew for each scene, and the singleton has to follow to the newest manager.
    EXPECT_EQ(PlayerCameraManager::I(), manager);
  }
}

TEST_F(Cameras, TheButtonVisitsEveryCameraInOrderAndWrapsToTheChaseCamera) {
  RigOnCar();
  // A new rig stands on index 0, the chase camera, so the first press lands on index 1. The
  // presses give indices 1, 2, 0, 1; the fourth shows that cycling still works after the wrap.
  const PlayerCameraBase* order[] = {firstPerson, wheel, chase, firstPerson};
  // Runs parallel to order: the entity the rig should hang on after each press, with null for the
  // chase camera.
  const engine::Entity* anchors[] = {eye, wheelPoint, nullptr, eye};
  for (int press = 0; press < 4; ++press) {
    SCOPED_TRACE(press);
    manager->CycleCameras();
    // Both bounds stop the test on failure, because a negative index cast to size_t below would
    // read far outside the list.
    ASSERT_GE(manager->cameraIndex, 0);
    ASSERT_LT(manager->cameraIndex, 3);
    EXPECT_EQ(manager->cameras[static_cast<size_t>(manager->cameraIndex)].get(), order[press]);
    EXPECT_EQ(manager->CurrentCam(), order[press]->cam.get());
    for (const PlayerCameraBase* camera :
         {static_cast<PlayerCameraBase*>(chase), static_cast<PlayerCameraBase*>(firstPerson),
          static_cast<PlayerCameraBase*>(wheel)}) {
      EXPECT_EQ(Live(*camera), camera == order[press]);
    }
    // On-car cameras hang the rig on their anchor at its origin; the chase camera frees it.
    const engine::Transform* parent = rig->transform().parent();
    EXPECT_EQ(parent != nullptr ? &parent->entity() : nullptr, anchors[press]);
    if (anchors[press] != nullptr) {
      EXPECT_TRUE(core::ApproxEqual(rig->transform().localPosition(), core::kVecZero));
    }
    // Frames run between presses, so the next switch starts from a camera that has been working
    // and not from one just turned on.
    world.Advance(3);
  }
}

TEST_F(Cameras, ChaseCameraComesBackFromAnyIndexAndTheOrbitStops) {
  for (int start : {0, 1, 2}) {
    SCOPED_TRACE(start);
    RigOnCar();
    // The number of presses equals the index reached: none leaves chase, one gives first person,
    // two give the wheel view.
    for (int i = 0; i < start; ++i) manager->CycleCameras();
    manager->SetGameOverCamera(car->transform());
    // Without the orbit really on here, finding it off below would prove nothing.
    ASSERT_TRUE(Live(*gameOver));
    manager->Set3rdPersonCam();
    EXPECT_EQ(manager->cameraIndex, 0);
    EXPECT_TRUE(Live(*chase));
    EXPECT_FALSE(Live(*firstPerson));
    EXPECT_FALSE(Live(*wheel));
    EXPECT_FALSE(Live(*gameOver));
    // From index 1 or 2 the rig was hanging on an anchor of the car, so Set3rdPersonCam has to
    // detach it as well as switch cameras.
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
  // The yaw of 70 is taken from the car and 10 degrees of pitch are added; positive pitch looks
  // down.
  EXPECT_TRUE(core::ApproxEqual(rig->transform().rotation(), core::Euler({10.0f, 70.0f, 0.0f})));
}

TEST_F(Cameras, PhotoModeBringsBackTheSameView) {
  struct Case {
    const char* name;
    int presses;
    bool gameOverView;
  };
  // In the last case one press leaves the index on first person while the game-over camera is the
  // live one. Enable must bring back what was showing, not what the index names.
  for (const Case& c : {Case{"chase", 0, false}, Case{"wheel", 2, false}, Case{"game over", 1, true}}) {
    SCOPED_TRACE(c.name);
    RigOnCar();
    for (int i = 0; i < c.presses; ++i) manager->CycleCameras();
    if (c.gameOverView) manager->SetGameOverCamera(car->transform());
    // Read before Disable, while the view to restore is still on.
    PlayerCameraBase* expected = c.gameOverView ? static_cast<PlayerCameraBase*>(gameOver) : manager->ActiveCamera();
    world.Advance(5);

    manager->Disable();
    for (const PlayerCameraBase* camera :
         {static_cast<PlayerCameraBase*>(chase), static_cast<PlayerCameraBase*>(firstPerson),
          static_cast<PlayerCameraBase*>(wheel), static_cast<PlayerCameraBase*>(gameOver)}) {
      EXPECT_FALSE(Live(*camera));
    }
    world.Advance(5);
    manager->Enable();
    for (const PlayerCameraBase* camera :
         {static_cast<PlayerCameraBase*>(chase), static_cast<PlayerCameraBase*>(firstPerson),
          static_cast<PlayerCameraBase*>(wheel), static_cast<PlayerCameraBase*>(gameOver)}) {
      EXPECT_EQ(Live(*camera), camera == expected);
    }
    // Turning the cameras off and on leaves the index as the presses set it: 0, 2 and 1 for the
    // three cases.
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
    // These values may already differ from zero after ten frames, so they are recorded before the
    // contact and compared with themselves afterwards.
    const float target = chase->targetFieldOfView;
    const float chaseShake = chase->shakeTimer, orbitShake = gameOver->shakeTimer;
    manager->Collision(hit);
    EXPECT_FLOAT_EQ(chase->shakeTimer, chaseShake);
    EXPECT_FLOAT_EQ(chase->shakeForce, 0.0f);
    // In the game-over case this camera is live, yet the contact must not shake it either.
    EXPECT_FLOAT_EQ(gameOver->shakeTimer, orbitShake);
    EXPECT_TRUE(core::ApproxEqual(chase->collisionPos, core::kVecZero));
    EXPECT_FLOAT_EQ(chase->index, 0.0f);
    EXPECT_FLOAT_EQ(chase->targetFieldOfView, target);
  }
}

TEST_F(Cameras, TheRigLoadsAsASceneObjectWithItsOwnCamerasWired) {
  world.scene().BeginLoad("TracksRacing");
  const auto roots = engine::BuildObjects(
      world.scene(),
      engine::Json::parse(R"([{"name": "CameraRig", "template": "CameraRig", "position": [0, 10, -20]}])"),
      "Scenes/TracksRacing.json");
  ASSERT_EQ(roots.size(), 1u);
  // One step lets the start-up code run, so that whatever it logs is there to be checked.
  world.Advance(1);
  for (const core::LogLine& line : world.log().Lines()) EXPECT_EQ(line.level, core::LogLevel::Info) << line.message;
  auto* rigManager = roots[0]->GetComponent<PlayerCameraManager>();
  ASSERT_NE(rigManager, nullptr);
  ASSERT_EQ(rigManager->cameras.size(), 3u);
  // The list order is what the button walks through, so each slot is checked for its concrete
  // type; dynamic_cast gives null for any other.
  EXPECT_NE(dynamic_cast<PlayerCamera3rdPerson*>(rigManager->cameras[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<PlayerCamera1stPerson*>(rigManager->cameras[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<PlayerCameraWheel*>(rigManager->cameras[2].get()), nullptr);
  ASSERT_TRUE(rigManager->gameOverCam);
  EXPECT_NE(rigManager->gameOverCam->cam.get(), rigManager->CurrentCam());
  // Exactly one engine camera draws, far enough for a whole track.
  int drawing = 0;
  for (engine::Camera* camera : world.scene().FindAllOfType<engine::Camera>()) {
    drawing += camera->isActiveAndEnabled() ? 1 : 0;
    // Asked of the cameras that are off too, since any of them may be switched on later.
    EXPECT_GE(camera->farClip, 3000.0f);
  }
  EXPECT_EQ(drawing, 1);
  EXPECT_EQ(engine::Camera::Main(), rigManager->CurrentCam());
}

TEST_F(Cameras, GarageTestDriveStartsTheChaseCameraAtTheGivenPlaceAndStopsIt) {
  // In the menu scene the chase camera starts off, so finding it on below is the work of
  // TestDriveCam.
  MakeRig("MainMenu");
  engine::Entity& garageSpot = world.Create("GarageSpot");
  garageSpot.transform().SetPositionAndRotation({30.0f, 4.0f, 30.0f}, core::Euler({0.0f, 200.0f, 0.0f}));
  manager->TestDriveCam(true, nullptr, car, &garageSpot.transform());
  EXPECT_TRUE(Live(*chase));
  EXPECT_EQ(manager->playerCar.get(), car);
  EXPECT_EQ(manager->playerRigid.get(), body);
  // Checked before any step, because the first frame already moves the rig to its place behind the
  // car.
  EXPECT_TRUE(core::ApproxEqual(rig->transform().position(), core::Vec3(30.0f, 4.0f, 30.0f)));
  world.Advance(1);
  // Standing still the yaw stays where the garage left it: the view is 6 m out along
  // the garage's heading, and then settles at the standing height.
  core::Vec3 d = rig->transform().position() - car->transform().position();
  // Height is left out because it settles over time and is checked separately below. For a heading
  // of 200 degrees, forward is about (-0.34, 0, -0.94), so the flat offset should be about (2.05,
  // 0, 5.64).
  d.y = 0.0f;
  EXPECT_TRUE(glm::distance(d, -6.0f * (core::Euler({0.0f, 200.0f, 0.0f}) * core::kVecForward)) < 1e-3f);
  world.AdvanceSeconds(2.0);
  EXPECT_NEAR(rig->transform().position().y, car->transform().position().y + 1.5f, 0.01f);
  manager->TestDriveCam(false, nullptr, nullptr, nullptr);
  EXPECT_FALSE(Live(*chase));
  EXPECT_FALSE(Live(*firstPerson));
  EXPECT_FALSE(Live(*wheel));
}

TEST_F(Cameras, ARigWithoutCamerasIgnoresTheButton) {
  engine::Entity& bare = world.Create("BareRig");
  auto& lonely = bare.AddComponent<PlayerCameraManager>();
  world.Advance(1);
  EXPECT_TRUE(world.log().Contains("PlayerCameraManager on 'BareRig' has no cameras"));
  // With an empty list there is no index to wrap to and no camera to turn on; each call must leave
  // the index at 0.
  lonely.CycleCameras();
  lonely.Set3rdPersonCam();
  lonely.Enable();
  EXPECT_EQ(lonely.cameraIndex, 0);
  EXPECT_EQ(lonely.CurrentCam(), nullptr);
}

}  // namespace
}  // namespace game::test
