/*
 * Exercises the race HUD at three levels: a bare component with just a label and a fade image, the
 * shipped layout inside a racetest::Race, and a scene loaded from JSON for pausing and restarting.
 * The first group advances the world in frames of 0.02 s, so a duration in seconds becomes a frame
 * count. The layout tests install the HUD first, then add cars and start, because the results
 * screen is made from the HUD the race points at when the race ends; they read it back through
 * UIGameOver::instance(). The pause tests reach the menu through RaceManager::uiP, a copy of the
 * HUD's template. Language, track name and car catalogue are shared between tests, so the tests
 * that depend on them reset them first.
 */
#include "race/UIRacingMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/audio/AudioDevice.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "menu/UIGameOver.h"
#include "menu/UIPause.h"
#include "menu/UITextCounter.h"
#include "mode/UIRanking.h"
#include "platform/LocalizationManager.h"
#include "race/RaceFixture.h"
#include "support/SceneShell.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"

namespace {

using engine::Entity;
using engine::TestWorld;
using engine::UIText;
using game::UIRacingMode;
using racetest::Race;

// A HUD with its own message label and fade image.
struct Hud {
  TestWorld w;
  // These pointers own nothing: the components belong to entities of w and stay valid as long as
  // this struct keeps its world.
  UIRacingMode* ui = nullptr;
  UIText* info = nullptr;
  engine::UIImage* fade = nullptr;

