// Every race type run headless by the computer drivers: the report must tell a consistent story.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

// Runs the program headless once for each race type and track in the tables below, then checks
// that its report does not contradict itself. The race type and track go into the command line,
// while the name only labels the test. The report comes back as the program's standard output and
// passes through one callback, which checks laps, places and traffic names line by line and
// gathers counts. What depends on the whole race, such as knockouts and the player's end, is
// checked after the last line, where the case's fields choose which expectations apply.
struct RaceTypeCase {
  int raceType;
  const char* name;
  bool knockouts;  // racers may be knocked out in this type
  int track = 0;   // 3: the town, with its traffic
};

void PrintTo(const RaceTypeCase& c, std::ostream* os) { *os << c.name; }

class RaceTypes : public ::testing::TestWithParam<RaceTypeCase> {};

TEST_P(RaceTypes, ReportIsConsistent) {
  const RaceTypeCase c = GetParam();
  const testsupport::TempDir scratch;
  const std::string dir = (scratch / ("racetype-" + std::to_string(c.raceType))).string();
  const testsupport::ProgramRun run = testsupport::RunVarokett(
      "--headless --scene TracksRacing --track " + std::to_string(c.track) +
      " --laps 1 --seed 4 --autopilot --time-limit 150 --race-type " + std::to_string(c.raceType) +
      " --report - --data-dir " + dir + "-" + std::to_string(c.track));
  const std::string& out = run.out;
  // Either the event ended (0) or the 150 s limit came first (3). With any other code the checks
  // below would be judging a broken run, so the test stops here.
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << out;
  std::map<std::string, int> lastLap;
  std::set<int> places;
  // Traffic starts at -1 so that a report without a traffic line differs from one that spawned 0
  // cars.
  int knockouts = 0, playerEnds = 0, traffic = -1, trafficHits = 0;
  const std::vector<std::string> notReport =
      testsupport::ForEachReportLine(out, [&](const nlohmann::json& j, const std::string& event) {
        if (event == "lap") {
          const std::string racer = j["racer"];
          // A racer's first lookup creates the entry as 0, so the first lap may be 0 or more, and
          // a repeated lap number passes.
          EXPECT_GE(j["lap"].get<int>(), lastLap[racer]) << "laps never decrease: " << j;
          lastLap[racer] = j["lap"].get<int>();
        } else if (event == "finish") {
          EXPECT_TRUE(places.insert(j["place"].get<int>()).second) << "a place is used once: " << j;
        } else if (event == "knockout") {
          ++knockouts;
        } else if (event == "traffic") {
          traffic = j["spawned"].get<int>();
        } else if (event == "hit") {
          const std::string other = j["other"];
          if (other.rfind("TrafficVehicle", 0) == 0) {
            ++trafficHits;
            // The prefix is 14 characters long, so "TrafficVehicle7" gives 7. With 30 cars spawned
            // the highest index accepted is 29. The traffic line must come before such a hit, as
            // no index from 0 up is below -1.
            EXPECT_LT(std::stoi(other.substr(14)), traffic) << "names one of the cars spawned: " << j;
          }
        } else if (event == "player_end") {
          ++playerEnds;
        } else if (event == "standings") {
          // Each standings line is checked by itself. Places 1, 2, 4 are distinct, but three of
          // them must be 1 to 3, so the missing 3 fails.
          std::set<int> seen;
          for (const auto& r : j["racers"]) EXPECT_TRUE(seen.insert(r["place"].get<int>()).second) << j;
          for (int p = 1; p <= static_cast<int>(seen.size()); ++p) EXPECT_TRUE(seen.count(p)) << "places 1..N: " << j;
        }
      });
  ASSERT_TRUE(notReport.empty()) << "not a report line: " << notReport.front();
  // Types that allow knockouts are not required to have one.
  if (!c.knockouts) {
    EXPECT_EQ(knockouts, 0) << out;
  }
  EXPECT_LE(playerEnds, 1);
  for (int p : places) EXPECT_GE(p, 1);
  // Race type 5 may still be running at the limit, so it needs no player_end line.
  if (c.raceType != 5) {
    EXPECT_EQ(playerEnds, 1) << "the player's race ends within the limit\n" << out;
  }
  EXPECT_EQ(traffic, c.track == 3 ? 30 : -1) << "the town's traffic is on its streets from the start";
  if (c.track == 3) {
    // Where the traffic crosses the circuit its lights hold it back while racers come.
    EXPECT_EQ(trafficHits, 0) << "racers never meet the traffic where it crosses the circuit\n" << out;
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, RaceTypes,
                         ::testing::Values(RaceTypeCase{0, "Circuit", false}, RaceTypeCase{1, "LapKnockout", true},
                                           RaceTypeCase{2, "SpeedTrap", false}, RaceTypeCase{3, "Checkpoints", true},
                                           RaceTypeCase{4, "Elimination", true}, RaceTypeCase{5, "TimeTrial", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The town: the same races through its traffic.
INSTANTIATE_TEST_SUITE_P(
    Town, RaceTypes,
    ::testing::Values(RaceTypeCase{0, "Circuit", false, 3}, RaceTypeCase{1, "LapKnockout", true, 3},
                      RaceTypeCase{2, "SpeedTrap", false, 3}, RaceTypeCase{3, "Checkpoints", true, 3},
                      RaceTypeCase{4, "Elimination", true, 3}, RaceTypeCase{5, "TimeTrial", false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
