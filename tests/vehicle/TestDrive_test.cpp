/*
 * Steps one world through two stages: a second without input, when the engine must stay off, then
 * four seconds with W held, after which engine, speed and the tagged camera are checked.
 */
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestDriveScene.h"

namespace game {
namespace {

TEST(TestDrive, KeysDriveTheCarAndTheCameraFollows) {
  engine::TestWorld world;
  Mox_CarControllerV3& car = BuildTestDrive(world.scene());
  world.AdvanceSeconds(1.0);
  EXPECT_FALSE(car.engineRunning);  // silent until the gas is pressed
  car.canControl = true;
  engine::Input& input = engine::Input::Current();
  input.InjectKey(engine::Key::W, true);
  world.AdvanceSeconds(4.0);
  EXPECT_TRUE(car.engineRunning);
  EXPECT_GT(car.speed, 30.0f);
  engine::Entity* cam = world.scene().FindWithTag("MainCamera");
  ASSERT_NE(cam, nullptr);
  // Runs from camera to car, so a positive dot with the car's forward means the camera trails it.
  const core::Vec3 behind = car.transform().position() - cam->transform().position();
  EXPECT_GT(glm::dot(behind, car.transform().forward()), 2.0f);
  EXPECT_LT(glm::length(behind), 15.0f);
}

}  // namespace
}  // namespace game
