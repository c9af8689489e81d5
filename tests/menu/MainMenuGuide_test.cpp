// The first-run guide: once per save, prerequisites, the steps in order over the real
// buttons, a tap on the catcher doing the button's own click, waits, and the selectors
// that find run-time targets.
#include "menu/MainMenuGuide.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIRect.h"
#include "menu/CoustomGuideDyamicElmentSelector.h"
#include "support/TempAssets.h"

namespace {

using game::MainMenuGuide;

// A menu with two buttons and a guide whose steps come from `steps` (a JSON list).
std::string MenuWithGuide(const std::string& steps, const std::string& extra = "") {
  // The steps become the value of the guide's "guides" field. Go is laid out 200 by 80 with its
  // pivot in the lower left corner, numbers the layout checks depend on. The guide's canvas has
  // sorting order 50 so that its catcher lies over the menu's buttons.
  return R"({"objects": [{"name": "Menu", "components": [{"type": "UICanvas"}, {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}], "children": [
      {"name": "Go", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "anchoredPosition": [100, 50], "sizeDelta": [200, 80]}, {"type": "UIImage", "raycastTarget": true},
        {"type": "UIButton"}], "children": [{"name": "Label", "components": [{"type": "UIText", "text": "出发"}]}]},
      {"name": "Other", "components": [{"type": "UIRect", "anchoredPosition": [300, 300]},
        {"type": "UIImage", "raycastTarget": true}, {"type": "UIButton"}]}]},
    {"name": "Guide", "components": [{"type": "UICanvas", "sortingOrder": 50},
      {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "MainMenuGuide", "GuideSaveKey": "GuideMenu", "guideMask": "Guide/Mask", "messageRoot": "Guide/Box",
       "mainText": "Guide/Box/Main", "outSideText": "Guide/Box/Out", "guideHand": "Guide/Hand",
       "clickButton": "Guide/Catcher", "guides": )" +
         steps + "}" + extra + R"(],
     "children": [
      {"name": "Mask", "components": [{"type": "UIRect"}, {"type": "UIImage"}]},
      {"name": "Box", "components": [{"type": "UIRect"}], "children": [
        {"name": "Main", "components": [{"type": "UIText"}]}, {"name": "Out", "components": [{"type": "UIText"}]}]},
      {"name": "Catcher", "components": [{"type": "UIRect"}, {"type": "UIImage", "raycastTarget": true},
        {"type": "UIButton"}], "children": [{"name": "Caption", "components": [{"type": "UIText"}]}]},
      {"name": "Hand", "components": [{"type": "UIRect"}], "children": [{"name": "Picture"}]}]}]})";
}

// The first step points at Go and waits for a tap. The second has no target, button or hand and
// moves on by itself after 2 seconds, so the pair covers both ways for a step to end.
constexpr const char* kTwoSteps = R"([
    {"target": "Menu/Go", "gtType": "Button", "mainText": "欢迎", "outSideText": "点这里", "handpos": "Top",
     "handOffset": [0, 60, 0]},
    {"mainText": "完成", "showButton": false, "showHand": false, "autoNext": true, "waitTime": 2}])";

