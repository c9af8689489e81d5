// The whole way in a real race: the race ends, the results screen's replay button opens the
// replay screen, the cars become passive models posed from the recording, the replay camera
// takes over the rig, and the way back shows the results again with the replay running on.
// The save button keeps the event's replay where nothing removes it.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Random.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "menu/UIGameOver.h"
#include "mode/Autopilot.h"
#include "race/RaceManager.h"
#include "replay/ReplayBase.h"
#include "replay/ReplayCamera.h"
#include "replay/ReplayStore.h"
#include "replay/UIReplay.h"
#include "support/TempStore.h"

namespace {

TEST(RaceReplay, TheResultsScreenOpensTheReplayOfTheRace) {
  testsupport::TempStore store;
  engine::TestWorld world;
  game::Utility::I();
  world.scene().Frame(0.0f);
  game::UtilityData::raceTrack = 0;
  game::UtilityData::laps = 1;
  game::UtilityData::difficulty = 0;
  game::UtilityData::raceType = 0;
  core::Random::Seed(2);
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksRacing"));
  game::EnableAutopilot(world.scene());
  world.Advance(1);
  game::RaceManager* race = game::RaceManager::I();
  ASSERT_NE(race, nullptr);
  for (int frame = 0; frame < 12000 && !race->raceCompleted; ++frame) world.Advance(1);
  ASSERT_TRUE(race->raceCompleted);
  world.Advance(5);
  game::ReplayBase* replay = game::ReplayBase::I();
  ASSERT_NE(replay, nullptr);
  ASSERT_FALSE(replay->lastSavedFile.empty()) << "the finished race was written to the replays folder";
  const game::ReplayStore folder(store.Dir().Path() / "replays");
  EXPECT_EQ(folder.AutoFiles().size(), 1u);

  game::UIGameOver* results = game::UIGameOver::instance();
  ASSERT_NE(results, nullptr);
  ASSERT_TRUE(results->btnReplay && results->btnReplay->entity().activeInHierarchy()) << "the button is offered";
  ASSERT_TRUE(results->btnSaveReplay);
  results->btnSaveReplay->onClick.Invoke();
  EXPECT_EQ(folder.KeptFiles().size(), 1u);

  results->btnReplay->onClick.Invoke();
  world.Advance(2);
  game::UIReplay* screen = game::UIReplay::I();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->entity().activeInHierarchy());
  EXPECT_FALSE(results->entity().activeSelf());
  EXPECT_TRUE(race->startedReplay);
  EXPECT_TRUE(replay->playback);
  EXPECT_NE(world.scene().FindFirstOfType<game::ReplayCamera>(), nullptr) << "the replay camera is on the rig";

  engine::Entity* player = race->playerCarTransform.get();
  ASSERT_NE(player, nullptr);
  auto* body = player->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(body->isKinematic);
  world.Advance(50);
  const int shown = replay->progress;
  EXPECT_GT(shown, 40);
  const auto& state = replay->cars[0].states[static_cast<size_t>(shown)];
  EXPECT_LT(glm::length(replay->cars[0].transform->transform().position() - state.pos), 1e-4f)
      << "the cars stand where the recording says";
  EXPECT_GT(screen->imgProgressBar->fillAmount, 0.0f);

  screen->ExitReplay();
  world.Advance(3);
  EXPECT_TRUE(results->entity().activeSelf());
  EXPECT_FALSE(screen->entity().activeSelf());
  EXPECT_GT(replay->progress, shown) << "the replay runs on behind the results";
}

}  // namespace
