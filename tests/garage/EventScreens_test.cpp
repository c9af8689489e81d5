// The way into an event from the main menu as shipped: the race track and arena lists
// (choosing, buying with coins or a video), the race settings and the derby's difficulty
// picker, and the choices arriving in the racing scene.
#include <gtest/gtest.h>

#include <string>

#include "data/Serialization.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "demolition/UIDemolitionSettings.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/testing/InputScript.h"
#include "engine/testing/TestWorld.h"
#include "garage/UIEventScreens.h"
#include "garage/UIMain.h"
#include "garage/UIRaceSettings.h"
#include "garage/UITrackSelection.h"
#include "menu/UITextCounter.h"
#include "platform/Constant.h"
#include "platform/PlatformScreens.h"
#include "race/RaceManager.h"
#include "support/TempStore.h"

namespace {

using game::UITrackSelection;
using game::UtilityData;

// Walks the shipped main menu by clicks, keys and pad, and checks the visible panel, the result of
// a purchase and what the racing scene receives. The fixture loads MainMenu into a TestWorld and
// keeps the menu and its event screens for the tests to inspect. Choices are held in static fields
// of UtilityData, so they outlast a scene load and must be reset before and after each test.
// TrackPurchase and ChoicesReachTheRace run one route each over a table of cases.
class EventScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    UtilityData::Reset();
    game::Utility::I();
    world.Advance(1);
    ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "MainMenu"));
    world.Advance(2);
    menu = game::UIMain::I();
    ASSERT_NE(menu, nullptr);
    nav = world.scene().FindFirstOfType<game::UIEventScreens>(true);
    ASSERT_NE(nav, nullptr);
  }
  void TearDown() override { UtilityData::Reset(); }

  // Clicks what the player sees showing `text` (or at that path), as a tap would.
  void Click(const std::string& text) {
    engine::UIButton* b = engine::FindClickTarget(world.scene(), text);
    // Leaves Click before the null button is used; the message names the text that was not found.
    ASSERT_NE(b, nullptr) << "nothing on screen shows " << text;
    b->onClick.Invoke();
    // One frame lets the screens react before the caller checks them.
    world.Advance(1);
  }
  bool Shown(const engine::Ref<engine::Entity>& screen) const { return screen && screen->activeInHierarchy(); }
  UITrackSelection* List(const engine::Ref<engine::Entity>& screen) {
    // A missing panel gives null, as a missing component would, so callers need one check.
    return screen ? screen->GetComponent<UITrackSelection>() : nullptr;
  }
  // The platform's own screens, with or without rewarded videos on offer.
  void Videos(bool offered) {
    game::Constant::instance()->isTest = false;
    game::Constant::instance()->bReward = offered;
  }
  int CounterTarget() { return game::UIElementsMainMenu::I()->moneyText->valTarget; }

  // Declared before the world, so it is built first and destroyed last: the world goes away while
  // the store still exists.
  testsupport::TempStore store;
  engine::TestWorld world;
  game::UIMain* menu = nullptr;
  game::UIEventScreens* nav = nullptr;
};