  // The label and the image are assigned before the first frame runs, so the HUD never updates
  // without them. That one frame also puts the scene clock at 0.02 s when a test begins.
  Hud() {
    Entity& root = w.Create("HUD");
    info = &w.Create("Info", &root.transform()).AddComponent<UIText>();
    fade = &w.Create("Fade", &root.transform()).AddComponent<engine::UIImage>();
    ui = &root.AddComponent<UIRacingMode>();
    ui->txtRaceInfo.widget = engine::Ref<UIText>(info);
    ui->imgFadeIn = engine::Ref<engine::UIImage>(fade);
    w.Advance(1);
  }
};

// Pins down that raceInfos holds on to a message that arrives while another is shown, but the
// label never gets to it. The first message must also keep its full 2 s, neither cut short nor
// extended by the second call.
TEST(UIRacingMode, ASecondMessageWhileOneIsShownIsNeverShown) {
  Hud h;
  h.ui->ShowRaceInfo("第 2 圈", 2.0f);
  h.w.Advance(25);  // 0.5 s
  h.ui->ShowRaceInfo("张伟 已被 被淘汰", 2.0f);
  bool secondSeen = false;
  // Scene time of the first frame with an empty label; -1 means the first message is still up.
  double firstGone = -1.0;
  // The loop covers 0.5 s to 4.5 s after the first message. That one ends at 2 s, which leaves 2.5
  // s in which a second message shown late would be caught.
  for (int i = 0; i < 200; ++i) {
    h.w.Advance(1);
    secondSeen = secondSeen || h.info->text == "张伟 已被 被淘汰";
    if (firstGone < 0.0 && h.info->text.empty()) firstGone = h.w.scene().clock().timeSinceLoad;
    if (firstGone < 0.0) {
      EXPECT_EQ(h.info->text, "第 2 圈") << "the label shows what the HUD holds";
    }
  }
  EXPECT_FALSE(secondSeen);
  // timeSinceLoad counts from the load, so the frame spent in Hud's constructor adds 0.02 s to the
  // message's 2 s.
  EXPECT_NEAR(firstGone, 2.0 + 0.02, 0.05) << "the first stays its full time";
  // The second text is still in the list 2.5 s after the label went empty.
  EXPECT_EQ(h.ui->raceInfos, std::vector<std::string>{"张伟 已被 被淘汰"});
  EXPECT_TRUE(h.ui->txtRaceInfo.empty());
}

// Runs each fade through a member function pointer and checks where it starts, how high it gets
// and where it rests.
TEST(UIRacingMode, FadesRunTheirCourseAndEndAtTheirEnds) {
  struct Case {
    const char* name;
    void (UIRacingMode::*fade)(float);
    // peak is a lower bound for the highest alpha seen, not an exact value. FadeIn only falls from
    // its start, and the start is checked to within 0.05 of 1, hence 0.95.
    float start, peak, end;
  };
  const Case cases[] = {
      {"in", &UIRacingMode::FadeIn, 1.0f, 0.95f, 0.0f},
      {"out", &UIRacingMode::FadeOut, 0.0f, 1.0f, 1.0f},
      {"out-in", &UIRacingMode::FadeOutIn, 0.0f, 1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new HUD for each case, so the alpha left by one fade can't be the start of the next.
    Hud h;
    (h.ui->*c.fade)(0.5f);
    EXPECT_NEAR(h.ui->fadeAlpha(), c.start, 0.05f);
    // Seeded before any frame runs, because FadeIn has its highest alpha right after the call.
    float highest = h.ui->fadeAlpha();
    for (int i = 0; i < 100; ++i) {  // 2 s, twice any of these fades
      h.w.Advance(1);
      highest = std::max(highest, h.ui->fadeAlpha());
      // The bounds are checked on the image's colour, not on fadeAlpha(), which the next test
      // allows to end below zero.
      EXPECT_GE(h.fade->color.a, 0.0f);
      EXPECT_LE(h.fade->color.a, 1.0f);
    }
    EXPECT_GE(highest, c.peak);
    EXPECT_NEAR(h.fade->color.a, c.end, 1e-6f);
    // An opaque image left over the screen takes the pointer; once its alpha is 0 it must stop
    // doing so, or the buttons under it could not be clicked.
    EXPECT_EQ(h.fade->raycastTarget, c.end > 0.0f) << "a clear fade lets pointers through";
  }
}

// Halfway and end of the 2 s fade: 50 frames are 1 s and give alpha 0.5, and 52 more make 2.04 s,
// two frames past the end.
TEST(UIRacingMode, FadeInTakesItsTime) {
  Hud h;
  h.ui->Init(true);  // 2 s
  h.w.Advance(50);
  EXPECT_NEAR(h.ui->fadeAlpha(), 0.5f, 0.03f);
  h.w.Advance(52);
  EXPECT_LE(h.ui->fadeAlpha(), 0.0f);
}

// ---- the shipped layout, in a race -------------------------------------------------

using RaceType = game::RaceManager::RaceType;

// The shipped HUD in a test race, as the race's HUD.
UIRacingMode& ShippedHud(Race& r) {
  auto layout = engine::Resources::Load<engine::EntityTemplate>("UI/RaceHud");
  EXPECT_NE(layout, nullptr);
  Entity* hud = layout != nullptr ? engine::Clone(*layout) : nullptr;
  EXPECT_NE(hud, nullptr);
  auto* ui = hud != nullptr ? hud->GetComponent<UIRacingMode>() : nullptr;
  EXPECT_NE(ui, nullptr);
  r.race->ui = engine::Ref<UIRacingMode>(ui);
  r.w.Advance(1);
  return *ui;
}

// Catches renamed or moved entities in the layout: a reference that no longer resolves is empty
// here, long before a race would need it.
TEST(UIRacingModeLayout, EveryWidgetOfTheShippedHudIsThere) {
  Race r(RaceType::Circuit, 1);
  UIRacingMode& ui = ShippedHud(r);
  // A line of any level that mentions the layout fails the test, so a mere warning about it counts
  // too.
  for (const core::LogLine& line : r.w.log().Lines()) {
    EXPECT_EQ(line.message.find("RaceHud"), std::string::npos) << "the layout loads cleanly: " << line.message;
  }
  for (const game::HudText* t : {&ui.txtPosition, &ui.txtLap, &ui.txtCountdown, &ui.txtTimerCurrent, &ui.txtTimerLast,
                                 &ui.txtTimerTotal, &ui.txtRaceInfo, &ui.txtWrongDirection}) {
    EXPECT_TRUE(t->widget);
  }
  EXPECT_TRUE(ui.imgFadeIn && ui.oRacePanel && ui.oRaceCompleted && ui.menuPaused && ui.btnPause && ui.btnRestart);
  EXPECT_FALSE(ui.oRaceCompleted->activeSelf()) << "templates stay hidden";
  EXPECT_FALSE(ui.menuPaused->activeSelf());
  // The results and pause screens are inspected on the hidden templates themselves; their
  // components can be read without cloning or activating them.
  const auto* results = ui.oRaceCompleted->GetComponent<game::UIGameOver>();
  ASSERT_NE(results, nullptr);
  EXPECT_TRUE(results->txtGameModeTrack && results->txtPlace && results->txtTime && results->txtReward &&
              results->txtMoney && results->imgTrophy && results->ranking && results->btnRestart &&
              results->btnMainMenu);
  // One picture for each of the first three places; later places share the last one, as the coin
  // test below shows with place 4.
  EXPECT_EQ(results->trophies.size(), 3u);
  for (const auto& trophy : results->trophies) EXPECT_TRUE(trophy) << trophy.path();
  ASSERT_TRUE(results->ranking->rankPrefab);
  const auto* row = results->ranking->rankPrefab->GetComponent<game::UIRankingRank>();
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->txtRank && row->txtName && row->txtNameCar && row->txtStatus && row->imgBorder);
  const auto* pause = ui.menuPaused->GetComponent<game::UIPause>();
  ASSERT_NE(pause, nullptr);
  EXPECT_TRUE(pause->btnResume && pause->btnRestart && pause->btnMainMenu);
}

TEST(UIRacingModeLayout, TheDirectionArrowIsAMeshTheArrowFinds) {
  engine::TestWorld w;
  auto arrow = engine::Resources::Load<engine::EntityTemplate>("UI/WaypointArrow");
  ASSERT_NE(arrow, nullptr);
  Entity* copy = engine::Clone(*arrow);
  ASSERT_NE(copy, nullptr);
  // The clone has to keep the template's exact name, since the lookup goes by name.
  EXPECT_EQ(w.scene().Find("WaypointArrow"), copy) << "found by its name";
  const auto parts = copy->GetComponentsInChildren<engine::MeshRenderer>();
  ASSERT_FALSE(parts.empty());
  for (const engine::MeshRenderer* part : parts) {
    EXPECT_TRUE(part->mesh);
    EXPECT_NE(part->material(), nullptr);
  }
  // The streamed message is evaluated only when the check fails, so front() is never called on an
  // empty log.
  EXPECT_TRUE(w.log().Lines().empty()) << w.log().Lines().front().message;
}

// Follows the results screen from the player's finish to the third car's, to show that rows fill
// in one by one while the rest of the field is still on the road.
TEST(UIRacingModeLayout, ResultsOfAFourCarRaceRefreshWhileOthersStillDrive) {
  Race r(RaceType::Circuit, 1);
  UIRacingMode& ui = ShippedHud(r);
  // The third argument is the distance behind the line. The fastest car starts in front and the
  // slowest last, so nobody overtakes and rows 0 to 3 stay in the order the cars are added.
  Entity& player = r.AddCar("你", true, 10.0f, -3.0f);
  Entity& close = r.AddCar("陈浩", false, 14.0f, 3.0f);
  Entity& slowA = r.AddCar("王磊", false, 18.0f, -3.0f);
  Entity& slowB = r.AddCar("张伟", false, 22.0f, 3.0f);
  Race::Driver(player).speed = 40.0f;
  Race::Driver(close).speed = 30.0f;
  Race::Driver(slowA).speed = 22.0f;
  Race::Driver(slowB).speed = 12.0f;
  game::UtilityData::raceTrackName.clear();  // no track menu named it: the track's own name is used
  game::RaceManager::I()->trackName = "高速椭圆";
  r.Start();
  ASSERT_TRUE(r.RunUntil([&] { return Race::Stats(player).finishedRace; }, 30.0));
  // Gives the results screen a few frames to appear after the finish.
  r.Run(0.1);

  game::UIGameOver* screen = game::UIGameOver::instance();
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(screen->entity().activeInHierarchy());
  EXPECT_EQ(ui.oRaceCompleted.get(), &screen->entity()) << "the HUD now points at the live results";
  EXPECT_FALSE(ui.oRacePanel->activeSelf());
  EXPECT_EQ(screen->txtPlace->text, "1.");
  EXPECT_EQ(screen->txtTime->text, Race::Stats(player).totalRaceTime);
  EXPECT_EQ(screen->txtGameModeTrack->text, "内圈 比赛\n高速椭圆");
  EXPECT_EQ(screen->imgTrophy->texture.path(), "Textures/UI/TrophyGold");
  ASSERT_EQ(screen->ranking->ranks.size(), 4u);

  // Looks the row up again on every call instead of keeping references, so the later checks read
  // whatever the list holds after a refresh.
  auto row = [&](int i) -> game::UIRankingRank& { return *screen->ranking->ranks[static_cast<size_t>(i)]; };
  EXPECT_EQ(row(0).txtRank->text, "1");
  EXPECT_EQ(row(3).txtRank->text, "4");
  EXPECT_EQ(row(0).txtName->text, "你");
  EXPECT_EQ(row(0).txtStatus->text, Race::Stats(player).totalRaceTime);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(row(i).highlighted(), i == 0) << i;
  for (int i = 1; i < 4; ++i) EXPECT_EQ(row(i).txtStatus->text, "正在全力前进...") << i;
  EXPECT_LT(row(1).entity().GetComponent<engine::UIRect>()->anchoredPosition.y,
            row(0).entity().GetComponent<engine::UIRect>()->anchoredPosition.y)
      << "rows stack downwards";

  // Each racer's time appears within a second of its finish, the others keep driving.
  ASSERT_TRUE(r.RunUntil([&] { return Race::Stats(slowA).finishedRace; }, 30.0));
  const double finishedAt = r.Now();
  // Without this the last check could pass or fail for the wrong reason: the fourth car must still
  // be driving when the third car's time shows up.
  ASSERT_FALSE(Race::Stats(slowB).finishedRace);
  // Polls for up to 1.1 s, slightly longer than the 1.05 s allowed below, so a late refresh is
  // reported with its measured delay.
  ASSERT_TRUE(r.RunUntil([&] { return row(2).txtStatus->text == Race::Stats(slowA).totalRaceTime; }, 1.1));
  EXPECT_LE(r.Now() - finishedAt, 1.05);
  EXPECT_EQ(row(1).txtStatus->text, Race::Stats(close).totalRaceTime);
  EXPECT_EQ(row(3).txtName->text, "张伟");
  EXPECT_EQ(row(3).txtStatus->text, "正在全力前进...");
}

// Sets the statistics by hand and ends the race directly, which tests the wording of the rows
// without driving through traps or waiting for a knockout.
TEST(UIRacingModeLayout, SpeedTrapNamesCarryTheirSpeedAndKnockedOutRacersSayTheyAreOut) {
  Race r(RaceType::SpeedTrap, 1);
  ShippedHud(r);
  Entity& player = r.AddCar("你", true, 10.0f, -3.0f);
  // The mark is typed into the name here because only the knockedOut flag is set below; a real
  // knockout renames the car itself.
  Entity& out = r.AddCar("张伟(淘汰)", false, 20.0f, 3.0f);
  r.Start();
  Race::Stats(player).speedRecord = 412.5f;
  Race::Stats(out).knockedOut = true;
  r.race->EndRace(1);
  game::UIGameOver* screen = game::UIGameOver::instance();
  ASSERT_NE(screen, nullptr);
  ASSERT_GE(screen->ranking->ranks.size(), 2u);
  const game::UIRankingRank& first = *screen->ranking->ranks[0];
  const game::UIRankingRank& second = *screen->ranking->ranks[1];
  // Speeds print without padding: 412.5 keeps its decimal, while a racer with no trap speed shows
  // 0 and not 0.0.
  EXPECT_EQ(first.txtName->text, "你 [412.5 码]");
  EXPECT_EQ(second.txtName->text, "张伟(淘汰) [0 码]");
  EXPECT_EQ(second.txtStatus->text, "被淘汰出局");
  // Only the text up to the line break is compared, since this test does not fix the track name
  // that follows it.
  EXPECT_EQ(screen->txtGameModeTrack->text.rfind("破坏 比赛\n", 0), 0u);
}

// An English player's results: the title, the drivers, the knocked-out mark and the
// statuses come from the language table.
TEST(UIRacingModeLayout, EnglishResultsNameTheTrackAndTheRacersInEnglish) {
  Race r(RaceType::SpeedTrap, 1);
  // The language is chosen before the HUD is cloned, so the texts are built in English from the
  // start.
  game::LocalizationManager::Reset();
  game::LocalizationManager::GetInstance().setLang("en");
  ShippedHud(r);
  r.AddCar("你", true, 10.0f, -3.0f);
  Entity& out = r.AddCar("张伟(淘汰)", false, 20.0f, 3.0f);
  Entity& racing = r.AddCar("陈浩", false, 30.0f, -3.0f);
  game::UtilityData::raceTrackName.clear();
  // The name carries both languages; the title is expected to show only the English part.
  game::RaceManager::I()->trackName = "高速椭圆 Speedway Oval";
  r.Start();
  Race::Stats(out).knockedOut = true;
  Race::Stats(out).speedRecord = 100.0f;
  Race::Stats(racing).speedRecord = 50.0f;
  r.race->EndRace(1);
  game::UIGameOver* screen = game::UIGameOver::instance();
  ASSERT_NE(screen, nullptr);
  ASSERT_GE(screen->ranking->ranks.size(), 3u);
  std::vector<std::string> names, statuses;
  for (int i = 0; i < 3; ++i) {
    names.push_back(screen->ranking->ranks[static_cast<size_t>(i)]->txtName->text);
    statuses.push_back(screen->ranking->ranks[static_cast<size_t>(i)]->txtStatus->text);
  }
  EXPECT_EQ(screen->txtGameModeTrack->text, "Derby race\nSpeedway Oval");
  // The player's row is the only one with a fixed position. The other two are searched for, so the
  // test does not depend on the order between them.
  EXPECT_EQ(names[0].rfind("You [", 0), 0u) << names[0];
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Zhang Wei(out) [100 km/h]") != names.end()) << names[1];
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), "Knocked out") != statuses.end());
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), "Still racing...") != statuses.end());
  // The language manager is shared, so the English choice is dropped before other tests run.
  game::LocalizationManager::Reset();
}

