// Whole derbies run headless by the computer drivers, on every arena at every difficulty:
// each ends by itself, and the report tells a consistent story.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "data/GameSettings.h"
#include "data/SaveKeys.h"
#include "engine/save/SavedSettings.h"
#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

// Runs the real program as a child process and judges it by its output and the store it leaves
// behind. The parameterised test turns a case into command-line options, gathers wrecks, standings
// and the summary from the JSON lines on standard output, then checks them against each other and
// against the saved coins. The narration test runs one derby without the headless and report
// options and looks for phrases in the plain text.
struct DerbyCase {
  int arena, difficulty;
  std::uint64_t seed;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case instead of
// the raw bytes.
void PrintTo(const DerbyCase& c, std::ostream* os) { *os << "arena " << c.arena << " difficulty " << c.difficulty; }

class Derbies : public ::testing::TestWithParam<DerbyCase> {};

TEST_P(Derbies, EndByThemselvesWithConsistentReports) {
  const DerbyCase c = GetParam();
  game::GameSettings::InitializeFromDefault();
  // The extra one is the player's own car, which the autopilot drives.
  const int cars = game::GameSettings::I()->difficulties.at(static_cast<size_t>(c.difficulty)).opponents + 1;
  const testsupport::TempDir data;  // each run its own: suites may run side by side
  const std::string dir = data.Path().string();
  const testsupport::ProgramRun run = testsupport::RunVarokett(
      "--headless --scene TracksDemolition --autopilot --time-limit 600 --report - --track " + std::to_string(c.arena) +
      " --difficulty " + std::to_string(c.difficulty) + " --seed " + std::to_string(c.seed) + " --data-dir " + dir);
  ASSERT_EQ(run.exitCode, 0) << "the derby ends by itself within 600 s\n" << run.out.substr(run.out.size() - 2000);
  std::map<std::string, int> wrecks;
  nlohmann::json lastStandings, playerEnd, summary;
  int playerEnds = 0;
  const std::vector<std::string> notReport =
      testsupport::ForEachReportLine(run.out, [&](const nlohmann::json& j, const std::string& event) {
        if (event == "wreck") ++wrecks[j["racer"].get<std::string>()];
        // Each standings line overwrites the one before, so the final order is what remains.
        // Player ends are also counted, since overwriting alone would hide a second one.
        if (event == "standings") lastStandings = j;
        if (event == "summary") summary = j;
        if (event == "player_end") {
          playerEnd = j;
          ++playerEnds;
        }
      });
  ASSERT_TRUE(notReport.empty()) << "not a report line: " << notReport.front();
  EXPECT_EQ(playerEnds, 1);
  EXPECT_TRUE(summary["ended"].get<bool>());
  EXPECT_LE(summary["sim_seconds"].get<double>(), 600.0);
  // Places 1..N, each once; every car but the winner wrecked exactly once, the winner never.
  std::set<int> places;
  std::string winner;
  for (const auto& r : lastStandings["racers"]) {
    // A repeated place fails here; a gap fails in the set comparison below. With 6 cars, places 1,
    // 2, 2, 4, 5, 6 fail both, as 3 is missing.
    EXPECT_TRUE(places.insert(r["place"].get<int>()).second) << r;
    EXPECT_EQ(r["laps"], 0);
    if (r["place"] == 1) winner = r["name"];
  }
  std::set<int> all;
  for (int p = 1; p <= cars; ++p) all.insert(p);
  EXPECT_EQ(places, all) << lastStandings;
  // A second pass, because the winner's name is known only once every racer has been seen.
  for (const auto& r : lastStandings["racers"]) {
    const std::string name = r["name"];
    // A name with no wreck line reads as 0 from the map, which is what the winner needs.
    EXPECT_EQ(wrecks[name], name == winner ? 0 : 1) << name;
  }
  // The saved coins rose by exactly the reward.
  auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dir));
  ASSERT_NE(store, nullptr);
  // The folder began empty, so the balance starts from the default. The -1 fallback makes an
  // unsaved balance fail rather than pass as the default.
  EXPECT_EQ(store->GetInt(game::SaveKeys::kCoins, -1), game::SaveKeys::kDefaultCoins + playerEnd["reward"].get<int>());
  EXPECT_EQ(playerEnd["coins"], store->GetInt(game::SaveKeys::kCoins, -1));
}

INSTANTIATE_TEST_SUITE_P(EveryArenaAndDifficulty, Derbies,
                         ::testing::Values(DerbyCase{0, 0, 11}, DerbyCase{0, 1, 12}, DerbyCase{0, 2, 13},
                                           DerbyCase{1, 0, 21}, DerbyCase{1, 1, 22}, DerbyCase{1, 2, 23}),
                         [](const auto& info) {
                           // Names must be unique within the suite, and the seed is not part of
                           // them: arena 1 at difficulty 2 gives Arena1Difficulty2, so a second
                           // seed for that pair would clash.
                           return "Arena" + std::to_string(info.param.arena) + "Difficulty" +
                                  std::to_string(info.param.difficulty);
                         });

// With no display the play command tells a derby in plain words.
TEST(DerbyNarration, TheTerminalTellsHitsWrecksAndTheResult) {
  const testsupport::TempDir data;
  const std::string dir = data.Path().string();
  const testsupport::ProgramRun run =
      testsupport::RunVarokett("--scene TracksDemolition --seed 11 --time-limit 600 --data-dir " + dir);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  // Only the presence of each phrase is checked, not the order.
  for (const char* words : {"Countdown: 启动!", "The derby is on", " damage from ", " is wrecked.",
                            "Your derby is over: place ", "wins the derby."}) {
    EXPECT_NE(run.out.find(words), std::string::npos) << words << "\n" << run.out.substr(0, 3000);
  }
}

}  // namespace
