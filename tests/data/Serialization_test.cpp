/*
 * Checks the saved game end to end: coin balance, purchases and rewards, unlock flags, sound and
 * music switches and the daily reward record, then key names, menu state and the calendar. Tests
 * act through Serialization's static calls and look at the same store directly, so both the
 * returned value and the saved row are checked. The current store and the calendar's date are
 * process-wide, so whoever changes them puts them back. Checks that need several processes, a
 * file-size limit or a kill run in forked children, which report by exit status because a gtest
 * failure inside a child would not reach the parent.
 */
#include "data/Serialization.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Log.h"
#include "data/Calendar.h"
#include "data/Cars.h"
#include "data/SaveKeys.h"
#include "data/UtilityData.h"
#include "support/RawConnection.h"
#include "support/TempStore.h"

namespace game {
namespace {

// Top of the range for both the balance and the daily ad count; the clamping and saturation cases
// are built around it.
constexpr int kMaxInt = std::numeric_limits<int>::max();

// gtest builds a new fixture object for each test, so each one starts with its own store and sees
// no coins or records from another.
class SerializationTest : public ::testing::Test {
 protected:
  // The pinned date explains the 20260314 in the expected records, and its day number is why
  // old-format records starting with 14 count as today's.
  void SetUp() override { Calendar::SetToday({2026, 3, 14}); }
  void TearDown() override { Calendar::UseDeviceClock(); }

  // The fallback is not a well-formed record, so a missing key cannot pass for a saved one in a
  // comparison.
  std::string Record() { return store_->GetString(SaveKeys::kFreeMoney, "<absent>"); }

  testsupport::TempStore store_;
};

// With no rows at all, the defaults apply: 2000 coins, sound and music on, everything asked about
// locked, and no reward used.
TEST_F(SerializationTest, FreshInstall) {
  EXPECT_EQ(Serialization::GetCoins(), 2000);
  EXPECT_TRUE(Serialization::GetSounds());
  EXPECT_TRUE(Serialization::GetMusic());
  EXPECT_TRUE(Serialization::ColorLocked(4));
  EXPECT_TRUE(Serialization::WheelLocked(0));
  EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
  EXPECT_FALSE(store_->HasKey(SaveKeys::kFreeMoney));  // reading writes nothing
}

TEST_F(SerializationTest, SetCoinsClampsToTheIntRange) {
  struct Case {
    std::int64_t coins;
    int stored;
  };
  // The argument is 64 bits wide, the saved value 32. Without a clamp, kMaxInt * 2 = 4294967294
  // would narrow to -2, and the player would lose everything.
  const Case cases[] = {{-5, 0},
                        {0, 0},
                        {150, 150},
                        {kMaxInt, kMaxInt},
                        {std::int64_t{kMaxInt} + 1, kMaxInt},
                        {std::int64_t{kMaxInt} * 2, kMaxInt},
                        {std::numeric_limits<std::int64_t>::min(), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.coins);
    ASSERT_TRUE(Serialization::SetCoins(c.coins));
    // The fallback of -1 lies outside the clamped range, so a balance that was never written fails
    // here instead of looking like 0.
    EXPECT_EQ(store_->GetInt("Coins", -1), c.stored);
    EXPECT_EQ(Serialization::GetCoins(), c.stored);
  }
}

// Several games sharing one data folder pay rewards and count coin videos at the same
// moment (as headless races started together do): every coin and every video counts.
TEST_F(SerializationTest, RewardsFromSeveralGamesAtOnceAreAllPaid) {
  // 4 games x 30 rewards x 7 coins = 840 coins and 120 videos. If two games read the same old
  // value and both wrote back, one reward would vanish and the totals would fall short.
  constexpr int kGames = 4;
  constexpr int kRewards = 30;
  constexpr int kReward = 7;
  const std::filesystem::path file = store_.File();
  store_.Close();  // a connection must not cross a fork
  // The pipe is a starting gate. Nothing is written to it; each child blocks in read until every
  // copy of the write end is closed, then gets end of file, so the children start together.
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  std::vector<pid_t> games;
  for (int g = 0; g < kGames; ++g) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      core::LogCapture quiet;
      // The fork copied the write end too. A child that kept its copy open would hold the gate
      // shut for itself and the others.
      close(start[1]);
      // Each child opens a connection of its own before waiting at the gate, so the time spent
      // opening does not spread out the writes that should collide.
      auto store = engine::SavedSettings::Open(file);
      // _exit skips the exit handlers and static destructors inherited from the test process. Each
      // step has its own code, so the status printed by the parent tells which one failed.
      if (!store) _exit(10);
      engine::SavedSettings::SetCurrent(store.get());
      char go = 0;
      if (read(start[0], &go, 1) != 0) _exit(11);  // returns once the parent closes its end
      for (int i = 0; i < kRewards; ++i) {
        // AddCoins returns an optional, so the test is for a failed save, not for a balance of
        // zero.
        if (!Serialization::AddCoins(kReward)) _exit(12);
        if (!Serialization::UsedAdMoneyToday()) _exit(13);
      }
      _exit(0);
    }
    games.push_back(child);
  }
  close(start[0]);
  // Opens the gate: once the parent's write end is closed, only children that have not yet closed
  // their copies still hold it.
  close(start[1]);
  for (pid_t game : games) {
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so it is retried. All
    // children must be finished before the store is read again.
    while (waitpid(game, &status, 0) < 0 && errno == EINTR) {
    }
    // EXPECT rather than ASSERT, so that one failed child does not stop the loop from waiting for
    // the rest.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "game exit status " << status;
  }
  store_.Reopen();
  // No balance was saved beforehand, so the first reward builds on the default: 2000 + 840 = 2840.
  EXPECT_EQ(Serialization::GetCoins(), 2000 + kGames * kRewards * kReward);
  // The children inherit the pinned date through the fork, so all 120 videos land in one day's
  // record: 20260314_0_120.
  EXPECT_EQ(Record(), "20260314_0_" + std::to_string(kGames * kRewards));
}