// The shipped pause menu and results screen without a mouse: Escape (or B, or Start) pauses
// and resumes, the arrows or the stick pick a button and Enter or A presses it.
TEST(UIRacingModeLayout, PauseMenuAndResultsWorkFromTheKeyboardAndGamepad) {
  Race r(RaceType::Circuit, 1);
  UIRacingMode& ui = ShippedHud(r);
  r.AddCar("你", true);
  r.Start();
  engine::Input& in = r.w.scene().GetOrAddSystem<engine::Input>();
  engine::UISystem& screens = r.w.scene().GetOrAddSystem<engine::UISystem>();
  // Connects the pad and lets one frame pass before any of its buttons is used.
  in.InjectGamepad(0, true);
  r.w.Advance(1);
  // Down and up are injected together before a frame runs, so a tap shorter than a frame must
  // still count as a press. Two frames then pass for the menu to react.
  auto key = [&](engine::Key k) {
    in.InjectKey(k, true);
    in.InjectKey(k, false);
    r.w.Advance(2);
  };
  auto pad = [&](engine::GamepadButton b) {
    in.InjectGamepadButton(0, b, true);
    in.InjectGamepadButton(0, b, false);
    r.w.Advance(2);
  };
  // Each way pairs a press that pauses with one that resumes. The last two resume by pressing the
  // focused button, so they also depend on the menu opening with btnResume focused.
  const struct {
    const char* name;
    std::function<void()> pause, resume;
  } ways[] = {
      {"Escape", [&] { key(engine::Key::Escape); }, [&] { key(engine::Key::Escape); }},
      {"B", [&] { pad(engine::GamepadButton::B); }, [&] { pad(engine::GamepadButton::B); }},
      {"Start", [&] { pad(engine::GamepadButton::Start); }, [&] { pad(engine::GamepadButton::Start); }},
      {"Enter on 继续", [&] { key(engine::Key::Escape); }, [&] { key(engine::Key::Return); }},
      {"A on 继续", [&] { pad(engine::GamepadButton::Start); }, [&] { pad(engine::GamepadButton::A); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    way.pause();
    ASSERT_TRUE(r.race->racePaused);
    ASSERT_TRUE(r.race->uiP);
    EXPECT_TRUE(r.race->uiP->entity().activeInHierarchy());
    EXPECT_EQ(screens.focusedButton(), r.race->uiP->btnResume.get()) << "the menu opens on 继续";
    way.resume();
    EXPECT_FALSE(r.race->racePaused);
    EXPECT_FALSE(r.race->uiP->entity().activeSelf());
    EXPECT_EQ(r.w.scene().clock().timeScale, 1.0f);
    // The same key opens and closes the menu, so a press handled by both the menu and the race
    // would pause again within these frames.
    r.w.Advance(3);
    EXPECT_FALSE(r.race->racePaused) << "the press that resumed does not pause again";
  }
  // The arrows walk the column and stop at its ends.
  key(engine::Key::Escape);
  game::UIPause& menu = *r.race->uiP;
  // Starting on btnResume, the four presses lead to restart, main menu, main menu again because
  // the column does not wrap, and back to restart. Only the first element spells out std::pair;
  // the others take their type from it.
  for (auto [k, want] : {std::pair{engine::Key::DownArrow, &menu.btnRestart},
                         {engine::Key::DownArrow, &menu.btnMainMenu},
                         {engine::Key::DownArrow, &menu.btnMainMenu},
                         {engine::Key::UpArrow, &menu.btnRestart}}) {
    key(k);
    EXPECT_EQ(screens.focusedButton(), want->get());
  }
  // Leaves the pause menu first, so that the results screen alone competes for the focus.
  key(engine::Key::Escape);
  ASSERT_FALSE(r.race->racePaused);

  r.race->EndRace(2);
  r.w.Advance(1);
  game::UIGameOver* results = game::UIGameOver::instance();
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(ui.oRaceCompleted.get(), &results->entity());
  EXPECT_EQ(screens.focusedButton(), results->btnRestart.get()) << "the results open on 再来一次";
  // The results buttons sit side by side, so left and right move between them where the pause menu
  // uses up and down.
  key(engine::Key::RightArrow);
  EXPECT_EQ(screens.focusedButton(), results->btnMainMenu.get());
  key(engine::Key::LeftArrow);
  EXPECT_EQ(screens.focusedButton(), results->btnRestart.get());
  // An extra listener counts the clicks, which shows that Enter reaches the button exactly once.
  int restarts = 0;
  results->btnRestart->onClick.Add([&restarts] { ++restarts; });
  key(engine::Key::Return);
  EXPECT_EQ(restarts, 1) << "Enter pressed 再来一次";
}

TEST(UIRacingModeLayout, ResultsCoinsCountUpFromTheBalanceBeforeTheReward) {
  Race r(RaceType::Circuit, 1);
  ShippedHud(r);
  r.AddCar("你", true);
  r.Start();
  // The balance is set before EndRace because the counter takes its value when the results open.
  // Place 4 earns nothing, so target and text are both 1000 without a frame passing.
  game::Serialization::SetCoins(1000);
  r.race->EndRace(4);  // no reward: the counter shows the balance at once
  game::UIGameOver* screen = game::UIGameOver::instance();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->txtMoney->valTarget, 1000);
  EXPECT_EQ(screen->txtMoney->GetComponent<UIText>()->text, "1000");
  EXPECT_EQ(screen->imgTrophy->texture.path(), "Textures/UI/TrophyBronze") << "places past the cups get the last";
}

// ---- pause and restart ---------------------------------------------------------------

// A racing scene made of files: the shell, a race controller and a HUD with a pause menu.
class PausedRace : public ::testing::Test {
 protected:
  // Writes the scene as JSON, loads it as "Race" and starts it by hand. The references in it are
  // paths from the root, such as HUD/Pause/Resume, so renaming an object means changing every path
  // through it. The Pause object is inactive because it is only the template for the live menu.
  PausedRace() {
    testsupport::WriteSceneShell(assets, R"({"objects": [
        {"name": "Ranks", "components": [{"type": "RankManager"}]},
        {"name": "Race", "components": [{"type": "RaceManager", "countdownDelay": 0}]},
        {"name": "HUD", "components": [{"type": "UICanvas"},
            {"type": "UIRacingMode", "menuPaused": "HUD/Pause", "btnPause": "HUD/PauseButton"}],
         "children": [
           {"name": "PauseButton", "components": [{"type": "UIRect"}, {"type": "UIImage"}, {"type": "UIButton"}]},
           {"name": "Pause", "active": false, "components": [{"type": "UIPause", "btnResume": "HUD/Pause/Resume"}],
            "children": [{"name": "Resume", "components": [{"type": "UIRect"}, {"type": "UIImage"}, {"type": "UIButton"}]}]}
         ]}]})");
    // No car catalogue left over from another test: this race spawns nothing and has no countdown.
    game::Cars::OnQuit();
    game::GameSettings::OnQuit();
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Race"));
    // The tests only read masterVolume(), so the null backend is enough and no sound hardware is
    // needed.
    audio = &world.scene().AddSystem<engine::AudioDevice>(world.scene(),
                                                          engine::AudioDeviceOptions{engine::AudioBackend::Null});
    world.Advance(1);
    race()->raceStarted = true;  // as after the countdown
  }

  // Asks for the instance on every call: a restart replaces the race controller, and a stored
  // pointer would keep naming the old one.
  game::RaceManager* race() { return game::RaceManager::I(); }
  UIRacingMode* hud() { return UIRacingMode::I(); }

  // Declaration order matters: the files and the store exist before the world that reads them and
  // are destroyed after it.
  testsupport::TempAssets assets;
  testsupport::TempStore store;
  TestWorld world;
  engine::AudioDevice* audio = nullptr;
};

