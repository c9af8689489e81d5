/*
 * Drives the results screen from a hidden template to its exits. The fixture loads a small race
 * scene, and Show() has UIGameOver::Setup() make a screen under the canvas and then activates it.
 * The tests press that screen's buttons or call its methods directly. They share the rule that one
 * screen is live at a time, seen through UIGameOver::instance(), which is empty again once that
 * screen is destroyed.
 */
#include "menu/UIGameOver.h"

#include <gtest/gtest.h>

#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "support/SceneShell.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"

namespace {

using engine::Entity;
using game::UIGameOver;

// A canvas with a hidden results template: restart, back and replay buttons.
class Results : public ::testing::Test {
 protected:
  // The scene has to be written before LoadScene() asks for it. The first child of the HUD is
  // taken as the template, so nothing may be placed before Results in the JSON.
  Results() {
    testsupport::WriteSceneShell(assets, R"({"objects": [{"name": "HUD", "components": [{"type": "UICanvas"}],
        "children": [{"name": "Results", "active": false, "components": [{"type": "UIGameOver",
            "btnRestart": "HUD/Results/Restart", "btnMainMenu": "HUD/Results/Back", "btnReplay": "HUD/Results/Replay",
            "imgTrophy": "HUD/Results/Trophy"}],
          "children": [{"name": "Restart", "components": [{"type": "UIRect"}, {"type": "UIImage"}, {"type": "UIButton"}]},
                       {"name": "Back", "components": [{"type": "UIRect"}, {"type": "UIImage"}, {"type": "UIButton"}]},
                       {"name": "Replay", "components": [{"type": "UIRect"}, {"type": "UIImage"}, {"type": "UIButton"}]},
                       {"name": "Trophy", "components": [{"type": "UIRect"}, {"type": "UIImage"}]}]}]}]})");
    // EXPECT and not ASSERT, because gtest's fatal checks return from the function and cannot be
    // used in a constructor.
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Race"));
    canvas = world.scene().Find("HUD");
    screenTemplate = canvas->transform().children().front()->entity();
    world.Advance(1);
  }

  UIGameOver* Show() {
    UIGameOver* screen = UIGameOver::Setup(screenTemplate.get(), canvas->transform());
    if (screen != nullptr) screen->entity().SetActive(true);
    return screen;
  }

  // Members are destroyed in reverse order, so the world goes before the store and the assets it
  // was using.
  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
  Entity* canvas = nullptr;
  engine::Ref<Entity> screenTemplate;
};

TEST_F(Results, ASecondScreenWhileOneIsLiveHidesItself) {
  EXPECT_EQ(UIGameOver::instance(), nullptr) << "a hidden template is not the live screen";
  UIGameOver* first = Show();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->entity().transform().parent(), &canvas->transform());
  EXPECT_EQ(UIGameOver::instance(), first);
  UIGameOver* second = Show();
  ASSERT_NE(second, nullptr);
  // Show() has just activated this screen, so it is inactive only because it stepped aside for the
  // first.
  EXPECT_FALSE(second->entity().activeSelf());
  EXPECT_EQ(UIGameOver::instance(), first);
  world.scene().DestroyNow(first->entity());
  EXPECT_EQ(UIGameOver::instance(), nullptr);
}

TEST_F(Results, TheReplayButtonIsNotOfferedWithoutAReplayScreen) {
  UIGameOver* screen = Show();
  ASSERT_NE(screen, nullptr);
  EXPECT_FALSE(screen->btnReplay->entity().activeSelf());
  screen->Replay();
  EXPECT_TRUE(screen->entity().activeSelf()) << "nothing to hand over to: the results stay";
}

TEST_F(Results, TrophiesByPlaceClampToTheCupsThereAre) {
  UIGameOver* screen = Show();
  ASSERT_NE(screen, nullptr);
  for (const char* name : {"Gold", "Silver", "Bronze"}) {
    // Only the path is compared, so a blank texture of one pixel will do for each cup.
    screen->trophies.emplace_back(std::string("Textures/") + name, std::make_shared<engine::Texture>(1, 1));
  }
  // The cup is found at place minus one, held within the list: place 4 would be index 3 and falls
  // back to 2, Bronze, and place 0 would be -1 and becomes 0, Gold.
  const std::pair<int, const char*> cases[] = {{1, "Gold"}, {2, "Silver"}, {3, "Bronze"}, {4, "Bronze"}, {0, "Gold"}};
  for (const auto& [place, cup] : cases) {
    screen->SetTrophy(place);
    EXPECT_EQ(screen->imgTrophy->texture.path(), std::string("Textures/") + cup) << place;
  }
}

TEST_F(Results, PlayAgainReloadsTheSceneAndBackToAMissingMenuBringsTheScreenBack) {
  UIGameOver* screen = Show();
  ASSERT_NE(screen, nullptr);
  screen->btnMainMenu->onClick.Invoke();
  EXPECT_FALSE(screen->entity().activeSelf());
  for (int i = 0; i < 5; ++i) world.Advance(1);
  EXPECT_TRUE(testsupport::HasError(world.log(), "Scene 'MainMenu' couldn't be loaded"));
  ASSERT_TRUE(screen->entity().activeSelf()) << "the player still has the results and their buttons";

  screen->btnRestart->onClick.Invoke();
  EXPECT_FALSE(screen->entity().activeSelf());
  // The limit of 200 frames makes a load that never finishes fail the next check instead of
  // hanging. The reload destroys the old screen, so its pointer must not be used from here on.
  for (int i = 0; i < 200 && UIGameOver::instance() != nullptr; ++i) world.Advance(1);
  EXPECT_EQ(UIGameOver::instance(), nullptr) << "the scene was loaded again";
  EXPECT_NE(world.scene().Find("HUD"), nullptr);
}

}  // namespace