TEST_F(SerializationTest, AddCoinsClampsTheSumAndSpends) {
  struct Case {
    int saved;
    std::int64_t amount;
    int balance;
  };
  // Spending is a negative amount, and a debt stops at 0. The last case cannot be handled by
  // adding first and clamping afterwards: 5 plus the largest 64-bit value already overflows the
  // sum.
  const Case cases[] = {{1000, 150, 1150},
                        {1000, -400, 600},
                        {100, -400, 0},
                        {kMaxInt - 5, 10, kMaxInt},
                        {0, std::numeric_limits<std::int64_t>::min(), 0},
                        {5, std::numeric_limits<std::int64_t>::max(), kMaxInt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    ASSERT_TRUE(store_->SetInt("Coins", c.saved));
    // The result is the new balance after clamping, not the amount paid: 100 - 400 gives 0.
    EXPECT_EQ(Serialization::AddCoins(c.amount), c.balance);
    EXPECT_EQ(store_->GetInt("Coins", -1), c.balance);
  }
  ASSERT_TRUE(store_->DeleteKey("Coins"));
  EXPECT_EQ(Serialization::AddCoins(5), 2005) << "a fresh install starts from 2000";
}

// A balance edited or damaged from outside: one warning naming "Coins", and the player
// keeps the nearest sound balance (or the default where there is none); a reward then
// builds on it.
TEST_F(SerializationTest, UnsoundSavedBalanceIsWarnedAndTheNearestSoundOneKept) {
  struct Case {
    const char* name;
    const char* row;  // type, ival, fval, sval
    int balance;
    const char* problem;
  };
  // Each row is pasted into the SQL as is. A leading 1 marks an int row and 2 a float row.
  // Fractions are cut off, not rounded (150.7 gives 150), numbers out of range go to the nearer
  // end, and values with no number in them give the default.
  const Case cases[] = {
      {"text", "1, 'lots', NULL, NULL", 2000, "holds the text \"lots\", not an int; reading it as the default 2000"},
      {"fraction", "1, 150.7, NULL, NULL", 150, "holds 150.7, not a whole number; reading it as 150"},
      {"blob", "1, x'00', NULL, NULL", 2000, "holds a blob of 1 byte, not an int; reading it as the default 2000"},
      {"no value", "1, NULL, NULL, NULL", 2000, "holds no value, not an int; reading it as the default 2000"},
      {"64-bit largest", "1, 9223372036854775807, NULL, NULL", kMaxInt,
       "holds 9223372036854775807, outside 0 … 2147483647; reading it as 2147483647"},
      {"64-bit smallest", "1, -9223372036854775808, NULL, NULL", 0,
       "holds -9223372036854775808, outside 0 … 2147483647; reading it as 0"},
      {"negative", "1, -5, NULL, NULL", 0, "holds -5, outside 0 … 2147483647; reading it as 0"},
      {"float row", "2, NULL, 321.9, NULL", 321, "holds the float 321.9, not an int; reading it as 321"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the balance the previous case left, so the raw insert below is the only \"Coins\"
    // row.
    ASSERT_TRUE(store_->DeleteAll());
    store_.Close();
    {
      // The row goes in behind the store's back, since SetInt could not write a text or a blob.
      // The inner scope ends this connection before the store is reopened.
      testsupport::RawConnection raw(store_.File());
      ASSERT_EQ(raw.Exec(std::string("INSERT INTO settings VALUES('Coins', ") + c.row + ")"), SQLITE_OK);
    }
    store_.Reopen();
    // Capturing starts after the reopen, so only lines caused by the calls below are counted.
    core::LogCapture log;
    EXPECT_EQ(Serialization::GetCoins(), c.balance);
    // Added in 64 bits because the balance may already be kMaxInt, where an int sum would overflow
    // in the test itself.
    EXPECT_EQ(Serialization::AddCoins(100), std::min<std::int64_t>(std::int64_t{c.balance} + 100, kMaxInt));
    EXPECT_EQ(Serialization::GetCoins(), std::min<std::int64_t>(std::int64_t{c.balance} + 100, kMaxInt));
    // The first read and the reward both meet the damaged row, yet one warning is expected in
    // total. After the reward the row holds a sound balance again.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].message, "Saved settings: \"Coins\" in \"" + store_.File().string() + "\" " + c.problem);
  }
}

// The store cannot take a change (another program holds its lock, or there is no room):
// the accessor says so, the error is logged, and what was saved stays.
TEST(SerializationStoreTrouble, LockedStoreKeepsTheSavedBalanceAndRecord) {
  // A short wait keeps the three blocked writes below quick, and the same 50 ms shows up in the
  // expected message.
  testsupport::TempStore store({.busyTimeoutMs = 50});
  Calendar::SetToday({2026, 3, 14});
  ASSERT_TRUE(Serialization::SetCoins(900));
  ASSERT_TRUE(Serialization::UsedAdMoneyToday());
  testsupport::RawConnection other(store.File());
  // BEGIN IMMEDIATE takes SQLite's write lock at once without changing anything. Others can still
  // read, which is why the balance and the ad count can be checked while it is held.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE"), SQLITE_OK);

  core::LogCapture log;
  EXPECT_EQ(Serialization::AddCoins(150), std::nullopt);
  EXPECT_FALSE(Serialization::UsedAdMoneyToday());
  EXPECT_FALSE(Serialization::UsedFreeMoneyToday());
  // One line for each refused write: one for the coins, two for the daily record.
  EXPECT_EQ(log.Lines().size(), 3u);
  const std::string locked = store.File().string() + "\": it is locked by another program (waited 50 ms)";
  EXPECT_TRUE(log.Contains(core::LogLevel::Error, "Saved settings: \"Coins\" was not saved to \"" + locked));
  EXPECT_EQ(log.Count("Saved settings: \"FreeMoney\" was not saved to \"" + locked), 2);
  EXPECT_EQ(Serialization::GetCoins(), 900);
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 1);

  // Ending the other transaction frees the lock, and the same open store must then save again
  // without a reopen: 900 + 150 = 1050.
  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  EXPECT_EQ(Serialization::AddCoins(150), 1050);
  // There is no fixture here to restore the clock, so the test does it.
  Calendar::UseDeviceClock();
}

// Runs `body` in a forked child on a store of its own in `file` that starts at `coins`, so
// that the child may cripple its process (a file-size limit, a kill) and the test's stays
// whole. The child exits 10 or 11 when that store cannot be set up, else with what `body`
// returns; the parent gets the child's wait status, none when there is no child to wait for.
std::optional<int> StoreInChild(const std::filesystem::path& file, int coins,
                                const std::function<int(core::LogCapture&)>& body) {
  // The body's result becomes the exit status, of which the parent sees only the low 8 bits.
  // Bodies therefore return small codes, from 12 up for failures, since 10 and 11 are taken by the
  // setup.
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    core::LogCapture log;
    auto store = engine::SavedSettings::Open(file);
    if (!store) _exit(10);
    engine::SavedSettings::SetCurrent(store.get());
    if (!Serialization::SetCoins(coins)) _exit(11);
    _exit(body(log));
  }
  int status = 0;
  // An interrupted wait is repeated; any other error means there is no status to hand back.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return status;
}