// Goes through two pauses, one by button and one by direct call, and checks that flag, time scale,
// menu and volume change together in both directions.
TEST_F(PausedRace, ThePauseButtonStopsTimeAndShowsTheMenuWhichResumes) {
  hud()->btnPause->onClick.Invoke();
  EXPECT_TRUE(race()->racePaused);
  EXPECT_EQ(world.scene().clock().timeScale, 0.0f);
  ASSERT_TRUE(race()->uiP);
  game::UIPause& menu = *race()->uiP;
  // The template must stay untouched; the live menu is a separate entity placed under the HUD.
  EXPECT_NE(&menu.entity(), hud()->menuPaused.get()) << "a copy of the template";
  EXPECT_EQ(menu.entity().transform().parent(), &hud()->transform());
  EXPECT_TRUE(menu.entity().activeInHierarchy());
  EXPECT_EQ(audio->masterVolume(), 0.0f) << "silent while paused";
  menu.btnResume->onClick.Invoke();
  EXPECT_FALSE(race()->racePaused);
  EXPECT_EQ(world.scene().clock().timeScale, 1.0f);
  EXPECT_FALSE(menu.entity().activeSelf());
  EXPECT_EQ(audio->masterVolume(), 1.0f);
  // The next pause reuses the same menu; closed by any way, the sound comes back.
  race()->PauseGame(true);
  // The same address as before: the menu is hidden on resume and shown again, not cloned for every
  // pause.
  EXPECT_EQ(race()->uiP.get(), &menu);
  EXPECT_TRUE(menu.entity().activeSelf());
  EXPECT_EQ(audio->masterVolume(), 0.0f);
  race()->PauseGame(false);
  EXPECT_EQ(audio->masterVolume(), 1.0f);
}