TEST_F(EventScreens, EveryButtonLeadsOnAndBackAgain) {
  // The rows form one walk and each starts on the screen the row before it left, so their order
  // matters.
  const struct {
    const char* click;
    // A pointer to member names the panel without tying the table to one menu instance.
    engine::Ref<engine::Entity> game::UIEventScreens::*shown;  // null: the main page
  } steps[] = {
      {"开始比赛", &game::UIEventScreens::pnlTracks}, {"下一步", &game::UIEventScreens::pnlRaceSettings},
      {"返回", &game::UIEventScreens::pnlTracks},     {"返回", nullptr},
      {"撞车大赛", &game::UIEventScreens::pnlArenas}, {"下一步", &game::UIEventScreens::pnlDemoSettings},
      {"返回", &game::UIEventScreens::pnlArenas},     {"返回", nullptr},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.click);
    Click(s.click);
    // Checks all four panels at every step, so a panel left open under the next one is caught.
    for (auto screen : {&game::UIEventScreens::pnlTracks, &game::UIEventScreens::pnlRaceSettings,
                        &game::UIEventScreens::pnlArenas, &game::UIEventScreens::pnlDemoSettings}) {
      EXPECT_EQ(Shown(nav->*screen), screen == s.shown);
    }
    EXPECT_EQ(Shown(menu->pnlMain), s.shown == nullptr);
  }
  // The start buttons hand the chosen scene to the shell.
  for (const char* derby : {"撞车大赛", "开始比赛"}) {
    // Start hands the menu over to a scene load, so each round needs a newly loaded menu; SetUp
    // also refreshes menu and nav.
    SetUp();
    Click(derby);
    Click("下一步");
    Click("开始");
    ASSERT_NE(game::Utility::I()->async, nullptr) << derby;
    EXPECT_EQ(game::Utility::I()->async->sceneName(),
              std::string(derby) == "撞车大赛" ? "TracksDemolition" : "TracksRacing");
  }
}

// The same way with keys and a pad: Enter or A presses the focused button (each screen
// opens on its way on), Escape or B goes back one screen.
TEST_F(EventScreens, KeysAndPadGoInAndBackOut) {
  engine::Input& in = engine::Input::Current();
  // Pad 0 is connected before any of its buttons are sent.
  in.InjectGamepad(0, true);
  const auto key = [&](engine::Key k) {
    // Press and release both arrive before the next frame, so even a tap shorter than a frame has
    // to count.
    in.InjectKey(k, true);
    in.InjectKey(k, false);
    world.Advance(2);
  };
  const auto pad = [&](engine::GamepadButton b) {
    in.InjectGamepadButton(0, b, true);
    in.InjectGamepadButton(0, b, false);
    world.Advance(2);
  };
  key(engine::Key::Return);
  EXPECT_TRUE(Shown(nav->pnlTracks)) << "the main page opens on the race button";
  pad(engine::GamepadButton::A);
  EXPECT_TRUE(Shown(nav->pnlRaceSettings)) << "the list opens on its next button";
  pad(engine::GamepadButton::A);
  EXPECT_FALSE(Shown(nav->pnlRaceSettings)) << "the start button is focused: the screen gives way to the race";
  ASSERT_NE(game::Utility::I()->async, nullptr);
  EXPECT_EQ(game::Utility::I()->async->sceneName(), "TracksRacing");
  // Back to a fresh main menu, since the presses above ended in a race start. Two Returns then
  // lead to the settings, B to the list and Escape to the main page.
  SetUp();
  key(engine::Key::Return);
  key(engine::Key::Return);
  pad(engine::GamepadButton::B);
  EXPECT_TRUE(Shown(nav->pnlTracks));
  key(engine::Key::Escape);
  EXPECT_TRUE(Shown(menu->pnlMain));
}

// Tracks as shipped: Oval and Twisty free, Hills 1500, Town 3000; the arenas Bowl free and
// Figure Eight 1500. A fresh install has 2000 coins.
struct PurchaseCase {
  const char* what;
  bool arenas;
  int record;
  bool videos;
  // What follows the click on the card. None is for cases the click settles alone: a free track is
  // selected, or the refusal tip appears.
  enum Then { None, Confirm, Cancel, WatchVideo, AbortVideo } then;
  // Expected afterwards:
  int coins;
  // Whether a purchase is stored. A free track can be selected while this stays false.
  bool owned;
  int selected;
  const char* tip;
};

// GoogleTest finds this by its name and prints the case's description instead of the raw bytes of
// the struct.
void PrintTo(const PurchaseCase& c, std::ostream* os) { *os << c.what; }