TEST(SerializationStoreTrouble, FullDiskKeepsTheSavedBalanceAndRecord) {
  testsupport::TempDir dir;
  const auto file = engine::SavedSettings::FileIn(dir.Path());
  const std::optional<int> status = StoreInChild(file, 900, [](core::LogCapture& log) {
    // Puts an ad count of 1 in the store while writes still work, so there is a record whose
    // survival can be checked later.
    if (!Serialization::UsedAdMoneyToday()) return 12;
    // A file-size limit below every file fails each write the way a full disk does.
    signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error; the signal's default action
    // would end the child instead. The present limit is kept so it can be put back.
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return 13;
    // Only the soft limit drops to 1 byte. The hard limit stays, because an unprivileged process
    // that lowered it could not raise it again below.
    const rlimit tight{1, limit.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &tight) != 0) return 14;
    // Dropped so that the two lines expected next can come only from the two failed writes, coins
    // first.
    log.Clear();
    if (Serialization::AddCoins(150) || Serialization::UsedAdMoneyToday()) return 15;
    if (log.Lines().size() != 2 || log.Lines()[0].level != core::LogLevel::Error ||
        log.Lines()[0].message.find("\"Coins\" was not saved to") == std::string::npos ||
        log.Lines()[1].message.find("\"FreeMoney\" was not saved to") == std::string::npos)
      return 16;
    // Both values are read while writes still fail: a failed save must leave the old ones
    // readable, not half replaced.
    if (Serialization::GetCoins() != 900 || Serialization::UsedAmountAdMoneyToday() != 1) return 17;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 18;
    if (Serialization::AddCoins(150) != 1050) return 19;  // room again: the game saves on
    return 0;
  });
  // Checks in turn that there was a child, that it ended by itself and, on the next line, that it
  // returned 0. Any other code names the step that failed.
  ASSERT_TRUE(status && WIFEXITED(*status)) << "wait status " << status.value_or(-1);
  ASSERT_EQ(WEXITSTATUS(*status), 0) << "see the numbered checks in the child";
  // Opened anew in the parent, so the balance comes from the file and not from anything the child
  // held in memory.
  auto store = engine::SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Coins"), 1050);
}

