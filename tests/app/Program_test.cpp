// The program as a user runs it: options, exit codes and the report.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "engine/save/SavedSettings.h"
#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

using RunResult = testsupport::ProgramRun;

RunResult Varokett(const std::string& args) { return testsupport::RunVarokett(args); }

// What a mistaken command line prints, and that it runs nothing (exit code 2).
struct BadCommandLine {
  const char* args;
  const char* message;  // part of what the program says on standard error
};

TEST(Program, BadCommandLinesSayWhyAndExitWithTwo) {
  const BadCommandLine cases[] = {
      {"--no-such-option", "--no-such-option"},
      {"--headless --laps 0", "--laps"},
      {"--headless --race-type 9", "--race-type"},
      {"--headless --time-limit abc", "--time-limit"},
      {"--headless --scene NoSuchScene", "Unknown scene \"NoSuchScene\""},
      {"--at 3", "--at requires --screenshot"},
      // An empty value is not read as a default: not seed 0, not the player's real save folder.
      {"--headless --seed ''", "--seed: the value is empty"},
      {"--headless --data-dir ''", "--data-dir: the value is empty"},
      {"--headless --screenshot ''", "--screenshot: the value is empty"},
      {"--headless --time-limit ''", "--time-limit: the value is empty"},
      {"--headless --track ''", "--track: the value is empty"},
      // NaN passes every range check, and a run limited by it would never stop.
      {"--headless --time-limit nan", "--time-limit: nan is not a finite number"},
      {"--headless --screenshot a.png --at nan", "--at: nan is not a finite number"},
      {"--headless --screenshot a.png --at 10 --time-limit 5",
       "--at 10: after --time-limit 5: the run stops before that frame"},
      {"--headless --scene Empty --car 12", "--car: 12 is not a car in the catalogue (the cars are 0, 11, 5,"},
      {"--headless --scene Empty --report /no-such-folder/report.json",
       "Cannot write the report file /no-such-folder/report.json: No such file or directory"},
  };
  for (const BadCommandLine& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = Varokett(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "") << "nothing ran";
  }
}

TEST(Program, UnknownCarIsNeverSaved) {
  const testsupport::TempDir dir;
  const std::string dataDir = " --data-dir " + dir.Path().string();
  EXPECT_EQ(Varokett("--headless --scene Empty --frames 1 --car 3" + dataDir).exitCode, 3);
  EXPECT_EQ(Varokett("--headless --scene Empty --frames 1 --car 12" + dataDir).exitCode, 2);
  const auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dir.Path()));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("SelectedCarID", -1), 3) << "the known car stays selected";
}

// How a run that did start ends: its exit code and what it says about what did not happen.
struct RunEndCase {
  const char* args;
  int exitCode;
  const char* message;  // part of what it says on standard error
};

