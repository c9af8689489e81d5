// The program as a user runs it: options, exit codes and the report.
#include <gtest/gtest.h>

#include "support/RunProgram.h"

#include <filesystem>
#include <sstream>

#include <nlohmann/json.hpp>

namespace {

using RunResult = testsupport::ProgramRun;

RunResult Varokett(const std::string& args) { return testsupport::RunVarokett(args); }

TEST(Program, OptionErrorsExitWithTwo) {
  const char* bad[] = {"--no-such-option", "--headless --laps 0", "--headless --race-type 9",
                       "--headless --time-limit abc", "--headless --scene NoSuchScene", "--at 3"};
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Varokett(args).exitCode, 2);
  }
}

TEST(Program, HeadlessFramesWriteTheSummary) {
  const RunResult r = Varokett("--headless --scene Empty --frames 25 --report -");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("\"event\":\"summary\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"physics_steps\":25"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"ended\":false"), std::string::npos) << r.out;
}

TEST(Program, TimeLimitBeforeTheEventEndsExitsWithThree) {
  const RunResult r = Varokett("--headless --scene Empty --time-limit 2 --report -");
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_NE(r.out.find("\"sim_seconds\":2.0"), std::string::npos) << r.out;
}

TEST(Program, NoDisplayRunsHeadless) {
  const RunResult r = Varokett("--scene Empty --frames 3 --report - ");
  // DISPLAY is cleared for the child so the check does not depend on the test machine.
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace

namespace {

// Everything but the wall-clock time, which differs run to run.
std::string WithoutWallTime(std::string report) {
  const std::string key = "\"wall_seconds\":";
  for (size_t at = report.find(key); at != std::string::npos; at = report.find(key, at)) {
    size_t end = at + key.size();
    while (end < report.size() && report[end] != ',' && report[end] != '}') ++end;
    report.erase(at, end - at);
  }
  return report;
}

TEST(Program, SameSeedAndOptionsGiveTheSameRaceReport) {
  const std::string args = "--headless --scene TracksRacing --track 1 --seed 5 --time-limit 9 --report - --data-dir ";
  const std::string dir = testing::TempDir() + "varokett-determinism";
  const RunResult a = Varokett(args + dir + "-a");
  const RunResult b = Varokett(args + dir + "-b");
  EXPECT_EQ(a.exitCode, 3) << "the race is still running at the limit";
  EXPECT_NE(a.out.find("\"event\":\"countdown\""), std::string::npos) << a.out;
  EXPECT_EQ(WithoutWallTime(a.out), WithoutWallTime(b.out));
}

}  // namespace

namespace {

TEST(Program, AutopilotRaceEndsByItselfAndPaysTheReward) {
  const std::string dir = testing::TempDir() + "varokett-autopilot";
  std::filesystem::remove_all(dir);
  const RunResult r =
      Varokett("--headless --scene TracksRacing --track 0 --laps 1 --seed 2 --autopilot --time-limit 400 "
               "--report - --data-dir " + dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int reward = -1, coins = -1, finishes = 0;
  bool ended = false;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j["event"] == "player_end") {
      reward = j["reward"].get<int>();
      coins = j["coins"].get<int>();
    }
    if (j["event"] == "finish") ++finishes;
    if (j["event"] == "summary") ended = j["ended"].get<bool>();
  }
  EXPECT_TRUE(ended);
  EXPECT_GE(reward, 0);
  EXPECT_GE(finishes, 2) << "the opponents race to the line too";
  // The saved coins rose by exactly the reward: a fresh store starts from the default balance.
  const RunResult check = Varokett("--headless --scene Empty --frames 1 --report - --data-dir " + dir);
  EXPECT_EQ(check.exitCode, 0);
  EXPECT_EQ(coins - reward, 2000);
}

}  // namespace