// A purchase is one store update with what it unlocks: a short balance or an unlock that
// is not saved leaves the balance as it was and nothing unlocked.
TEST_F(SerializationTest, PurchaseIsSavedWithItsUnlockOrNotAtAll) {
  struct Case {
    const char* what;
    int coins;
    bool unlockSaved;
    std::optional<int> result;
    int coinsAfter;
    bool unlocked;
  };
  // The result is the balance left after paying: 5000 - 3500 = 1500. With exactly 3500 it is an
  // optional holding 0, which is a success and must not be confused with the empty one for a
  // refused purchase.
  const Case cases[] = {
      {"enough coins", 5000, true, 1500, 1500, true},
      {"exactly enough", 3500, true, 0, 0, true},
      {"one coin short", 3499, true, std::nullopt, 3499, false},
      {"the unlock is not saved", 5000, false, std::nullopt, 5000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(store_->DeleteAll());
    ASSERT_TRUE(Serialization::SetCoins(c.coins));
    bool asked = false;
    // The unlock is written in every case where this runs, even the one that then reports failure.
    // That case shows that returning false takes back a write already made, along with the price.
    const std::optional<int> result = Serialization::Buy(3500, [&] {
      asked = true;
      return store_->SetInt(SaveKeys::CarLocked(5), 1) && c.unlockSaved;
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(Serialization::GetCoins(), c.coinsAfter);
    EXPECT_EQ(store_->HasKey(SaveKeys::CarLocked(5)), c.unlocked);
    // The callback must not run when the balance is short: 3499 against 3500 is refused before
    // anything is unlocked.
    EXPECT_EQ(asked, c.coins >= 3500) << "a purchase the coins cannot cover unlocks nothing";
  }
  // A reward is saved with its record the same way.
  EXPECT_EQ(Serialization::Reward(1500, [] { return Serialization::UsedFreeMoneyToday(); }), 6500);
  // The last purchase was undone and left 5000 coins, so the reward of 1500 makes 6500, and the
  // claim sets the flag in the same update.
  EXPECT_EQ(Record(), "20260314_1_0");
  // A reward whose record cannot be saved is not paid, so the balance stays at 6500 rather than
  // reaching 8000.
  EXPECT_EQ(Serialization::Reward(1500, [] { return false; }), std::nullopt);
  EXPECT_EQ(Serialization::GetCoins(), 6500);
}

// Killed between a purchase's price and its unlock, or a reward and its record: the store
// keeps neither, and is sound.
TEST(SerializationStoreTrouble, KillInTheMiddleOfAPurchaseOrARewardLeavesNeither) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    std::optional<int> (*change)();
  };
  // The kill comes inside the callback, after its write but before the update is complete. SIGKILL
  // cannot be caught, so no cleanup runs in the child, and the file must be sound from what is on
  // disk alone.
  const Case cases[] = {
      {"purchase",
       [] {
         return Serialization::Buy(3500, [] {
           Cars::CarUnlock(5);
           raise(SIGKILL);
           return true;
         });
       }},
      {"reward",
       [] {
         return Serialization::Reward(1500, [] {
           Serialization::UsedFreeMoneyToday();
           raise(SIGKILL);
           return true;
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    const auto file = engine::SavedSettings::FileIn(dir.Path());
    // The 12 is returned only if the change came back alive, which the status check below then
    // reports.
    const std::optional<int> status = StoreInChild(file, 5000, [&c](core::LogCapture&) {
      c.change();
      return 12;
    });
    // Without this check the test could pass for the wrong reason: a child that changed nothing
    // would also leave 5000 coins and no keys.
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL) << "the child failed before the kill";
    auto store = testsupport::OpenCheckedStore(file);
    ASSERT_TRUE(store);
    // The untouched balance fits both cases: a half-done purchase would show 1500, a half-done
    // reward 6500.
    EXPECT_EQ(store->GetInt(SaveKeys::kCoins), 5000);
    EXPECT_FALSE(store->HasKey(SaveKeys::CarLocked(5)));
    EXPECT_FALSE(store->HasKey(SaveKeys::kFreeMoney));
  }
}

// Despite the key names, a saved 1 means unlocked; a missing key or a 0 means locked. Unlocking
// one index must leave the others alone, including 1 beside 12, whose key begins with the same
// characters.
TEST_F(SerializationTest, ColourAndWheelUnlocks) {
  ASSERT_TRUE(Serialization::ColorUnlock(4));
  EXPECT_FALSE(Serialization::ColorLocked(4));
  EXPECT_TRUE(Serialization::ColorLocked(3));
  EXPECT_EQ(store_->GetInt("ColorLocked4", -1), 1);

  ASSERT_TRUE(Serialization::WheelUnlock(12));
  EXPECT_FALSE(Serialization::WheelLocked(12));
  EXPECT_TRUE(Serialization::WheelLocked(1));
  EXPECT_EQ(store_->GetInt("WheelLocked12", -1), 1);

  ASSERT_TRUE(store_->SetInt("ColorLocked5", 0));
  EXPECT_TRUE(Serialization::ColorLocked(5));
}

// Only an exact 1 turns them on. Other nonzero numbers such as 2 or -1 count as off, so this is
// not a plain truth test.
TEST_F(SerializationTest, SoundAndMusicAreOnOnlyForOne) {
  struct Case {
    int saved;
    bool on;
  };
  const Case cases[] = {{1, true}, {0, false}, {2, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    ASSERT_TRUE(store_->SetInt("Sound", c.saved));
    ASSERT_TRUE(store_->SetInt("Music", c.saved));
    EXPECT_EQ(Serialization::GetSounds(), c.on);
    EXPECT_EQ(Serialization::GetMusic(), c.on);
  }
  ASSERT_TRUE(store_->SetInt("music", 0));  // the audio component's own key is another key
  ASSERT_TRUE(store_->SetInt("Music", 1));
  EXPECT_TRUE(Serialization::GetMusic());
}

// This reward has a key of its own holding a bare 1 with no date, apart from the daily record.
TEST_F(SerializationTest, ShareRewardIsSaved) {
  ASSERT_TRUE(Serialization::UsedFreeMoneyShare());
  EXPECT_EQ(store_->GetInt("FreeMoneyShare"), 1);
}

// The worked example: on the 14th, then on the 15th.
TEST_F(SerializationTest, DailyRecordThroughTwoDays) {
  // The record is date_free_ads: 20260314_1_1 means the free coins were claimed and one ad video
  // was counted on 14 March 2026. Each of the two writers changes its own field and keeps the
  // other while the day is the same.
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
  ASSERT_TRUE(Serialization::UsedAdMoneyToday());
  EXPECT_EQ(Record(), "20260314_0_1");
  ASSERT_TRUE(Serialization::UsedFreeMoneyToday());
  EXPECT_EQ(Record(), "20260314_1_1");
  EXPECT_TRUE(Serialization::DidUseFreeMoneyToday());
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 1);

  // Reading on a new day treats the old record as unused. The first write then starts over, giving
  // 0_1 and not 1_2.
  Calendar::SetToday({2026, 3, 15});
  EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
  ASSERT_TRUE(Serialization::UsedAdMoneyToday());
  EXPECT_EQ(Record(), "20260315_0_1");
}

TEST_F(SerializationTest, DailyRecordAcrossAMonth) {
  // A record of the older format (the day of the month only) still reads.
  ASSERT_TRUE(store_->SetString("FreeMoney", "14_1_3"));
  // The old form holds just a day number, and 14 matches because the pinned date is the 14th.
  EXPECT_TRUE(Serialization::DidUseFreeMoneyToday());
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 3);
  ASSERT_TRUE(Serialization::UsedAdMoneyToday());
  EXPECT_EQ(Record(), "20260314_1_4") << "written back with the whole date";

  Calendar::SetToday({2026, 4, 2});
  EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
  ASSERT_TRUE(Serialization::UsedAdMoneyToday());
  EXPECT_EQ(Record(), "20260402_0_1");

  // The whole date is compared: the 2nd of a later month is another day.
  Calendar::SetToday({2026, 5, 2});
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
  Calendar::SetToday({2027, 4, 2});
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0) << "and so is the same date a year on";
  // Claiming the free coins on a new day starts the ad count again.
  Calendar::SetToday({2026, 5, 3});
  ASSERT_TRUE(Serialization::UsedFreeMoneyToday());
  EXPECT_EQ(Record(), "20260503_1_0");
  // Year end rolls over like any other day.
  ASSERT_TRUE(store_->SetString("FreeMoney", "20261231_1_2"));
  Calendar::SetToday({2026, 12, 31});
  EXPECT_TRUE(Serialization::DidUseFreeMoneyToday());
  Calendar::SetToday({2027, 1, 1});
  EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
  ASSERT_TRUE(Serialization::UsedFreeMoneyToday());
  EXPECT_EQ(Record(), "20270101_1_0");
}

// One more video on a full count must neither wrap to a negative number nor fail: the save
// succeeds, the count stays at 2147483647 and only the date is rewritten.
TEST_F(SerializationTest, AdCountSaturatesInsteadOfWrapping) {
  ASSERT_TRUE(store_->SetString("FreeMoney", "14_0_2147483647"));
  ASSERT_TRUE(Serialization::UsedAdMoneyToday());
  EXPECT_EQ(Record(), "20260314_0_2147483647");
  EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), kMaxInt);
}

