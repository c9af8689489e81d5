/*
 * Exercises the shell object that outlives scene loads: how it is made, how it loads a level
 * behind a loading screen, how it applies graphics quality, and how a starter in the loading scene
 * brings it up. The fixture writes a small set of assets and enters the "Loading" scene before a
 * test body runs. The shell is made first and the data assets follow on its first activation, so
 * tests advance a frame before they read them. The last test needs none of this and checks a UI
 * panel helper in worlds of its own.
 */
#include "data/Utility.h"

#include <gtest/gtest.h>

#include "data/CarCustomization.h"
#include "data/CarEffects.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/UIStartHelper.h"
#include "engine/render/Quality.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIRect.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"

namespace game {
namespace {

// Members are destroyed in reverse order, so the world goes first, while the temporary store and
// assets still exist. Keep world declared last.
class UtilityTest : public ::testing::Test {
 protected:
  UtilityTest() {
    assets.Write("Templates/Utility.json", R"({"name": "Shell", "components": [
        {"type": "Utility", "store": "GooglePlay", "loadingScreen": "Shell/LoadingScreen"}],
        "children": [{"name": "LoadingScreen"}]})");
    assets.Write("Templates/Cars/Car0.json", R"({"name": "Car0", "components": [{"type": "CarInfo", "saveID": 0}]})");
    assets.Write("DataAssets/Cars.json", R"({"playerCars": [{"template": "Cars/Car0"}]})");
    assets.Write("DataAssets/GameSettings.json", R"({"lapsMax": 8})");
    assets.Write("DataAssets/CarCustomization.json", R"({"colors": []})");
    assets.Write("DataAssets/CarEffects.json", R"({"crashVolume": [0.2, 0.9]})");
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Loading", "MainMenu"]})");
    assets.Write("Scenes/Loading.json", R"({"objects": [{"name": "Splash"}]})");
    // Builds a scene of 60 objects, Item0 to Item59, with a comma before each but the first.
    // Finding Item59 later shows that the list was built to its end.
    std::string menu = R"({"objects": [)";
    for (int i = 0; i < 60; ++i) menu += (i ? "," : "") + std::string(R"({"name": "Item)") + std::to_string(i) + "\"}";
    assets.Write("Scenes/MainMenu.json", menu + "]}");
    // "Loading" is entry 0 of the scene list written above and "MainMenu" is entry 1; the index
    // checks depend on that order.
    engine::SceneLoader::LoadScene(world.scene(), "Loading");
  }
  // This body runs before the members are destroyed, so the world is still alive here. In the test
  // that quits its scene both assets are already gone, so OnQuit must accept a second call.
  ~UtilityTest() override {
    Cars::OnQuit();
    GameSettings::OnQuit();
  }

  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(UtilityTest, MadeOnFirstUseSurvivesLoadsAndLoadsTheDataAssets) {
  Utility* shell = Utility::I();
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(Utility::I(), shell);
  EXPECT_EQ(shell->entity().name(), "Utility");
  EXPECT_TRUE(shell->entity().keepOnLoad());
  EXPECT_EQ(shell->store, Utility::Store::GooglePlay);
  ASSERT_TRUE(shell->loadingScreen);
  EXPECT_FALSE(shell->loadingScreen->activeSelf());  // hidden once made
  world.Advance(1);                                  // first activation loads the data assets
  ASSERT_NE(Cars::I(), nullptr);
  ASSERT_NE(GameSettings::I(), nullptr);
  EXPECT_EQ(GameSettings::I()->lapsMax, 8);
  ASSERT_NE(CarCustomization::I(), nullptr);
  ASSERT_NE(CarEffects::I(), nullptr);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // log.
  EXPECT_TRUE(world.log().Lines().empty()) << world.log().Lines().front().message;
  EXPECT_EQ(Utility::GetSceneName(), "Loading");
  EXPECT_EQ(Utility::GetSceneIndex(), 0);

  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "MainMenu"));
  EXPECT_EQ(Utility::I(), shell);
  EXPECT_EQ(Utility::GetSceneIndex(), 1);

  // Quitting raises the quit event and the data assets unload.
  bool heard = false;
  // The handler captures a local by reference, which is valid because Quit() is called before the
  // test returns.
  shell->onQuit.Add([&] { heard = true; });
  world.scene().Quit();
  EXPECT_TRUE(heard);
  EXPECT_TRUE(shell->quitting);
  EXPECT_EQ(Cars::I(), nullptr);
  EXPECT_EQ(GameSettings::I(), nullptr);
  EXPECT_EQ(CarEffects::I(), nullptr);
  EXPECT_EQ(CarCustomization::I(), nullptr);
}

