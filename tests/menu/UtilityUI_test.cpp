/*
 * Checks the handler behind the menu's buttons in a scene that holds nothing else but the shared
 * shell. SetUp loads that scene and keeps the handler, with its util reference already resolved.
 * The tests call the handler's methods as the buttons would and read the effects from outside:
 * util's fields, the world's log, the clipboard, and a link handler that collects addresses.
 */
#include "menu/UtilityUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/Utility.h"
#include "engine/host/Links.h"
#include "engine/input/Clipboard.h"
#include "engine/testing/TestWorld.h"
#include "support/SceneShell.h"
#include "support/TempStore.h"

namespace {

// A scene of one button handler with the shell.
class UtilityUIScene : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::WriteSceneShell(assets,
                                 R"({"objects": [{"name": "Buttons", "components": [{"type": "UtilityUI"}]}]})");
    buttons = testsupport::LoadRaceButtons(world);
    ASSERT_NE(buttons, nullptr);
    ASSERT_TRUE(buttons->util);
  }

  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
  game::UtilityUI* buttons = nullptr;
};

TEST_F(UtilityUIScene, ButtonsSetTheModeLoadScenesByNameOnlyAndComeBackFromAFailedLoad) {
  buttons->SetGameMode(2);
  EXPECT_EQ(buttons->util->gameMode, 2);

  buttons->LoadLevel(1);
  buttons->LoadNextLevel();
  int said = 0;
  // Each matching line adds one, so a total of 2 means that both calls above logged the message.
  for (const core::LogLine& line : world.log().Lines())
    said += line.message == "Replace LoadLevel(int) with LoadLevel(string)";
  EXPECT_EQ(said, 2);
  EXPECT_FALSE(buttons->util->async) << "nothing loads";

  // The handler's object is hidden as soon as the call returns and must be active again within
  // five frames, or a failed load would leave the player without buttons.
  buttons->LoadMainMenu();
  EXPECT_FALSE(buttons->entity().activeSelf());
  for (int i = 0; i < 5; ++i) world.Advance(1);
  EXPECT_TRUE(buttons->entity().activeSelf());
}

// Where the share and link buttons go for each store, and that only those addresses open.
TEST_F(UtilityUIScene, ShareCopiesTheStoresTextAndLinksOpenTheStoresAddresses) {
  std::vector<std::string> opened;
  engine::Links::SetHandler([&](const std::string& address) { opened.push_back(address); });
  struct Case {
    game::Utility::Store store;
    const char* share;
    const char* moreGames;
  };
  const Case cases[] = {
      {game::Utility::Store::GooglePlay, "https://varokett.example/gp", "market://search?q=pub:Varokett"},
      {game::Utility::Store::SlideMe, "https://varokett.example/slideme", "https://varokett.example/slideme"},
      {game::Utility::Store::Other, "https://varokett.example", "https://varokett.example"},
  };
  for (const Case& c : cases) {
    buttons->util->store = c.store;
    opened.clear();
    engine::Clipboard::SetText("");
    buttons->Share();
    EXPECT_EQ(engine::Clipboard::Text(), std::string("Check out this free game: ") + c.share);
    buttons->LinkMoreGames();
    buttons->LinkFacebook();
    buttons->LinkTwitter();
    // This call must open nothing for any of the three stores: the expected list ends with the
    // Twitter address, so a fourth entry would fail the comparison.
    buttons->LinkRate();
    EXPECT_EQ(opened, (std::vector<std::string>{c.moreGames, "https://varokett.example/facebook",
                                                "https://varokett.example/twitter"}));
  }
  // The handler holds a reference to the local list above, so it must be removed before the test
  // returns.
  engine::Links::SetHandler(nullptr);
}

}  // namespace