// A saved record that is not D_F_A (damaged or edited) reads as never written, with a
// warning, and the next claim replaces it with a good one.
TEST_F(SerializationTest, MalformedDailyRecordReadsAsAbsent) {
  // The list covers wrong field counts, empty fields, numbers too big for an int, signs, spaces
  // and other notations. It also has values that are numbers but not allowed: a flag of 2, day 32,
  // month 13 (20261301), month and day 00 (10000000) and a nine-digit date.
  const char* cases[] = {
      "",         "1_2",          "a_b_c",        "1_2_3_4",         "14_1_3_",
      "_14_1_3",  "14__3",        "14_1",         "99999999999_1_3", "14_1_99999999999",
      "-1_0_0",   "14_-1_0",      "14_0_-3",      "14_2_0",          "32_1_3",
      " 14_1_3",  "14_1_3 ",      "+14_1_3",      "14.0_1_3",        "0x0E_1_3",
      "14_1_3\n", "20261301_1_3", "20260132_1_3", "10000000_1_3",    "100000000_1_3",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    ASSERT_TRUE(store_->SetString("FreeMoney", text));
    const std::string warning =
        std::string("Saved \"FreeMoney\" value \"") + text + "\" is not a daily reward record; treating it as absent";
    core::LogCapture log;
    EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
    EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 0);
    // Each of the two reads warns, unlike the unsound coin balance above, which is reported once.
    EXPECT_EQ(log.Count(warning), 2);
    EXPECT_TRUE(log.Contains(core::LogLevel::Warning, warning));

    ASSERT_TRUE(Serialization::UsedAdMoneyToday());
    // Nothing is salvaged from the damaged text: even 14_1_3 with a stray space restarts at flag 0
    // and count 1.
    EXPECT_EQ(Record(), "20260314_0_1");
    log.Clear();
    EXPECT_EQ(Serialization::UsedAmountAdMoneyToday(), 1);
    EXPECT_TRUE(log.Lines().empty());

    // Damaged again, because the write above repaired it and the free-coins claim has to cope with
    // a bad record as well.
    ASSERT_TRUE(store_->SetString("FreeMoney", text));
    ASSERT_TRUE(Serialization::UsedFreeMoneyToday());
    EXPECT_EQ(Record(), "20260314_1_0");
  }
}