// Writes the scene under test into temporary assets and loads it by name, with a temporary store
// for the guide's keys. The helpers look parts up by path at each call, because a guide that may
// not run is removed from the scene.
class Guide : public ::testing::Test {
 protected:
  MainMenuGuide* Load(const std::string& scene) {
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Menu"]})");
    assets.Write("Scenes/Menu.json", scene);
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Menu"));
    world.Advance(1);
    return world.scene().FindFirstOfType<MainMenuGuide>(true);
  }
  engine::Entity* Part(const char* path) { return world.scene().Find(path); }
  // A path that is not found counts as hidden, and a part under a hidden parent does too.
  bool Shown(const char* path) {
    engine::Entity* e = Part(path);
    return e != nullptr && e->activeInHierarchy();
  }
  // Invokes the click directly, past pointer and hit testing, so it works on a button the catcher
  // covers. The path must lead to an existing button.
  void Tap(const char* path) { Part(path)->GetComponent<engine::UIButton>()->onClick.Invoke(); }

  testsupport::TempAssets assets;
  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(Guide, RunsOncePerSaveAndOnlyAfterTheGuidesItNeeds) {
  struct Case {
    const char* name;
    const char* extra;               // more guide fields
    std::vector<const char*> saved;  // keys saved before
    bool runs;
    bool keySaved;
  };
  // A guide held back by a missing prerequisite must leave its own key unsaved; otherwise it would
  // count as shown and could not run once GuideA and GuideB are both there.
  const Case cases[] = {
      {"fresh save", "", {}, true, true},
      {"already shown", "", {"GuideMenu"}, false, true},
      {"prerequisite missing",
       R"(, "needPreGuide": true, "preGuideKeys": ["GuideA", "GuideB"])",
       {"GuideA"},
       false,
       false},
      {"prerequisites run",
       R"(, "needPreGuide": true, "preGuideKeys": ["GuideA", "GuideB"])",
       {"GuideA", "GuideB"},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the keys of the row before, which would otherwise decide this one.
    store->DeleteAll();
    for (const char* key : c.saved) store->SetString(key, "1");
    std::string scene = MenuWithGuide(kTwoSteps);
    const std::string anchor = R"("guides": )";
    // The extra fields go in just before "guides". Each text starts with a comma and a space,
    // which substr(2) cuts off, and the same two characters are put at its end to keep the JSON
    // valid.
    scene.insert(scene.find(anchor), std::string(c.extra).empty() ? "" : std::string(c.extra).substr(2) + ", ");
    Load(scene);
    world.AdvanceSeconds(0.2);
    EXPECT_EQ(Part("Guide") != nullptr, c.runs) << "a guide that does not run is removed";
    // Read while the first step is still up: the key is saved when the guide starts, not when it
    // is finished.
    EXPECT_EQ(store->HasKey("GuideMenu"), c.keySaved);
    if (c.runs) {
      EXPECT_EQ(store->GetString("GuideMenu"), "1");
      EXPECT_TRUE(Shown("Guide/Box"));
    }
  }
}

TEST_F(Guide, StepsPointAtTheRealButtonAndATapDoesItsClickThenWaitsEnd) {
  MainMenuGuide* guide = Load(MenuWithGuide(kTwoSteps));
  ASSERT_NE(guide, nullptr);
  int goClicks = 0;
  // Counts clicks on the real button, so a tap on the catcher shows up here only if the guide
  // passes it on.
  Part("Menu/Go")->GetComponent<engine::UIButton>()->onClick.Add([&] { ++goClicks; });
  world.Advance(1);
  EXPECT_FALSE(Shown("Guide/Box")) << "the first step waits 0.1 s";
  world.AdvanceSeconds(0.15);
  ASSERT_TRUE(Shown("Guide/Catcher"));
  EXPECT_EQ(Part("Guide/Box/Main")->GetComponent<engine::UIText>()->text, "欢迎");
  EXPECT_EQ(Part("Guide/Box/Out")->GetComponent<engine::UIText>()->text, "点这里");
  world.Advance(1);  // laid out again with the catcher placed
  const core::Rect go = Part("Menu/Go")->GetComponent<engine::UIRect>()->screenRect();
  const core::Rect catcher = Part("Guide/Catcher")->GetComponent<engine::UIRect>()->screenRect();
  EXPECT_NEAR(catcher.x, go.x, 0.5f);
  EXPECT_NEAR(catcher.y, go.y, 0.5f);
  EXPECT_NEAR(catcher.width, go.width, 0.5f);
  EXPECT_NEAR(catcher.height, go.height, 0.5f);
  EXPECT_EQ(Part("Guide/Catcher/Caption")->GetComponent<engine::UIText>()->text, "出发")
      << "the catcher answers to its target's caption";
  const core::Rect hand = Part("Guide/Hand")->GetComponent<engine::UIRect>()->screenRect();
  // The button is 200 units wide in the scene, so its width on screen gives the canvas scale.
  // Drawn 300 pixels wide, the scale would be 1.5 and the offset of 60 would become 90 pixels.
  // Go's pivot is its lower edge, hence the measure from go.y.
  const float scale = go.width / 200.0f;
  EXPECT_NEAR(hand.center().y - go.y, 60.0f * scale, 1.0f) << "the hand sits at the target's pivot plus its offset";
  // The step's handpos of Top turns the picture half round.
  EXPECT_NEAR(Part("Guide/Hand/Picture")->transform().localEulerAngles().z, 180.0f, 0.01f);

  Tap("Guide/Catcher");
  EXPECT_EQ(goClicks, 1) << "a Button step does the button's own click";
  // The index moves within the tap itself; the parts are checked a frame later.
  EXPECT_EQ(guide->guideIdx, 1);
  world.Advance(1);
  EXPECT_FALSE(Shown("Guide/Catcher"));
  EXPECT_FALSE(Shown("Guide/Hand"));
  EXPECT_EQ(Part("Guide/Box/Main")->GetComponent<engine::UIText>()->text, "完成");
  // Stops just short of the step's 2 seconds; the 0.2 that follow carry it over.
  world.AdvanceSeconds(1.9);
  EXPECT_TRUE(Shown("Guide")) << "the wait is not over";
  world.AdvanceSeconds(0.2);
  EXPECT_FALSE(Shown("Guide")) << "past the last step the guide hides";
  // A step that ends by its wait must not click anything.
  EXPECT_EQ(goClicks, 1);
}

TEST_F(Guide, AStepWithoutATargetCatchesTapsAnywhere) {
  MainMenuGuide* guide = Load(MenuWithGuide(R"([{"mainText": "任意处", "gtType": "Button"}, {"mainText": "下一步"}])"));
  ASSERT_NE(guide, nullptr);
  world.AdvanceSeconds(0.2);
  const engine::UIRect* r = Part("Guide/Catcher")->GetComponent<engine::UIRect>();
  // Anchors at opposite corners with no size difference make the catcher fill its parent, the
  // full-screen guide.
  EXPECT_EQ(r->anchorMin, core::Vec2(0.0f, 0.0f));
  EXPECT_EQ(r->anchorMax, core::Vec2(1.0f, 1.0f));
  EXPECT_EQ(r->sizeDelta, core::Vec2(0.0f, 0.0f));
  // A tap anywhere on screen lands on the catcher.
  world.scene().GetOrAddSystem<engine::Input>().InjectClick({900.0f, 650.0f});
  world.Advance(3);
  EXPECT_EQ(guide->guideIdx, 1);
}

// With no steps the guide is past its last one from the start, yet its key is saved, so it counts
// as shown.
TEST_F(Guide, AGuideWithoutStepsSavesItsKeyAndHidesAtOnce) {
  MainMenuGuide* empty = Load(MenuWithGuide("[]"));
  ASSERT_NE(empty, nullptr);
  world.AdvanceSeconds(0.2);
  EXPECT_TRUE(store->HasKey("GuideMenu"));
  EXPECT_FALSE(Shown("Guide"));
}

TEST_F(Guide, PressingTheButtonItselfWithKeysOrAPadMovesTheGuideOnOnce) {
  MainMenuGuide* guide = Load(MenuWithGuide(kTwoSteps));
  ASSERT_NE(guide, nullptr);
  int goClicks = 0;
  Part("Menu/Go")->GetComponent<engine::UIButton>()->onClick.Add([&] { ++goClicks; });
  world.AdvanceSeconds(0.2);
  ASSERT_TRUE(Shown("Guide/Catcher"));
  // Goes to the button itself, not to the catcher. The guide must move on without clicking in its
  // turn, or the count would be 2.
  Tap("Menu/Go");  // what Enter or pad A on the focused button does
  EXPECT_EQ(goClicks, 1);
  EXPECT_EQ(guide->guideIdx, 1);
  // No time passes between the two presses, so the second step's wait cannot move the index; only
  // a listener left on Go could.
  Tap("Menu/Go");
  EXPECT_EQ(guide->guideIdx, 1) << "the next step does not listen to that button";
}

TEST_F(Guide, AStepWaitsHiddenWhileItsButtonIsOffScreen) {
  MainMenuGuide* guide = Load(MenuWithGuide(kTwoSteps));
  ASSERT_NE(guide, nullptr);
  world.AdvanceSeconds(0.2);
  ASSERT_TRUE(Shown("Guide/Catcher"));
  engine::Entity* go = Part("Menu/Go");
  go->SetActive(false);  // another button took the player elsewhere
  world.Advance(1);
  // The four parts hide together while the index stays at 0, so the step is paused, not skipped,
  // and comes back when the button does.
  for (const char* part : {"Guide/Catcher", "Guide/Hand", "Guide/Box", "Guide/Mask"}) EXPECT_FALSE(Shown(part)) << part;
  EXPECT_EQ(guide->guideIdx, 0);
  go->SetActive(true);
  world.Advance(1);
  EXPECT_TRUE(Shown("Guide/Catcher"));
  EXPECT_TRUE(Shown("Guide/Hand"));
  EXPECT_EQ(guide->guideIdx, 0);
}

TEST(GuideSelectors, TheCustomizationSelectorPicksTheThirdItemOfEachList) {
  engine::TestWorld world;
  engine::Entity& colors = world.Create("Colors");
  engine::Entity& wheels = world.Create("Wheels");
  engine::Entity* thirdColor = nullptr;
  engine::Entity* thirdWheel = nullptr;
  // Four items, so that the third is not also the last and a selector taking the last one would
  // fail.
  for (int i = 0; i < 4; ++i) {
    engine::Entity& c = world.Create("Color" + std::to_string(i), &colors.transform());
    engine::Entity& w = world.Create("Wheel" + std::to_string(i), &wheels.transform());
    if (i == 2) thirdColor = &c, thirdWheel = &w;
  }
  auto& selector = world.Add<game::CoustomGuideDyamicElmentSelector>("Selector");
  selector.colorItemParent = colors;
  selector.wheelItemParent = wheels;
  // The argument picks the list, 0 for colours and 1 for wheels; other values give null.
  EXPECT_EQ(selector.GetTarget(0), thirdColor);
  EXPECT_EQ(selector.GetTarget(1), thirdWheel);
  EXPECT_EQ(selector.GetTarget(2), nullptr);
  EXPECT_EQ(selector.GetTarget(-1), nullptr);
  world.scene().DestroyNow(*thirdWheel);
  // Removing the third wheel alone would move the fourth into its place, so the last one goes too.
  // DestroyNow shortens the list at once, without a frame in between.
  world.scene().DestroyNow(wheels.transform().children().back()->entity());
  EXPECT_EQ(selector.GetTarget(1), nullptr) << "a list of two has no third item";
  // The general selector has no lists of its own, so even index 0 finds nothing.
  EXPECT_EQ(world.Add<game::DyamicElmentSelector>("General").GetTarget(0), nullptr);
}

}  // namespace
