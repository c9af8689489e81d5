// An 8-car race on every track, run headless by the computer drivers: the cars bump into
// each other and the report says so, blow by blow; nobody is wrecked in a race.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

class RaceHits : public ::testing::TestWithParam<int> {};

TEST_P(RaceHits, AreReportedForTheRacersAndNeverWreckThem) {
  const int track = GetParam();
  const testsupport::TempDir scratch;
  const std::string dir = (scratch / "store").string();
  const testsupport::ProgramRun run = testsupport::RunVarokett(
      "--headless --scene TracksRacing --difficulty 2 --laps 1 --seed 3 --autopilot --time-limit 200 --report - "
      "--track " +
      std::to_string(track) + " --data-dir " + dir);
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 3) << run.err;
  std::set<std::string> racers;
  std::vector<nlohmann::json> hits;
  int wrecks = 0;
  const std::vector<std::string> notReport =
      testsupport::ForEachReportLine(run.out, [&](const nlohmann::json& j, const std::string& event) {
        if (event == "standings") {
          for (const auto& r : j["racers"]) racers.insert(r["name"].get<std::string>());
        } else if (event == "hit") {
          hits.push_back(j);
        } else if (event == "wreck") {
          ++wrecks;
        }
      });
  ASSERT_TRUE(notReport.empty()) << "not a report line: " << notReport.front();
  ASSERT_EQ(racers.size(), 8u) << run.out;
  ASSERT_FALSE(hits.empty()) << "eight cars on one track touch at least once";
  for (const auto& h : hits) {
    EXPECT_TRUE(racers.count(h["racer"].get<std::string>())) << h;
    EXPECT_FALSE(h["other"].get<std::string>().empty()) << h;
    EXPECT_NE(h["racer"], h["other"]) << h;
    EXPECT_GE(h["damage"].get<double>(), 0.0) << h;  // written to 4 decimals: a graze reads 0
    EXPECT_GE(h["health"].get<double>(), 0.0) << h;
    EXPECT_LE(h["health"].get<double>(), 100.0) << h;
  }
  EXPECT_EQ(wrecks, 0) << "racers are invincible";
}

INSTANTIATE_TEST_SUITE_P(EveryTrack, RaceHits, ::testing::Values(0, 1, 2));

}  // namespace