TEST_F(SerializationTest, DailyRecordOfAnotherTypeReadsAsAbsent) {
  // An int row of 14 is not taken for the old day-only form; a record has to be text.
  ASSERT_TRUE(store_->SetInt("FreeMoney", 14));
  core::LogCapture log;
  EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
  EXPECT_EQ(log.Lines().size(), 1u);
  ASSERT_TRUE(Serialization::UsedFreeMoneyToday());
  EXPECT_EQ(Record(), "20260314_1_0");
}

TEST(DailyRewardRecord, ParsesEveryWellFormedRecord) {
  struct Case {
    const char* text;
    DailyRewardRecord record;
    const char* written;
  };
  // Besides the upper edge of each field, this shows that leading zeros are accepted but not kept:
  // 014_01_003 is written back as 14_1_3. 0_0_0 is valid and names day 0, which matches no real
  // date.
  const Case cases[] = {
      {"0_0_0", {0, 0, 0}, "0_0_0"},
      {"14_1_3", {14, 1, 3}, "14_1_3"},
      {"31_0_2147483647", {31, 0, kMaxInt}, "31_0_2147483647"},
      {"014_01_003", {14, 1, 3}, "14_1_3"},
      {"20261224_1_2", {20261224, 1, 2}, "20261224_1_2"},
      {"99991231_0_0", {99991231, 0, 0}, "99991231_0_0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = DailyRewardRecord::Parse(c.text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(*parsed, c.record);
    EXPECT_EQ(parsed->ToString(), c.written);
  }
}

TEST(Serialization, WithNoStoreReadsGiveDefaultsAndWritesFailLoudly) {
  // The current store is a shared pointer-like setting, so it is remembered here and put back at
  // the end for whatever runs next.
  engine::SavedSettings* previous = engine::SavedSettings::Current();
  engine::SavedSettings::SetCurrent(nullptr);
  core::LogCapture log;
  EXPECT_EQ(Serialization::GetCoins(), 2000);
  EXPECT_TRUE(Serialization::GetSounds());
  EXPECT_FALSE(Serialization::DidUseFreeMoneyToday());
  // Writes report false and log an error, while the reads above quietly fall back to defaults.
  EXPECT_FALSE(Serialization::SetCoins(10));
  EXPECT_FALSE(Serialization::UsedFreeMoneyToday());
  EXPECT_TRUE(log.Contains(core::LogLevel::Error, "Saved settings: no store is open; \"Coins\" was not saved"));
  EXPECT_TRUE(log.Contains(core::LogLevel::Error, "Saved settings: no store is open; \"FreeMoney\" was not saved"));
  engine::SavedSettings::SetCurrent(previous);
}

TEST(SaveKeys, NamesAndDefaults) {
  struct Case {
    std::string key;
    const char* expected;
  };
  // These strings are what existing saves are stored under, so changing one makes the saved value
  // unreachable. The patterns are not uniform: nitro is Car_Nitro7 while its neighbours are
  // Car_7_..., and \"Music\" and \"music\" are two separate keys.
  const Case keys[] = {
      {std::string(SaveKeys::kCoins), "Coins"},
      {std::string(SaveKeys::kFreeMoney), "FreeMoney"},
      {std::string(SaveKeys::kFreeMoneyShare), "FreeMoneyShare"},
      {SaveKeys::ColorLocked(3), "ColorLocked3"},
      {SaveKeys::WheelLocked(10), "WheelLocked10"},
      {std::string(SaveKeys::kSound), "Sound"},
      {std::string(SaveKeys::kMusic), "Music"},
      {std::string(SaveKeys::kGraphics), "Graphics"},
      {std::string(SaveKeys::kSteering), "Steering"},
      {SaveKeys::TrackBought("Race", 3), "Race_3"},
      {SaveKeys::TrackBought("Demo", 2), "Demo_2"},
      {std::string(SaveKeys::kPlayerName), "PlayerName"},
      {SaveKeys::CarLocked(7), "CarLocked7"},
      {std::string(SaveKeys::kSelectedCarID), "SelectedCarID"},
      {SaveKeys::CarBodyColor(7), "Car_7_BodyColor"},
      {SaveKeys::CarWindowColor(7), "Car_7_WindowColor"},
      {SaveKeys::CarDecalColor(7), "Car_7_DecalColor"},
      {SaveKeys::CarSkidColor(7), "Car_7_SkidColor"},
      {SaveKeys::CarWheels(7), "Car_7_Wheels"},
      {SaveKeys::CarUpgradeLevel(7), "Car_7_UpgradeLevel"},
      {SaveKeys::CarUpgradeLevelBought(7, 2), "Car_7_UpgradeLevel2"},
      {SaveKeys::CarNitro(7), "Car_Nitro7"},
      {std::string(SaveKeys::kPlayerDigits), "Player_Digits"},
      {std::string(SaveKeys::kPlayerRank), "PlayerRank"},
      {std::string(SaveKeys::kLang), "lang"},
      {std::string(SaveKeys::kMusicToggle), "music"},
      {std::string(SaveKeys::kPrivacy), "Privacy"},
  };
  for (const Case& c : keys) EXPECT_EQ(c.key, c.expected);

  // A default is what a player with no saved row gets, so altering one also changes the game for
  // existing players who never set that value.
  EXPECT_EQ(SaveKeys::kDefaultCoins, 2000);
  EXPECT_EQ(SaveKeys::kDefaultFreeMoney, "0_0_0");
  EXPECT_EQ(SaveKeys::kDefaultSound, 1);
  EXPECT_EQ(SaveKeys::kDefaultMusic, 1);
  EXPECT_EQ(SaveKeys::kDefaultGraphics, 1);
  EXPECT_EQ(SaveKeys::kDefaultSteering, 0);
  EXPECT_EQ(SaveKeys::kDefaultSelectedCarID, 0);
  EXPECT_EQ(SaveKeys::kDefaultPlayerNameRace, "");
  EXPECT_EQ(SaveKeys::kDefaultPlayerNameDemolition, "你");
  EXPECT_EQ(SaveKeys::kDefaultPlayerNameScreen, "玩家");
  EXPECT_EQ(SaveKeys::kDefaultPlayerDigits, "100");
  EXPECT_EQ(SaveKeys::kDefaultPlayerRank, 0.0f);
  EXPECT_EQ(SaveKeys::kLangChinese, "zh");
  EXPECT_EQ(SaveKeys::kLangEnglish, "en");
  EXPECT_EQ(SaveKeys::kDefaultMusicToggle, 1);
  EXPECT_EQ(SaveKeys::kPrivacyAccepted, "Agreement");
  EXPECT_EQ(SaveKeys::kGuideShown, "1");
}

TEST(UtilityData, StartsWithTheMenuDefaults) {
  // Some fields are first moved off their defaults so that Reset has something to undo. Laps goes
  // back to 1, not 0.
  UtilityData::raceTrack = 4;
  UtilityData::laps = 7;
  UtilityData::raceTrackName = "Harbour";
  UtilityData::Reset();
  EXPECT_EQ(UtilityData::raceTrack, 0);
  EXPECT_EQ(UtilityData::demoTrack, 0);
  EXPECT_EQ(UtilityData::difficulty, 0);
  EXPECT_EQ(UtilityData::laps, 1);
  EXPECT_EQ(UtilityData::raceType, 0);
  EXPECT_EQ(UtilityData::raceTrackName, "");
  EXPECT_EQ(UtilityData::demoTrackName, "");
}

TEST(Calendar, DeviceClockGivesARealDate) {
  Calendar::UseDeviceClock();
  const Date today = Calendar::Today();
  // The real date is unknown to the test, so only ranges are checked. The lower bound on the year
  // catches an unset date or a year counted from 1900.
  EXPECT_GE(today.year, 2024);
  EXPECT_GE(today.month, 1);
  EXPECT_LE(today.month, 12);
  EXPECT_GE(today.day, 1);
  EXPECT_LE(today.day, 31);
  // A pinned date overrides the device clock until UseDeviceClock is called, and the last check
  // shows that the override is really gone.
  Calendar::SetToday({2030, 2, 28});
  EXPECT_EQ(Calendar::DayOfMonth(), 28);
  Calendar::UseDeviceClock();
  EXPECT_EQ(Calendar::DayOfMonth(), today.day);
}

}  // namespace
}  // namespace game
