/*
 * Runs cars through the CarTest harness and its keyboard controls with injected keys. Adding the
 * harness converts the cars already in the scene: it swaps their game components for
 * CarTestControls, pins them to a lane and lists gear and speed in a label. The conversion is
 * checked right after the harness is added, with no step in between, so it has to happen as the
 * component arrives. The second test puts CarTestControls on a car without a harness.
 */
#include "vehicle/CarTest.h"

#include <gtest/gtest.h>

#include "CarFixture.h"
#include "damage/MeshDeform.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/UIText.h"
#include "race/Statistics.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/CarTestControls.h"

namespace game {
namespace {

class CarTestHarness : public test::CarWorld {};

TEST_F(CarTestHarness, EveryCarBecomesAStraightRunningKeyboardCarAndIsListed) {
  Floor("Asphalt");
  Mox_CarControllerV3& a = Car({.name = "A", .position = {-5.0f, 0.6f, 0.0f}});
  // B starts with control off, so the canControl check below proves that the harness switches it
  // on.
  Mox_CarControllerV3& b = Car({.name = "B", .position = {5.0f, 0.6f, 0.0f}, .canControl = false});
  EnsureCarPlayer(a.entity());
  a.entity().AddComponent<Statistics>();
  a.entity().AddComponent<MeshDeform>();
  world.Advance(1);
  auto& harness = world.Add<CarTest>("Harness");

  EXPECT_EQ(a.GetComponent<CarPlayer>(), nullptr);
  EXPECT_EQ(a.GetComponent<Statistics>(), nullptr);
  EXPECT_EQ(a.GetComponent<MeshDeform>(), nullptr);
  for (Mox_CarControllerV3* car : {&a, &b}) {
    EXPECT_NE(car->GetComponent<CarTestControls>(), nullptr);
    EXPECT_TRUE(car->canControl);
    // Movement along y and z and pitch about x stay free, so a car can still drive, bounce and tip
    // over its axles.
    EXPECT_EQ(car->GetComponent<engine::Rigidbody>()->constraints,
              engine::kFreezePositionX | engine::kFreezeRotationY | engine::kFreezeRotationZ);
  }

  // Up drives both; held against the x freeze they keep to their lanes.
  engine::Input::Current().InjectKey(engine::Key::UpArrow, true);
  world.AdvanceSeconds(3.0);
  EXPECT_GT(a.speed, 20.0f);
  EXPECT_NEAR(a.transform().position().x, -5.0f, 0.01f);
  EXPECT_FLOAT_EQ(a.gasInput, 1.0f);
  world.Advance(1);
  // One line per car in creation order: the raw gear, then the speed rounded to a whole number.
  const std::string expected = "-----Speeds----\n" + std::to_string(a.currentGear) + " _ " +
                               std::to_string(core::RoundToInt(a.speed)) + "\n" + std::to_string(b.currentGear) +
                               " _ " + std::to_string(core::RoundToInt(b.speed)) + "\n";
  EXPECT_EQ(harness.SpeedsText(), expected);
  ASSERT_TRUE(harness.speedsLabel);
  EXPECT_EQ(harness.speedsLabel->text, expected);
}

TEST_F(CarTestHarness, DownBrakesAndShiftAsksForNitro) {
  Floor("Asphalt");
  Mox_CarControllerV3& car = Car();
  auto& controls = car.entity().AddComponent<CarTestControls>();
  engine::Input& in = engine::Input::Current();
  in.InjectKey(engine::Key::DownArrow, true);
  in.InjectKey(engine::Key::LeftShift, true);
  world.AdvanceSeconds(0.5);
  EXPECT_FLOAT_EQ(car.gasInput, 0.0f);
  EXPECT_FLOAT_EQ(car.brakeInput, 1.0f);
  EXPECT_FLOAT_EQ(car.boostInput, kNitroBoostInput);
  EXPECT_EQ(controls.input, core::Vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

}  // namespace
}  // namespace game
