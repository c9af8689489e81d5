// Every race type run headless by the computer drivers: the report must tell a consistent story.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "support/RunProgram.h"

namespace {

struct RaceTypeCase {
  int raceType;
  const char* name;
  bool knockouts;  // racers may be knocked out in this type
};

void PrintTo(const RaceTypeCase& c, std::ostream* os) { *os << c.name; }

class RaceTypes : public ::testing::TestWithParam<RaceTypeCase> {};

TEST_P(RaceTypes, ReportIsConsistent) {
  const RaceTypeCase c = GetParam();
  const std::string dir = testing::TempDir() + "varokett-racetype-" + std::to_string(c.raceType);
  const testsupport::ProgramRun run = testsupport::RunVarokett(
      "--headless --scene TracksRacing --track 0 --laps 1 --seed 4 --autopilot --time-limit 150 "
      "--race-type " +
      std::to_string(c.raceType) + " --report - --data-dir " + dir);
  const std::string& out = run.out;
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << out;
  std::map<std::string, int> lastLap;
  std::set<int> places;
  int knockouts = 0, playerEnds = 0;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    const std::string event = j["event"];
    if (event == "lap") {
      const std::string racer = j["racer"];
      EXPECT_GE(j["lap"].get<int>(), lastLap[racer]) << "laps never decrease: " << line;
      lastLap[racer] = j["lap"].get<int>();
    } else if (event == "finish") {
      EXPECT_TRUE(places.insert(j["place"].get<int>()).second) << "a place is used once: " << line;
    } else if (event == "knockout") {
      ++knockouts;
    } else if (event == "player_end") {
      ++playerEnds;
    } else if (event == "standings") {
      std::set<int> seen;
      for (const auto& r : j["racers"]) EXPECT_TRUE(seen.insert(r["place"].get<int>()).second) << line;
      for (int p = 1; p <= static_cast<int>(seen.size()); ++p) EXPECT_TRUE(seen.count(p)) << "places 1..N: " << line;
    }
  }
  if (!c.knockouts) {
    EXPECT_EQ(knockouts, 0) << out;
  }
  EXPECT_LE(playerEnds, 1);
  for (int p : places) EXPECT_GE(p, 1);
  if (c.raceType != 5) {
    EXPECT_EQ(playerEnds, 1) << "the player's race ends within the limit\n" << out;
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, RaceTypes,
                         ::testing::Values(RaceTypeCase{0, "Circuit", false}, RaceTypeCase{1, "LapKnockout", true},
                                           RaceTypeCase{2, "SpeedTrap", false}, RaceTypeCase{3, "Checkpoints", true},
                                           RaceTypeCase{4, "Elimination", true}, RaceTypeCase{5, "TimeTrial", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