TEST_F(UtilityTest, LoadLevelRunsBehindTheLoadingScreenUntilTheBarIsNearlyFull) {
  Utility* shell = Utility::I();
  world.Advance(1);
  world.SetTimeScale(0.0f);  // a paused game
  shell->LoadLevel("MainMenu");
  // The time scale must be back at 1 as soon as LoadLevel returns, before a frame has run.
  EXPECT_FLOAT_EQ(world.scene().clock().timeScale, 1.0f);
  EXPECT_TRUE(shell->loadingScreen->activeSelf());
  ASSERT_TRUE(shell->async);
  // A second owner keeps the operation alive after the shell drops its own pointer at the end of
  // the load.
  std::shared_ptr<engine::SceneLoadOperation> op = shell->async;
  float lastFill = 0.0f;
  int frames = 0;
  bool sawBuiltButWaiting = false;
  // The limit of 100 frames turns a load that never finishes into a failure instead of an endless
  // loop.
  while (world.scene().name() != "MainMenu" && frames < 100) {
    world.Advance(1, 0.02f);
    ++frames;
    // The frame that switches scenes sets the bar to full, so the limit on its step is not checked
    // there.
    if (world.scene().name() == "MainMenu") break;
    EXPECT_GE(shell->loadingBarFill, lastFill);
    // With 0.02 s frames the bar may rise by 5 * 0.02 = 0.1 a frame; 1e-5 allows for rounding.
    EXPECT_LE(shell->loadingBarFill - lastFill, 5.0f * 0.02f + 1e-5f);  // at most 5 per second
    lastFill = shell->loadingBarFill;
    // Built already, but the scene waits until the bar shows 0.9.
    if (op->progress() >= 0.9f && shell->loadingBarFill < 0.9f) {
      sawBuiltButWaiting = true;
      EXPECT_NE(world.scene().Find("Splash"), nullptr);
    }
  }
  EXPECT_TRUE(sawBuiltButWaiting);
  ASSERT_EQ(world.scene().name(), "MainMenu");
  EXPECT_GE(frames, 9);  // the bar needs 0.9 / (5 * 0.02) frames
  EXPECT_EQ(world.scene().Find("Splash"), nullptr);
  EXPECT_NE(world.scene().Find("Item59"), nullptr);
  EXPECT_FLOAT_EQ(shell->loadingBarFill, 1.0f);
  EXPECT_FALSE(shell->loadingScreen->activeSelf());
  EXPECT_FALSE(shell->async);
  EXPECT_EQ(Utility::I(), shell);
  // The bar stays full on the frame of the switch and is back at zero one frame later.
  world.Advance(1);
  EXPECT_FLOAT_EQ(shell->loadingBarFill, 0.0f);
}

TEST_F(UtilityTest, GraphicsQualityIsReappliedOnlyWhenTheChoiceChanges) {
  store->SetInt("Graphics", 2);
  Utility* shell = Utility::I();
  world.Advance(1);  // first activation applies the saved choice
  EXPECT_EQ(shell->graphicsQuality, Utility::GraphicsQuality::High);
  EXPECT_EQ(engine::Quality::Current().name, "High");  // the saved choice selects the level of its name
  // Changes the level without the shell knowing. If ApplyGraphicsQuality ignored its remembered
  // choice, the level would go back to High.
  engine::Quality::SetLevel(std::string_view("Low"));
  shell->ApplyGraphicsQuality();  // same choice: not applied again
  EXPECT_EQ(engine::Quality::Current().name, "Low");
  // The saved choice goes from 2 to 1, 0 and 2 again, so every pass is a real change and must be
  // applied.
  for (const auto& [saved, level] : {std::pair{1, "Medium"}, std::pair{0, "Low"}, std::pair{2, "High"}}) {
    store->SetInt("Graphics", saved);
    shell->ApplyGraphicsQuality();
    EXPECT_EQ(static_cast<int>(shell->graphicsQuality), saved);
    EXPECT_EQ(engine::Quality::Current().name, level);
  }
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(UtilityTest, LoadingSceneStartsTheShellAndLoadsTheMenuAfterItsDelay) {
  // Replaces the fixture's "Loading" scene, which is already loaded, so the scene has to be loaded
  // again to get the starter.
  assets.Write("Scenes/Loading.json", R"({"objects": [{"name": "Loading", "components": [
      {"type": "LoadMainMenu", "loadAfter": 0.5, "initUtilityPrefab": true}]}]})");
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Loading"));
  ASSERT_NE(Utility::Existing(), nullptr);  // made when the starter was created
  EXPECT_NE(Cars::I(), nullptr);
  // 0.4 s is short of the 0.5 s delay. The next step brings the total to 0.9 s, which leaves about
  // 0.4 s for the load itself.
  world.AdvanceSeconds(0.4);
  EXPECT_EQ(world.scene().name(), "Loading");
  world.AdvanceSeconds(0.5);
  EXPECT_EQ(world.scene().name(), "MainMenu");
  EXPECT_NE(world.scene().Find("Item0"), nullptr);
  EXPECT_NE(Utility::Existing(), nullptr);  // the shell survived the load
  EXPECT_NE(GameSettings::I(), nullptr);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST(UIStartHelper, PanelsFillTheirParentAndStartHiddenUnlessTold) {
  struct Case {
    bool resetPosition, disable;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}}) {
    engine::TestWorld world;
    engine::Entity& panel = world.Create("Panel");
    auto& rect = panel.AddComponent<engine::UIRect>();
    rect.Place({0.5f, 0.5f}, {40.0f, -20.0f}, {300.0f, 200.0f});
    // The component is added inside a construction block so that both flags are set before the
    // helper starts and acts on them.
    world.scene().BeginConstruction();
    auto& helper = panel.AddComponent<UIStartHelper>();
    helper.resetPosition = c.resetPosition;
    helper.disable = c.disable;
    world.scene().EndConstruction();
    EXPECT_EQ(panel.activeSelf(), !c.disable);
    const core::Rect r = rect.Compute({0.0f, 0.0f, 1280.0f, 720.0f}, 1.0f);
    // Compares two truth values: with resetPosition the panel must fill the 1280 x 720 parent, and
    // without it the 300 x 200 placement must not.
    EXPECT_EQ(r.width == 1280.0f && r.height == 720.0f, c.resetPosition);
  }
}

}  // namespace
}  // namespace game