class TrackPurchase : public EventScreens, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(TrackPurchase, PaysOrPlaysAVideoAndSelects) {
  const PurchaseCase& c = GetParam();
  // Set before the list opens, because its video icons are expected to match the offer.
  Videos(c.videos);
  Click(c.arenas ? "撞车大赛" : "开始比赛");
  UITrackSelection* list = List(c.arenas ? nav->pnlArenas : nav->pnlTracks);
  ASSERT_NE(list, nullptr);
  // A reference to the static field, so the check after the click reads the new value.
  const int& selected = c.arenas ? UtilityData::demoTrack : UtilityData::raceTrack;
  EXPECT_EQ(selected, 0) << "the list opens on its first track";
  const UITrackSelection::Track& track = list->tracks.at(static_cast<size_t>(c.record));
  game::UITrackSelectionElement* e = track.trackElement.get();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->locked->activeSelf(), track.costUnlock > 0);
  EXPECT_EQ(e->videoIcon->activeSelf(), track.costUnlock > 0 && c.videos);
  EXPECT_EQ(e->trackName->text, track.name);
  Click(std::string("MenuUI/") + (c.arenas ? "Arenas" : "Tracks") + "/List/Element" + std::to_string(c.record) +
        "/Card");
  const bool panel = list->trackUnlockPanel->activeSelf();
  // The coin panel is expected only when the balance covers the price: 2000 coins open it for 1500
  // but not for 3000. With enough coins it opens even if videos are on offer.
  EXPECT_EQ(panel, c.then == PurchaseCase::Confirm || c.then == PurchaseCase::Cancel);
  if (panel) {
    EXPECT_EQ(list->trackUnlockPanelText->text, "是否使用金币解锁赛道:" + std::to_string(track.costUnlock) + "$?");
  }
  switch (c.then) {
    case PurchaseCase::Confirm: Click("确定"); break;
    case PurchaseCase::Cancel: Click("取消"); break;
    case PurchaseCase::WatchVideo:
      // Runs just past the video's length so that it ends by itself and the reward is given.
      world.AdvanceSeconds(game::Constant::instance()->screens()->videoSeconds + 0.1);
      break;
    case PurchaseCase::AbortVideo:
      world.AdvanceSeconds(1.0);
      game::Constant::instance()->screens()->CloseVideo();
      // Leaves time after the early close, so an unlock that came late would still be caught by
      // the checks below.
      world.AdvanceSeconds(6.0);
      break;
    case PurchaseCase::None: break;
  }
  world.Advance(2);
  // Paying takes 2000 − 1500 = 500; a watched video unlocks the track and leaves 2000.
  EXPECT_EQ(game::Serialization::GetCoins(), c.coins);
  EXPECT_EQ(CounterTarget(), c.coins) << "the coin counter shows the balance";
  // Tracks and arenas are stored under separate prefixes, so the third track is "Race_2" and
  // cannot collide with an arena of the same index.
  const std::string key = std::string(c.arenas ? "Demo_" : "Race_") + std::to_string(track.index);
  EXPECT_EQ(store->GetInt(key, 0), c.owned ? 1 : 0) << key;
  // A price of zero or less counts as unlocked with nothing stored.
  EXPECT_EQ(list->Unlocked(track), c.owned || track.costUnlock <= 0);
  EXPECT_EQ(e->locked->activeSelf(), !list->Unlocked(track));
  EXPECT_EQ(selected, c.selected);
  // After a cancelled or refused purchase the selection stays on 0, so this card must have no
  // border.
  EXPECT_EQ(e->borderSelected->activeSelf(), c.selected == track.index);
  if (c.selected == track.index) {
    EXPECT_EQ(c.arenas ? UtilityData::demoTrackName : UtilityData::raceTrackName, track.name);
  }
  auto* screens = game::Constant::instance()->screens();
  // The tip text counts only while a tip is on screen; otherwise the case expects an empty string.
  EXPECT_EQ(screens->tipShown() ? screens->tipText() : "", c.tip);
}

