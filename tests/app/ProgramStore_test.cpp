// The saved store when the program is killed, the disk fills or another program locks it,
// through a first session in the menus: the daily gift, two videos, a car, an upgrade level
// and a colour. Whatever happens the store passes SQLite's integrity check and its balance
// is exactly the starting coins plus the rewards its daily record counts, less the prices of
// what it holds: no purchase or reward is saved without its other half.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/save/SavedSettings.h"
#include "replay/ReplayFile.h"
#include "support/MenuWalkScript.h"
#include "support/RawConnection.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

namespace K = game::SaveKeys;
using Clock = std::chrono::steady_clock;

// What the store says, checked against itself; false when it was never made.
bool CheckStore(const std::filesystem::path& dataDir) {
  const std::filesystem::path file = engine::SavedSettings::FileIn(dataDir);
  if (!std::filesystem::exists(file)) return false;
  auto store = testsupport::OpenCheckedStore(file);
  EXPECT_TRUE(store);
  if (!store) return true;
  const auto record = game::DailyRewardRecord::Parse(store->GetString(K::kFreeMoney, K::kDefaultFreeMoney));
  EXPECT_TRUE(record) << store->GetString(K::kFreeMoney);
  if (!record) return true;
  const int expected = K::kDefaultCoins + 1500 * record->freeTaken + 1500 * record->adCount -
                       3500 * store->GetInt(K::CarLocked(5)) - 1500 * store->GetInt(K::CarUpgradeLevelBought(5, 1)) -
                       300 * store->GetInt(K::ColorLocked(3));
  EXPECT_EQ(store->GetInt(K::kCoins, K::kDefaultCoins), expected)
      << "gift " << record->freeTaken << ", videos " << record->adCount << ", van " << store->GetInt(K::CarLocked(5))
      << ", level " << store->GetInt(K::CarUpgradeLevelBought(5, 1)) << ", colour " << store->GetInt(K::ColorLocked(3));
  return true;
}

// Killed at moments drawn from a fixed seed across the walk; the next start uses the store.
TEST(ProgramStore, KilledAnywhereInTheMenusTheStoreHoldsWholePurchasesAndRewardsOnly) {
  const testsupport::ScratchFile script;
  std::ofstream(script.path()) << testsupport::kFirstSessionWalk;
  const std::string args = "--headless --time-limit 26 --input " + script.path() + " --data-dir ";

  // The whole walk once, to spread the kills over its length on this machine.
  Clock::duration whole{};
  {
    const testsupport::TempDir dir;
    const Clock::time_point start = Clock::now();
    const testsupport::ProgramRun r = testsupport::RunVarokett(args + dir.Path().string());
    whole = Clock::now() - start;
    ASSERT_EQ(r.exitCode, 3) << r.err;
    ASSERT_TRUE(CheckStore(dir.Path()));
  }

  std::mt19937 random(25);
  std::uniform_real_distribution<double> share(0.05, 1.0);
  for (int i = 0; i < 8; ++i) {
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(whole * share(random));
    SCOPED_TRACE("killed after " + std::to_string(at.count()) + " ms");
    const testsupport::TempDir dir;
    testsupport::BackgroundRun run(args + dir.Path().string());
    std::this_thread::sleep_for(at);
    run.Signal(SIGKILL);
    run.Wait();
    CheckStore(dir.Path());
    // The next start takes the store as it was left.
    const testsupport::ProgramRun again =
        testsupport::RunVarokett("--headless --scene Empty --frames 2 --data-dir " + dir.Path().string());
    EXPECT_EQ(again.exitCode, 3) << again.err;
    EXPECT_EQ(again.err.find("corrupt"), std::string::npos) << again.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "settings.db.corrupt-1"));
  }
}

