// The rig in the shipped racing scene: the race controller spawns the player's car on the
// start and hands it to the rig, and the chase view sits behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "camera/PlayerCameraManager.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "race/RaceManager.h"
#include "race/WaypointArrow.h"
#include "support/TempStore.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game::test {
namespace {

// The shipped racing scene wires its parts to the cars it spawns: the rig and the driving
// HUD get the player's car, the opponents lose the player's parts, and the chase view sits
// behind the player's car on the grid.
TEST(CameraRigInARace, TheSceneHandsThePlayersCarToTheRigAndTheHud) {
  testsupport::TempStore store;
  UtilityData::Reset();
  Cars::InitializeFromDefault();
  GameSettings::InitializeFromDefault();
  UtilityData::raceType = static_cast<int>(RaceManager::RaceType::Circuit);
  engine::TestWorld world;
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksRacing"));
  RaceManager* race = nullptr;
  for (int i = 0; i < 50 && (race == nullptr || !race->playerCarTransform); ++i) {
    world.Advance(1);
    race = RaceManager::I();
  }
  ASSERT_NE(race, nullptr);
  ASSERT_TRUE(race->playerCarTransform);
  engine::Entity& car = *race->playerCarTransform;
  ASSERT_NE(PlayerCameraManager::I(), nullptr);
  EXPECT_EQ(PlayerCameraManager::I()->playerCar.get(), &car);
  ASSERT_NE(MobileControls::I(), nullptr);
  EXPECT_EQ(MobileControls::I()->car.get(), car.GetComponent<Mox_CarControllerV3>());
  const auto* arrow = car.GetComponent<WaypointArrow>();
  ASSERT_NE(arrow, nullptr);
  EXPECT_TRUE(arrow->waypointArrow) << "the rig carries the scene's arrow";

  int opponents = 0;
  for (engine::Entity* other : world.scene().FindAllWithTag("Opponent")) {
    ++opponents;
    EXPECT_EQ(other->GetComponent<CarPlayer>(), nullptr) << other->name();
    EXPECT_EQ(other->GetComponent<WaypointArrow>(), nullptr) << other->name();
  }
  EXPECT_GT(opponents, 0);

  world.AdvanceSeconds(1.0);
  int drawing = 0;
  for (const engine::Camera* c : world.scene().FindAllOfType<engine::Camera>()) drawing += c->enabled() ? 1 : 0;
  EXPECT_EQ(drawing, 1) << "one view on screen";
  const engine::Camera* view = PlayerCameraManager::I()->CurrentCam();
  ASSERT_NE(view, nullptr);
  const core::Vec3 local = car.transform().InverseTransformPoint(view->transform().position());
  EXPECT_LT(local.z, -5.0f) << "behind the car";
  EXPECT_NEAR(local.x, 0.0f, 0.5f);
  const core::Vec3 seen = view->WorldToViewportPoint(car.transform().position());
  EXPECT_NEAR(seen.x, 0.5f, 0.05f);
  EXPECT_GT(seen.y, 0.2f);
  EXPECT_LT(seen.y, 0.5f);
  UtilityData::Reset();
}

}  // namespace
}  // namespace game::test
