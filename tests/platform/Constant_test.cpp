// The publisher bridge: its answers in and out of test mode, and the state notices the
// game sends it when a track loads, the game is paused and the game-over screen opens.
#include "platform/Constant.h"

#include <gtest/gtest.h>

#include <string>

#include "data/Utility.h"
#include "engine/testing/TestWorld.h"
#include "menu/UIGameOver.h"
#include "menu/UtilityUI.h"
#include "support/SceneShell.h"
#include "support/TempStore.h"

namespace {

// The flags are pasted in as bare JSON words, not strings. With isTest false and reward true the
// bridge reads "isTest": false, "bReward": true, and the last piece closes the component, its
// object and the scene.
std::string RaceScene(bool isTest, bool reward) {
  return std::string(R"({"objects": [{"name": "Buttons", "components": [{"type": "UtilityUI"}]},
      {"name": "Bridge", "components": [{"type": "Constant", "isTest": )") +
         (isTest ? "true" : "false") + R"(, "bReward": )" + (reward ? "true" : "false") + "}]}]}";
}

TEST(Constant, AnswersFixedInTestModeAndFromItsFieldsOtherwise) {
  engine::TestWorld world;
  auto& bridge = world.Add<game::Constant>("Bridge");
  // The instance is available as soon as the component is added, without a frame passing.
  EXPECT_EQ(game::Constant::instance(), &bridge);
  EXPECT_TRUE(bridge.isTest) << "test mode unless the scene says otherwise";
  // Test mode returns false although bReward is true by default, as the check after isTest is
  // cleared shows. The log line reports the field, so it says true even here.
  EXPECT_FALSE(bridge.getReward());
  EXPECT_TRUE(world.log().Contains("getReward：true")) << "the query logs its label and the cached answer";
  bridge.isTest = false;
  EXPECT_TRUE(bridge.getReward());
  bridge.bReward = false;
  EXPECT_FALSE(bridge.getReward());
  bridge.changeState(7);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "changeState 7")) << "a debug line";
  // DestroyNow takes effect at once, so the instance must already be null on the next line.
  world.scene().DestroyNow(bridge.entity());
  EXPECT_EQ(game::Constant::instance(), nullptr);
}

TEST(Constant, HearsOfTrackLoadsPausesAndTheGameOverScreen) {
  struct Case {
    bool isTest, reward;
    const char* scene;
    bool told;  // changeState(2) before the load
  };
  // State 2 needs three things together: a track scene, bReward on and test mode off. The last
  // three rows each break just one of them.
  const Case cases[] = {{false, true, "TracksRacing", true},
                        {false, true, "TracksDemolition", true},
                        {false, true, "MainMenu", false},
                        {false, false, "TracksRacing", false},
                        {true, true, "TracksRacing", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + (c.isTest ? " test" : "") + (c.reward ? " reward" : ""));
    testsupport::TempAssets assets;
    testsupport::TempStore store;
    testsupport::WriteSceneShell(assets, RaceScene(c.isTest, c.reward));
    engine::TestWorld world;
    game::UtilityUI* buttons = testsupport::LoadRaceButtons(world);
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(buttons->util);
    ASSERT_NE(game::Constant::instance(), nullptr);

    buttons->util->LoadLevel(c.scene);
    // Checked before any frame runs, so the notice must go out within LoadLevel and not when the
    // load completes.
    EXPECT_EQ(world.log().Contains("changeState 2"), c.told);
    world.Advance(3);  // the load fails: these scenes are not in the test's list

    buttons->PauseGame(true);
    // Unlike state 2, the pause notice is expected in every row, in test mode and with bReward off
    // too.
    EXPECT_TRUE(world.log().Contains("changeState 5"));
    // Shows that state 3 has not been sent yet, so the single one counted below comes from the
    // game-over screen.
    EXPECT_FALSE(world.log().Contains("changeState 3"));
    world.Add<game::UIGameOver>("GameOver");
    world.Advance(1);
    EXPECT_EQ(world.log().Count("changeState 3"), 1) << "once, when the screen first shows";
  }
}

}  // namespace
