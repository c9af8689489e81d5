// The rig in the shipped racing scene: the race controller spawns the player's car on the
// start and hands it to the rig, and the chase view sits behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>

#include "camera/PlayerCameraManager.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "engine/Resources.h"
#include "engine/SceneFile.h"
#include "engine/SceneLoader.h"
#include "engine/TestWorld.h"
#include "race/RaceManager.h"
#include "support/TempStore.h"

namespace game::test {
namespace {

TEST(CameraRigInARace, ChaseViewWaitsBehindThePlayersCarAtTheStart) {
  testsupport::TempStore store;
  UtilityData::Reset();
  Cars::InitializeFromDefault();
  GameSettings::InitializeFromDefault();
  UtilityData::raceType = static_cast<int>(RaceManager::RaceType::TimeTrial);  // one car keeps it quick
  engine::TestWorld world;
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksRacing"));
  auto tmpl = engine::Resources::Load<engine::EntityTemplate>("CameraRig");
  ASSERT_NE(tmpl, nullptr);
  engine::Entity* rig = engine::Clone(*tmpl);
  ASSERT_NE(rig, nullptr);
  RaceManager* race = nullptr;
  for (int i = 0; i < 50 && (race == nullptr || !race->playerCarTransform); ++i) {
    world.Advance(1);
    race = RaceManager::I();
  }
  ASSERT_NE(race, nullptr);
  ASSERT_TRUE(race->playerCarTransform);
  engine::Entity& car = *race->playerCarTransform;
  PlayerCameraManager::I()->SetPlayerCar(car);
  world.AdvanceSeconds(1.0);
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