// The generator names the tests by index, as Case0 and so on, because the descriptions hold spaces
// and commas that test names may not contain.
INSTANTIATE_TEST_SUITE_P(
    Shipped, TrackPurchase,
    ::testing::Values(
        PurchaseCase{"free track", false, 1, true, PurchaseCase::None, 2000, false, 1, ""},
        PurchaseCase{"bought with coins", false, 2, false, PurchaseCase::Confirm, 500, true, 2, ""},
        PurchaseCase{"purchase cancelled", false, 2, false, PurchaseCase::Cancel, 2000, false, 0, ""},
        PurchaseCase{"too few coins, no videos", false, 3, false, PurchaseCase::None, 2000, false, 0,
                     "金币不足，无法解锁!"},
        PurchaseCase{"too few coins, video watched", false, 3, true, PurchaseCase::WatchVideo, 2000, true, 3, ""},
        PurchaseCase{"too few coins, video aborted", false, 3, true, PurchaseCase::AbortVideo, 2000, false, 0, ""},
        PurchaseCase{"arena bought with coins", true, 1, true, PurchaseCase::Confirm, 500, true, 1, ""}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(EventScreens, RaceSettingsStepRoundAndShowTheLapRewards) {
  Click("开始比赛");
  Click("下一步");
  auto* settings = nav->pnlRaceSettings->GetComponent<game::UIRaceSettings>();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(UtilityData::difficulty, 1) << "every visit starts at difficulty 1";
  // Both rows have a Previous and a Next button, so clicks use the full path to tell them apart.
  const std::string p = "MenuUI/RaceSettings/";
  // Each row starts from the state the one before it left. Type begins at 0 and runs from 0 to 4,
  // laps begin at 1 and run from 1 to 10, and changing one leaves the other as it was.
  const struct {
    const char* click;
    int raceType, laps;
    const char* typeText;
  } steps[] = {
      {"RaceType/Previous", 4, 1, "淘汰赛"},  // below Circuit comes round to Elimination
      {"RaceType/Next", 0, 1, "环赛"},        // after Elimination comes Circuit
      {"RaceType/Next", 1, 1, "圈数淘汰赛"}, {"RaceType/Next", 2, 1, "测速赛"},
      {"RaceType/Next", 3, 1, "检查点赛"},   {"Laps/Previous", 3, 10, "检查点赛"},  // 1 − 1 is 10
      {"Laps/Next", 3, 1, "检查点赛"},                                              // 10 + 1 is 1
      {"Laps/Next", 3, 2, "检查点赛"},       {"Laps/Next", 3, 3, "检查点赛"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.click);
    Click(p + s.click);
    EXPECT_EQ(UtilityData::raceType, s.raceType);
    EXPECT_EQ(UtilityData::laps, s.laps);
    EXPECT_EQ(settings->txtRaceType->text, s.typeText);
    EXPECT_EQ(settings->txtLaps->text, std::to_string(s.laps));
  }
  // Difficulty 1 pays 1000 / 600 / 300; over 3 laps the screen shows each × 1.2.
  EXPECT_EQ(settings->txtRewards->text, "奖励:\n第一名 - 1200\n第二名 - 720\n第三名 - 360");
  EXPECT_EQ(settings->txtOpponents->text, "参赛人数: 5");
  Click("困难");
  EXPECT_EQ(UtilityData::difficulty, 2);
  EXPECT_EQ(settings->txtOpponents->text, "参赛人数: 7");
  // The laps are still 3 here, so these are 1600, 950 and 500, each × 1.2.
  EXPECT_EQ(settings->txtRewards->text, "奖励:\n第一名 - 1920\n第二名 - 1140\n第三名 - 600");
  for (size_t i = 0; i < settings->imgDifficulties.size(); ++i)
    EXPECT_EQ(settings->imgDifficulties[i]->texture.path(), "Textures/UI/DiffFull") << i;
  Click("简单");
  // Difficulty is now 0, so the second image must go back from full to empty.
  EXPECT_EQ(settings->imgDifficulties[1]->texture.path(), "Textures/UI/DiffEmpty");

  // The rows fit a factor of 1 + 0.1 × (laps − 1): 3 laps give 1.2, 1 lap leaves the reward alone,
  // and 10 laps give 1.9, so 150.5 becomes 285.95.
  const struct {
    core::Vec3 rewards;
    int laps;
    core::Vec3 shown;
  } lapRewards[] = {
      {{100, 50, 10}, 3, {120, 60, 12}}, {{100, 50, 10}, 1, {100, 50, 10}}, {{150.5f, 0, 7}, 10, {285.95f, 0, 13.3f}}};
  for (const auto& r : lapRewards) {
    const core::Vec3 shown = game::UIRaceSettings::LapRewards(r.rewards, r.laps);
    // Compared exactly: fractions must survive, with no rounding to whole coins.
    EXPECT_EQ(shown.x, r.shown.x);
    EXPECT_EQ(shown.y, r.shown.y);
    EXPECT_EQ(shown.z, r.shown.z);
  }
}

TEST_F(EventScreens, DerbyPickerChoosesWithItsButtons) {
  Click("撞车大赛");
  Click("下一步");
  auto* picker = nav->pnlDemoSettings->GetComponent<game::UIDemolitionSettings>();
  ASSERT_NE(picker, nullptr);
  // The derby picker writes the same difficulty field as the race settings and also starts at 1.
  EXPECT_EQ(UtilityData::difficulty, 1);
  Click("困难");
  EXPECT_EQ(UtilityData::difficulty, 2);
  EXPECT_EQ(picker->txtOpponents->text, "参赛人数: 7");
  Click("简单");
  EXPECT_EQ(UtilityData::difficulty, 0);
  EXPECT_EQ(picker->imgDifficulties[1]->texture.path(), "Textures/UI/DiffEmpty");
}

// The settings screens' choices, loaded into the racing scene as the start button does.
struct RaceChoice {
  // Clicks on Next, counted from Circuit and from 1 lap, so lapSteps 2 means 3 laps chosen.
  int typeSteps, lapSteps, difficulty;
  game::RaceManager::RaceType type;
  int laps, racers;
};

class ChoicesReachTheRace : public EventScreens, public ::testing::WithParamInterface<RaceChoice> {};

TEST_P(ChoicesReachTheRace, WithTheRaceTypesOwnLapRule) {
  const RaceChoice& c = GetParam();
  Click("开始比赛");
  // The second track is free, so one click selects it with no coin panel in the way.
  Click("MenuUI/Tracks/List/Element1/Card");
  Click("下一步");
  for (int i = 0; i < c.typeSteps; ++i) Click("MenuUI/RaceSettings/RaceType/Next");
  for (int i = 0; i < c.lapSteps; ++i) Click("MenuUI/RaceSettings/Laps/Next");
  Click(c.difficulty == 0 ? "简单" : c.difficulty == 1 ? "中等" : "困难");
  // Loads the scene directly instead of pressing start; the choices travel in UtilityData's static
  // fields.
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksRacing"));
  world.Advance(3);
  game::RaceManager* race = game::RaceManager::I();
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->_raceType, c.type);
  // Not always the number chosen, since the race type may set its own.
  EXPECT_EQ(race->totalLaps, c.laps);
  // Racers are the opponents plus the player: the 5 and 7 shown on the settings screen become 6
  // and 8.
  EXPECT_EQ(race->totalRacers, c.racers);
  // Compares only the part before the first space; a name without one is compared whole, because
  // substr accepts npos as a length.
  EXPECT_EQ(race->trackName.substr(0, race->trackName.find(' ')), UtilityData::raceTrackName) << "the second track";
}

// Circuit and Elimination keep the chosen laps, 1 + 2 = 3 and 1 + 4 = 5. Checkpoints runs 1 lap
// although 4 were chosen, and LapKnockout runs 7 with 8 racers although 2 were chosen.
INSTANTIATE_TEST_SUITE_P(Shipped, ChoicesReachTheRace,
                         ::testing::Values(RaceChoice{0, 2, 0, game::RaceManager::RaceType::Circuit, 3, 4},
                                           RaceChoice{3, 3, 1, game::RaceManager::RaceType::Checkpoints, 1, 6},
                                           RaceChoice{1, 1, 2, game::RaceManager::RaceType::LapKnockout, 7, 8},
                                           RaceChoice{4, 4, 0, game::RaceManager::RaceType::Elimination, 5, 4}));

}  // namespace
