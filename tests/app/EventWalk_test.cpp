// From the main menu into an event and back, driven by input scripts through the real
// input layer on a fresh data folder: the race button, the third track (bought), lap
// knockout over 2 laps at the hard difficulty, the race, and back to the menu; then the
// same into a derby on the second arena (at the middle difficulty, which ends in a few
// minutes of game time with the player's car standing still). The report must show the race run with those
// choices and the coin counter end on the balance the reward left.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/save/SavedSettings.h"
#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

// Times count from the start of the run; the consent, notice and loading come first. The
// player's car is left standing, so the knockout takes it after the first lap and the
// derby ends when it is wrecked or the last car running; the way back is clicked after,
// and the garage button once the menu is back.
constexpr const char* kRaceWalk = R"({"t": 0.5, "click": "同意"}
{"t": 6.0, "click": "开始比赛"}
{"t": 6.5, "click": "MenuUI/Tracks/List/Element2/Card"}
{"t": 7.0, "click": "确定"}
{"t": 7.5, "click": "下一步"}
{"t": 8.0, "click": "MenuUI/RaceSettings/RaceType/Next"}
{"t": 8.5, "click": "MenuUI/RaceSettings/Laps/Next"}
{"t": 9.0, "click": "困难"}
{"t": 9.5, "click": "开始"}
{"t": 150.0, "click": "返回"}
{"t": 156.0, "click": "车库"}
)";

constexpr const char* kDerbyWalk = R"({"t": 0.5, "click": "同意"}
{"t": 6.0, "click": "撞车大赛"}
{"t": 6.5, "click": "MenuUI/Arenas/List/Element1/Card"}
{"t": 7.0, "click": "确定"}
{"t": 7.5, "click": "下一步"}
{"t": 8.0, "click": "中等"}
{"t": 8.5, "click": "开始"}
{"t": 300.0, "click": "返回"}
{"t": 306.0, "click": "车库"}
)";

struct Walk {
  std::vector<std::string> screens;  // in order, repeats folded
  std::vector<std::string> errors;
  nlohmann::json start, playerEnd, settings, results, lastCoins;
  int knockouts = 0;
  bool coinsAfterReturn = false;  // a coin counter line after the menu came back
};

Walk ReadReport(const std::string& report) {
  Walk w;
  testsupport::ForEachReportLine(report, [&w](const nlohmann::json& j, const std::string& event) {
    if (event == "error") w.errors.push_back(j["message"].get<std::string>());
    if (event == "start") w.start = j;
    if (event == "player_end") w.playerEnd = j;
    if (event == "knockout") ++w.knockouts;
    if (event != "screen") return;
    const std::string name = j["name"];
    if (name == "RaceSettings" || name == "DemoSettings") w.settings = j["texts"];
    if (name == "RaceCompleted" || name == "GameOver") w.results = j["texts"];
    if (name == "Coins" && !w.playerEnd.is_null()) {
      w.lastCoins = j["texts"];
      w.coinsAfterReturn = true;
    }
    if (name != "Coins" && (w.screens.empty() || w.screens.back() != name)) w.screens.push_back(name);
  });
  return w;
}

bool Has(const nlohmann::json& texts, const std::string& s) {
  for (const auto& t : texts) {
    if (t.get<std::string>().find(s) != std::string::npos) return true;
  }
  return false;
}

// Where `name` comes after `before` in the screens shown.
bool ShownAfter(const std::vector<std::string>& screens, const std::string& before, const std::string& name) {
  bool seen = false;
  for (const std::string& s : screens) {
    if (s == before) seen = true;
    if (seen && s == name) return true;
  }
  return false;
}

Walk RunWalk(const std::string& script, double timeLimit, int exitCode, const testsupport::TempDir& dir) {
  const testsupport::ScratchFile file, report;
  std::ofstream(file.path()) << script;
  const testsupport::ProgramRun r =
      testsupport::RunVarokett("--headless --time-limit " + std::to_string(timeLimit) + " --input " + file.path() +
                               " --report " + report.path() + " --data-dir " + dir.Path().string());
  EXPECT_EQ(r.exitCode, exitCode) << r.err;
  return ReadReport(report.Read());
}

void CheckReturn(const Walk& w, const testsupport::TempDir& dir, const std::string& boughtKey) {
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
  ASSERT_FALSE(w.playerEnd.is_null()) << "the event ended for the player";
  // 2000 on a fresh install, 1500 for the track, then the reward.
  const int coins = 500 + w.playerEnd["reward"].get<int>();
  EXPECT_EQ(w.playerEnd["coins"], coins);
  ASSERT_TRUE(w.coinsAfterReturn);
  EXPECT_TRUE(Has(w.lastCoins, std::to_string(coins))) << w.lastCoins << " after the count, the balance";
  EXPECT_EQ(w.screens.back(), "Cars") << "the menu works after the event";
  auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dir.Path()));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Coins"), coins);
  EXPECT_EQ(store->GetInt(boughtKey), 1);
}

TEST(EventWalk, ThirdTrackLapKnockoutTwoLapsHardAndBack) {
  const testsupport::TempDir dir;
  // The race goes on without the player, so the run ends at its limit.
  const Walk w = RunWalk(kRaceWalk, 160, 3, dir);
  for (const char* s : {"MainMenu", "Tracks", "Unlock", "RaceSettings", "Loading"}) {
    EXPECT_NE(std::find(w.screens.begin(), w.screens.end(), s), w.screens.end()) << s;
  }
  EXPECT_TRUE(Has(w.settings, "圈数淘汰赛") && Has(w.settings, "参赛人数: 7")) << w.settings;
  EXPECT_TRUE(std::find(w.settings.begin(), w.settings.end(), "2") != w.settings.end()) << "2 laps chosen";
  // The third track; a knockout's laps are its racers less one, whatever was chosen.
  EXPECT_EQ(w.start.value("track", ""), "丘陵长途 Highland Run");
  EXPECT_EQ(w.start.value("race_type", -1), 1);
  EXPECT_EQ(w.start.value("racers", 0), 8);
  EXPECT_EQ(w.start.value("laps", 0), 7);
  EXPECT_GE(w.knockouts, 1);
  EXPECT_TRUE(Has(w.results, "丘陵长途")) << w.results << " the results title names the chosen track";
  EXPECT_TRUE(ShownAfter(w.screens, "RaceCompleted", "MainMenu"));
  CheckReturn(w, dir, "Race_2");
}

TEST(EventWalk, SecondArenaDerbyAndBack) {
  const testsupport::TempDir dir;
  // The player's end is the derby's: the run ends with the script's last line. How long the
  // derby lasts shifts with everything the run did before it, so the walk leaves it room.
  const Walk w = RunWalk(kDerbyWalk, 320, 0, dir);
  for (const char* s : {"MainMenu", "Arenas", "Unlock", "DemoSettings", "Loading"}) {
    EXPECT_NE(std::find(w.screens.begin(), w.screens.end(), s), w.screens.end()) << s;
  }
  EXPECT_TRUE(Has(w.settings, "参赛人数: 5")) << w.settings;
  EXPECT_EQ(w.start.value("arena", -1), 1);
  EXPECT_EQ(w.start.value("racers", 0), 6);
  EXPECT_TRUE(Has(w.results, "八字赛道")) << w.results << " the results title names the chosen arena";
  EXPECT_TRUE(ShownAfter(w.screens, "GameOver", "MainMenu"));
  CheckReturn(w, dir, "Demo_1");
}

}  // namespace
