/*
 * Calls the menu button handlers directly: setting the mode, the two numbered level calls that
 * only log a message, and a main menu load that fails. Only the race scene is set up here, so the
 * buttons hide for the load and must return once it has failed.
 */
#include "menu/UtilityUI.h"

#include <gtest/gtest.h>

#include "data/Utility.h"
#include "engine/testing/TestWorld.h"
#include "support/SceneShell.h"
#include "support/TempStore.h"

namespace {

TEST(UtilityUI, ButtonsSetTheModeLoadScenesByNameOnlyAndComeBackFromAFailedLoad) {
  testsupport::TempAssets assets;
  testsupport::TempStore store;
  testsupport::WriteSceneShell(assets, R"({"objects": [{"name": "Buttons", "components": [{"type": "UtilityUI"}]}]})");
  engine::TestWorld world;
  game::UtilityUI* buttons = testsupport::LoadRaceButtons(world);
  ASSERT_NE(buttons, nullptr);
  ASSERT_TRUE(buttons->util);

  buttons->SetGameMode(2);
  EXPECT_EQ(buttons->util->gameMode, 2);

  buttons->LoadLevel(1);
  buttons->LoadNextLevel();
  int said = 0;
  for (const core::LogLine& line : world.log().Lines())
    said += line.message == "Replace LoadLevel(int) with LoadLevel(string)";
  // One line from each of the two calls.
  EXPECT_EQ(said, 2);
  EXPECT_FALSE(buttons->util->async) << "nothing loads";

  buttons->LoadMainMenu();
  EXPECT_FALSE(buttons->entity().activeSelf());
  for (int i = 0; i < 5; ++i) world.Advance(1);
  EXPECT_TRUE(buttons->entity().activeSelf());
}

}  // namespace