TEST_F(PausedRace, RestartWhilePausedUnpausesAndReloadsTheScene) {
  // Kept to recognise the old controller after the reload.
  game::RaceManager* before = race();
  race()->PauseGame(true);
  ASSERT_EQ(world.scene().clock().timeScale, 0.0f);
  hud()->Restart();
  // Read before any frame advances, while the old scene is still there. After the loop below, the
  // old pointer is only compared and no longer dereferenced.
  EXPECT_FALSE(before->racePaused);
  EXPECT_EQ(world.scene().clock().timeScale, 1.0f);
  game::Utility* shell = game::Utility::I();
  ASSERT_TRUE(shell->async);
  EXPECT_EQ(shell->async->sceneName(), "Race");
  // Loading spreads over frames, so this waits for the instance to change and gives up after 200
  // frames instead of hanging.
  for (int i = 0; i < 200 && game::RaceManager::I() == before; ++i) world.Advance(1);
  EXPECT_NE(game::RaceManager::I(), nullptr);
  EXPECT_NE(game::RaceManager::I(), before) << "a fresh race";
  EXPECT_FALSE(game::RaceManager::I()->racePaused);
}

// The fixture's files contain no MainMenu scene, so the load fails. The player must then get the
// menu back and not be left in a frozen race with nothing to press.
TEST_F(PausedRace, PauseMenuBackToAMissingMainMenuStaysPaused) {
  race()->PauseGame(true);
  game::UIPause& menu = *race()->uiP;
  menu.LoadMainMenu();
  EXPECT_FALSE(menu.entity().activeSelf());
  // Time is stopped during these frames, so the menu's return can't depend on a delay measured in
  // scaled time.
  for (int i = 0; i < 5; ++i) world.Advance(1);
  EXPECT_TRUE(testsupport::HasError(world.log(), "Scene 'MainMenu' couldn't be loaded"));
  EXPECT_EQ(game::RaceManager::I(), race()) << "the race stays";
  EXPECT_TRUE(menu.entity().activeSelf()) << "the menu comes back";
  EXPECT_EQ(world.scene().clock().timeScale, 0.0f) << "still paused";
}

}  // namespace
