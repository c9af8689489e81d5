// A paused race on screen: the world stands still, so its picture is drawn once; the pause
// menu over it is drawn as it comes up, and once it stands still the image is kept whole.
#include <gtest/gtest.h>

#include <cstdlib>

#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"
#include "race/RaceManager.h"
#include "support/TempStore.h"

namespace game::test {
namespace {

TEST(PausedRaceDrawing, ThePausedWorldIsDrawnOnceAndTheStillMenuKeptWhole) {
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  auto device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, 160, 90);
  ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen);
  testsupport::TempStore store;
  UtilityData::Reset();
  Cars::InitializeFromDefault();
  GameSettings::InitializeFromDefault();
  UtilityData::raceType = static_cast<int>(RaceManager::RaceType::Circuit);
  engine::TestWorld world;
  engine::Renderer& renderer = world.scene().GetOrAddSystem<engine::Renderer>();
  renderer.drawEveryFrame = false;  // the run-up to the start need not be drawn
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksRacing"));
  world.Advance(1);
  EnableAutopilot(world.scene());
  RaceManager* race = nullptr;
  for (int i = 0; i < 2000 && (race == nullptr || !race->raceStarted || race->startCountdown); ++i) {
    world.Advance(1, 0.02f);
    race = RaceManager::I();
  }
  ASSERT_NE(race, nullptr);
  ASSERT_TRUE(race->raceStarted);
  world.Advance(100, 0.02f);  // under way: cars moving, dust flying

  renderer.drawEveryFrame = true;
  race->PauseGame(true);
  ASSERT_TRUE(race->racePaused);
  world.Advance(1, 0.02f);
  EXPECT_GT(device->stats().uiDrawCalls, 0) << "the pause menu comes up";
  world.Advance(2, 0.02f);
  for (int i = 0; i < 20; ++i) {
    world.Advance(1, 0.02f);
    EXPECT_TRUE(device->stats().sceneReused) << "paused frame " << i << " drew the world again";
    EXPECT_TRUE(device->stats().frameReused) << "paused frame " << i << " drew the still menu again";
  }

  race->PauseGame(false);
  world.Advance(2, 0.02f);
  EXPECT_FALSE(device->stats().sceneReused) << "the race moves again";
}

}  // namespace
}  // namespace game::test