TEST(Program, RunsEndWithTheirEventOrSayWhatDidNotHappen) {
  const RunEndCase cases[] = {
      // Frames, like the time limit, stop the run before its event ended.
      {"--headless --scene TracksRacing --track 0 --frames 1", 3, ""},
      // A picture asked for after the run's last frame is not quietly dropped.
      {"--headless --scene Empty --frames 10 --screenshot /tmp/varokett-never.png --at 5", 1,
       "No screenshot was saved to /tmp/varokett-never.png: the run stopped at its frame limit at 0.20 s, before --at "
       "5 s"},
      // A full disk, or a folder that is not there, loses the output: said, and not a success.
      {"--headless --scene Empty --frames 5 --report /dev/full", 1,
       "Cannot write the report file /dev/full: No space left on device"},
      {"--headless --scene Empty --frames 5 --report - >/dev/full", 1,
       "Cannot write the report to standard output: No space left on device"},
      {"--headless --scene Empty --screenshot /dev/full --at 0", 1,
       "Could not write screenshot /dev/full: No space left on device"},
      {"--headless --scene Empty --screenshot /no-such-folder/shot.png --at 0", 1,
       "Could not write screenshot /no-such-folder/shot.png: No such file or directory"},
  };
  for (const RunEndCase& c : cases) {
    SCOPED_TRACE(c.args);
    const RunResult r = Varokett(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST(Program, HeadlessFramesWriteTheSummary) {
  const RunResult r = Varokett("--headless --scene Empty --frames 25 --report -");
  EXPECT_EQ(r.exitCode, 3) << "the frame limit came first: an empty scene has no event to end";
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
  EXPECT_EQ(r.exitCode, 3) << "a headless run, stopped by its frame limit";
  EXPECT_NE(r.out.find("\"frames\":3"), std::string::npos) << r.out;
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
  const testsupport::TempDir scratch;
  const std::string dir = (scratch / "store").string();
  const RunResult a = Varokett(args + dir + "-a");
  const RunResult b = Varokett(args + dir + "-b");
  EXPECT_EQ(a.exitCode, 3) << "the race is still running at the limit";
  EXPECT_NE(a.out.find("\"event\":\"countdown\""), std::string::npos) << a.out;
  EXPECT_EQ(WithoutWallTime(a.out), WithoutWallTime(b.out));
}

}  // namespace

namespace {

TEST(Program, AutopilotRaceEndsByItselfAndPaysTheReward) {
  const testsupport::TempDir scratch;
  const std::string dir = (scratch / "store").string();
  const RunResult r = Varokett(
      "--headless --scene TracksRacing --track 0 --laps 1 --seed 2 --autopilot --time-limit 400 "
      "--report - --data-dir " +
      dir);
  ASSERT_EQ(r.exitCode, 0) << r.out;
  int reward = -1, coins = -1, finishes = 0;
  bool ended = false;
  const std::vector<std::string> notReport =
      testsupport::ForEachReportLine(r.out, [&](const nlohmann::json& j, const std::string& event) {
        if (event == "player_end") {
          reward = j["reward"].get<int>();
          coins = j["coins"].get<int>();
        }
        if (event == "finish") ++finishes;
        if (event == "summary") ended = j["ended"].get<bool>();
      });
  ASSERT_TRUE(notReport.empty()) << "not a report line: " << notReport.front();
  EXPECT_TRUE(ended);
  EXPECT_GE(reward, 0);
  EXPECT_GE(finishes, 2) << "the opponents race to the line too";
  // The saved coins rose by exactly the reward: a fresh store starts from the default balance.
  const RunResult check = Varokett("--headless --scene Empty --frames 1 --report - --data-dir " + dir);
  EXPECT_EQ(check.exitCode, 3) << "the store opens again; an empty scene has no event to end";
  EXPECT_EQ(coins - reward, 2000);
}

}  // namespace

namespace {

// A race without a report file still ends when its event does, not at the time limit.
TEST(Program, HeadlessRaceEndsWithItsEventWithoutAReport) {
  const testsupport::TempDir dir;
  const RunResult r = Varokett(
      "--headless --scene TracksRacing --track 0 --laps 1 --seed 2 --autopilot "
      "--time-limit 400 --report '' --data-dir " +
      dir.Path().string());
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

std::string LastLine(const std::string& text) {
  std::istringstream lines(text);
  std::string last;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) last = line;
  }
  return last;
}

// Ctrl-C, a kill or a closed terminal during a race: the run stops at the end of its frame,
// still writes its summary, closes the store and leaves with 128 + the signal.
TEST(Program, StopSignalsEndTheRunWithItsSummary) {
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  struct Run {
    int signal;
    testsupport::TempDir dir;
    std::string report;
    std::unique_ptr<testsupport::BackgroundRun> program;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (int signal : signals) {
    auto run = std::make_unique<Run>();
    run->signal = signal;
    run->report = (run->dir / "report.jsonl").string();
    run->program = std::make_unique<testsupport::BackgroundRun>(
        "--headless --scene TracksRacing --track 0 --seed 1 --autopilot --time-limit 1000 --report " + run->report +
        " --data-dir " + run->dir.Path().string());
    runs.push_back(std::move(run));
  }
  for (auto& run : runs) {
    SCOPED_TRACE(strsignal(run->signal));
    // Signalled once the race is under way.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (testsupport::ReadFile(run->report).find("\"event\":\"start\"") == std::string::npos &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(run->program->Signal(run->signal));
    const testsupport::ProgramRun r = run->program->Wait();
    EXPECT_EQ(r.signal, 0) << "the signal did not kill the program outright";
    EXPECT_EQ(r.exitCode, 128 + run->signal);
    const std::string summary = LastLine(testsupport::ReadFile(run->report));
    EXPECT_NE(summary.find("\"event\":\"summary\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"ended\":false"), std::string::npos) << summary;
    // A closed store leaves no write-ahead log beside it.
    EXPECT_TRUE(std::filesystem::exists(run->dir / "settings.db"));
    EXPECT_FALSE(std::filesystem::exists(run->dir / "settings.db-wal"));
  }
}

}  // namespace
