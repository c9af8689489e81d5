/*
 * Checks the camera that takes over when the race ends: it leaves from the player's last view,
 * travels out to an orbit around the car and keeps looking at it. The orbit is driven by a
 * spinning target object parented to the car, which the camera trails at a distance of 10 and a
 * height of 5. The tests hand over through the manager after the rig has been put on the car, then
 * either run frames or call the camera directly. The last one checks that the target does not
 * outlive the rig.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CameraRigFixture.h"
#include "camera/RotateAround.h"

namespace game::test {
namespace {

using GameOverCamera = CameraRig;

// Bearing of the camera around the car, degrees about the up axis.
float Bearing(const engine::Transform& camera, const engine::Transform& car) {
  // Zero is along +z and 90 along +x. The result jumps at 180, so two bearings have to be compared
  // with DeltaAngle.
  const core::Vec3 d = camera.position() - car.position();
  return std::atan2(d.x, d.z) * core::kRadToDeg;
}

TEST_F(GameOverCamera, OrbitStartsAtThePlayersViewAndCirclesTheCar) {
  RigOnCar();
  world.AdvanceSeconds(1.0);
  const core::Vec3 playerView = rig->transform().position();
  manager->SetGameOverCamera(car->transform());
  engine::Entity* target = gameOver->cT.get();
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->name(), "GameOverCamTarget");
  EXPECT_EQ(target->transform().parent(), &car->transform());
  ASSERT_NE(target->GetComponent<RotateAround>(), nullptr);
  EXPECT_FLOAT_EQ(target->GetComponent<RotateAround>()->rotationSpeed, 15.0f);
  engine::Transform& view = gameOver->cam->transform();
  // No frame has run since the switch, so the view must start exactly where the chase camera was,
  // without a visible cut.
  EXPECT_TRUE(core::ApproxEqual(view.position(), playerView));
  EXPECT_TRUE(Live(*gameOver));
  EXPECT_FALSE(Live(*chase));
  // The game-over camera is not one of the three the player cycles through, so the chosen index
  // stays as it was.
  EXPECT_EQ(manager->cameraIndex, 0);

  // It never travels faster than 10 m/s on the way out to the orbit.
  core::Vec3 last = view.position();
  // A frame lasts 0.02 s, so 10 m/s allows 0.2 m per step.
  for (int i = 0; i < 50; ++i) {
    world.Advance(1);
    EXPECT_LE(glm::length(view.position() - last), 10.0f * 0.02f + 1e-4f);
    last = view.position();
  }
  world.AdvanceSeconds(10.0);
  const engine::Transform& carT = car->transform();
  const float before = Bearing(view, carT);
  world.AdvanceSeconds(4.0);
  const core::Vec3 d = view.position() - carT.position();
  EXPECT_NEAR(std::hypot(d.x, d.z), 10.0f, 0.2f);
  EXPECT_NEAR(d.y, 5.0f, 0.1f);
  // The target turns 15 degrees per second, so 4 seconds make 60. The difference is compared
  // because the camera's bearing lags behind the target.
  EXPECT_NEAR(core::DeltaAngle(before, Bearing(view, carT)), 60.0f, 1.0f);
  EXPECT_GT(glm::dot(view.forward(), core::Normalized(carT.position() - view.position())), 0.9999f);
}

TEST_F(GameOverCamera, LookAtTargetReachesTheOrbitYawAndHeightInOneStep) {
  RigOnCar();
  manager->SetGameOverCamera(car->transform());
  // With the target unturned and the car facing +z, the orbit spot lies straight behind the car,
  // 10 back and 5 up.
  gameOver->cT->transform().SetLocalEulerAngles(core::kVecZero);
  engine::Transform& view = gameOver->cam->transform();
  const core::Vec3 orbitSpot = car->transform().position() + core::Vec3(0.0f, 5.0f, -10.0f);
  // Close to the orbit spot but turned 30 degrees away: a damped step would not get there.
  view.SetPositionAndRotation(orbitSpot + core::Vec3(0.05f, -0.1f, 0.05f), core::Euler({0.0f, 30.0f, 0.0f}));
  gameOver->LookAtTarget();
  EXPECT_LT(glm::distance(view.position(), orbitSpot), 1e-3f);
  // The damping must be back at its running values after the single step, or the following frames
  // would jump as well.
  EXPECT_FLOAT_EQ(gameOver->heightDamping, 2.0f);
  EXPECT_FLOAT_EQ(gameOver->rotationDamping, 3.0f);
  EXPECT_GT(glm::dot(view.forward(), core::Normalized(car->transform().position() - view.position())), 0.9999f);
}

TEST_F(GameOverCamera, RotateTurnsTheViewAt90DegreesPerSecond) {
  RigOnCar();
  manager->SetGameOverCamera(car->transform());
  world.AdvanceSeconds(5.0);
  gameOver->Rotate({0.0f, 45.0f, 0.0f});
  world.Advance(10);  // 0.2 s
  // 90 degrees per second for 0.2 s gives 18. The full 45 takes 0.5 s, so by 0.7 s in total the
  // turn must have stopped there and not run on.
  EXPECT_NEAR(gameOver->offsetRotationCurrent.y, 18.0f, 1e-3f);
  world.AdvanceSeconds(0.5);
  EXPECT_TRUE(core::ApproxEqual(gameOver->offsetRotationCurrent, core::Vec3(0.0f, 45.0f, 0.0f)));
  // Looking 45 degrees to the right of the car.
  engine::Transform& view = gameOver->cam->transform();
  // Height is removed from both directions because the camera looks down at the car, and only the
  // sideways angle is wanted.
  core::Vec3 toCar = car->transform().position() - view.position();
  toCar.y = 0.0f;
  core::Vec3 ahead = view.forward();
  ahead.y = 0.0f;
  EXPECT_NEAR(core::SignedAngle(toCar, ahead, core::kVecUp), 45.0f, 0.5f);
}

TEST_F(GameOverCamera, TheSpinningTargetGoesWithItsCamera) {
  MakeRig();
  // A reference of its own is kept because gameOver goes away with the rig and cannot be asked
  // afterwards.
  engine::Ref<engine::Entity> target = gameOver->cT;
  ASSERT_TRUE(target);
  world.scene().Destroy(*rig);
  world.Advance(1);
  EXPECT_FALSE(target);
}

}  // namespace
}  // namespace game::test