// Killed at moments around the end of a race, where the reward is paid and the event's
// replay kept: the balance has the whole reward or none of it, and every replay kept reads.
TEST(ProgramStore, KilledAsARaceEndsTheRewardIsPaidWhollyOrNotAtAll) {
  const std::string args =
      "--headless --scene TracksRacing --track 0 --laps 1 --seed 2 --autopilot --time-limit 400 --report - "
      "--data-dir ";
  int reward = 0;
  {
    const testsupport::TempDir dir;
    const testsupport::ProgramRun r = testsupport::RunVarokett(args + dir.Path().string());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const size_t end = r.out.find("\"event\":\"player_end\"");
    ASSERT_NE(end, std::string::npos) << r.out;
    reward = std::stoi(r.out.substr(r.out.find("\"reward\":", end) + 9));
    ASSERT_GT(reward, 0) << "the autopilot's place pays something";
  }

  // The same seed runs the same race: the second place finishes a moment before the player,
  // whose finish is reported as the reward is paid; the replay is kept after that.
  struct Moment {
    const char* after;  // the report line's start after which the kill comes
    int ms;
  };
  const Moment moments[] = {{"\"event\":\"finish\",\"place\":2", 0},
                            {"\"event\":\"finish\",\"place\":2", 20},
                            {"\"event\":\"player_end\"", 0},
                            {"\"event\":\"player_end\"", 40},
                            {"\"event\":\"player_end\"", 150}};
  for (const Moment& m : moments) {
    SCOPED_TRACE("killed " + std::to_string(m.ms) + " ms after " + m.after);
    const testsupport::TempDir dir;
    testsupport::BackgroundRun run(args + dir.Path().string());
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(120);
    while (run.output().find(m.after) == std::string::npos && !run.Ended() && Clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    EXPECT_FALSE(run.Ended()) << "the run ended before it could be killed: " << run.errors();
    std::this_thread::sleep_for(std::chrono::milliseconds(m.ms));
    run.Signal(SIGKILL);
    run.Wait();

    const std::filesystem::path file = engine::SavedSettings::FileIn(dir.Path());
    ASSERT_TRUE(std::filesystem::exists(file));
    auto store = testsupport::OpenCheckedStore(file);
    ASSERT_TRUE(store);
    const int coins = store->GetInt(K::kCoins, K::kDefaultCoins);
    EXPECT_TRUE(coins == K::kDefaultCoins || coins == K::kDefaultCoins + reward) << coins;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "replays", ec)) {
      if (entry.path().extension() != ".vkreplay") continue;  // a copy cut off before its rename
      const game::ReplayReadResult read = game::ReadReplayFile(entry.path());
      EXPECT_TRUE(read.record) << entry.path() << ": " << read.error;
    }
  }
}

// The program with a file-size limit, which fails writes past it the way a full disk does.
testsupport::ProgramRun RunWithRoomFor(const std::string& args, rlim_t bytes) {
  const testsupport::ScratchFile out, err;
  const std::string command = testsupport::VarokettCommand(args) + " >" + out.path() + " 2>" + err.path();
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  testsupport::ProgramRun r;
  int status = 0;
  if (child > 0 && waitpid(child, &status, 0) == child) testsupport::ReadStatus(status, r);
  r.out = out.Read();
  r.err = err.Read();
  return r;
}

// The disk fills at a different purchase for each room left: the purchase then fails in
// words and nothing of it is saved, and what was bought before stays.
TEST(ProgramStore, DiskFullDuringAPurchaseSavesItWhollyOrNotAtAll) {
  const testsupport::ScratchFile script;
  std::ofstream(script.path()) << testsupport::kFirstSessionWalk;
  for (const rlim_t kb : {40, 56, 72}) {
    SCOPED_TRACE(std::to_string(kb) + " KB of room");
    const testsupport::TempDir dir;
    const testsupport::ProgramRun r = RunWithRoomFor(
        "--headless --time-limit 26 --input " + script.path() + " --data-dir " + dir.Path().string(), kb * 1024);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_NE(r.err.find("was not saved to"), std::string::npos) << "the disk filled during the walk: " << r.err;
    EXPECT_TRUE(CheckStore(dir.Path()));
  }
}

// Another program holds the store's lock past the wait: the game says so and runs on without
// saves, and the store (with the other program's change) is kept as it is.
TEST(ProgramStore, LockedStoreIsSaidAndLeftAsItIs) {
  const testsupport::TempDir dir;
  ASSERT_EQ(testsupport::RunVarokett("--headless --scene Empty --frames 2 --data-dir " + dir.Path().string()).exitCode,
            3);
  const std::filesystem::path file = engine::SavedSettings::FileIn(dir.Path());
  {
    testsupport::RawConnection other(file);
    ASSERT_EQ(other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
                         "INSERT INTO settings(key, type, ival) VALUES ('Coins', 1, 777);"),
              SQLITE_OK);
    const testsupport::ProgramRun r =
        testsupport::RunVarokett("--headless --scene Empty --frames 2 --data-dir " + dir.Path().string());
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("it is locked by another program"), std::string::npos) << r.err;
    ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "settings.db.corrupt-1"));
  auto store = engine::SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt(K::kCoins), 777);
}

}  // namespace
