/*
 * Exercises a key-value settings store kept in an SQLite file: typed values and defaults, updates,
 * the choice of folder, damaged files, locks held by other programs, and writes cut short by a
 * kill or lack of room. Tests write through the store, then look at the same file from a second
 * side: a reopened store, or a raw SQLite connection that plays another program. Captured log
 * lines are compared too, so some message wording is fixed here. The durability tests fork a child
 * that writes and ends, and the parent judges the file it left.
 */
#include "engine/save/SavedSettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "core/Log.h"
#include "support/RawConnection.h"
#include "support/TempStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SavedSettings;
using engine::SaveStatus;
using testsupport::RawConnection;
using testsupport::TempDir;
using testsupport::TempStore;

using Value = std::variant<std::int32_t, float, std::string>;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole content. The folder has to exist already, since a stream does not create it,
// and the data is flushed when the stream closes on return.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// ---------------------------------------------------------------------------------------
// Values, defaults and removal

struct ValueCase {
  const char* name;
  std::string key;
  Value value;
};

// The keys must stay distinct, because the round-trip test compares the number of rows with the
// number of cases. The values sit at the edges of their types, and one key and value carry SQL
// that would do harm if pasted into a statement.
std::vector<ValueCase> ValueCases() {
  // The length is given because a plain C string would end at the NUL and leave just "a".
  std::string withNul("a\0b", 3);
  return {
      {"int zero", "Coins", std::int32_t{0}},
      {"int negative", "n", std::int32_t{-1}},
      {"int min", "min", std::numeric_limits<std::int32_t>::min()},
      {"int max", "max", std::numeric_limits<std::int32_t>::max()},
      {"float", "PlayerRank", 2.75f},
      {"float tiny", "denormal", std::numeric_limits<float>::denorm_min()},
      {"float largest", "big", std::numeric_limits<float>::max()},
      {"float infinity", "inf", -std::numeric_limits<float>::infinity()},
      {"float nan", "nan", std::numeric_limits<float>::quiet_NaN()},
      {"string empty", "Privacy", std::string()},
      {"string chinese", "PlayerName", std::string("玩家")},
      {"string with nul", "nul", withNul},
      {"string sql", "'; DROP TABLE settings; --", std::string("x'); DELETE FROM settings; --")},
      {"string long", "long", std::string(200000, 'z')},
      {"empty key", "", std::int32_t{5}},
  };
}

void Set(SavedSettings& store, const std::string& key, const Value& value) {
  // Picks the setter from the type the variant holds. The branches are chosen at compile time with
  // if constexpr, since SetInt given a string would not compile.
  bool ok = std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int32_t>)
          return store.SetInt(key, v);
        else if constexpr (std::is_same_v<T, float>)
          return store.SetFloat(key, v);
        else
          return store.SetString(key, v);
      },
      value);
  // A failed ASSERT leaves this helper only; the calling test goes on with its next case.
  ASSERT_TRUE(ok) << key;
}

// The defaults passed to the getters, 77 and "default", do not occur among the stored values, so a
// read that fell back to the default cannot pass for a stored one.
void ExpectStored(SavedSettings& store, const std::string& key, const Value& value) {
  SCOPED_TRACE(key);
  EXPECT_TRUE(store.HasKey(key));
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    EXPECT_EQ(store.GetInt(key, 77), *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    const float read = store.GetFloat(key, 77.0f);
    // NaN is not equal to itself, so it needs its own check.
    if (std::isnan(*f))
      EXPECT_TRUE(std::isnan(read));
    else
      EXPECT_EQ(read, *f);
  } else {
    EXPECT_EQ(store.GetString(key, "default"), std::get<std::string>(value));
  }
}

TEST(SavedSettings, ValuesRoundTripAndSurviveReopening) {
  TempStore store;
  const auto cases = ValueCases();
  // The writes are finished before the first read, so a write that disturbs another key's row is
  // noticed.
  for (const ValueCase& c : cases) Set(*store, c.key, c.value);
  for (const ValueCase& c : cases) ExpectStored(*store, c.key, c.value);
  // The second round of reads uses a new connection, so the values must come from the file and not
  // from memory.
  store.Close();
  store.Reopen();
  for (const ValueCase& c : cases) ExpectStored(*store, c.key, c.value);
  RawConnection raw(store.File());
  // One row for each case: the SQL in the key and value removed nothing, and the empty key has a
  // row of its own.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM settings"), std::to_string(cases.size()));
}

TEST(SavedSettings, AbsentKeysReadAsTheDefault) {
  TempStore store;
  EXPECT_FALSE(store->HasKey("Coins"));
  EXPECT_EQ(store->GetInt("Coins", 2000), 2000);
  EXPECT_EQ(store->GetInt("Coins"), 0);
  EXPECT_EQ(store->GetFloat("PlayerRank", 1.5f), 1.5f);
  EXPECT_EQ(store->GetString("Player_Digits", "100"), "100");
  EXPECT_EQ(store->GetString("Player_Digits"), "");
  // A missing key is an ordinary answer, so the status stays Ok after these reads.
  EXPECT_EQ(store->LastStatus(), SaveStatus::Ok);
}

// A stored type read as another gives the reader's default, except that an int reader
// takes the nearest int of a float.
TEST(SavedSettings, ReadingAnotherTypeGivesTheDefaultOrTheNearestInt) {
  TempStore store;
  ASSERT_TRUE(store->SetInt("i", 3));
  ASSERT_TRUE(store->SetFloat("f", 3.5f));
  ASSERT_TRUE(store->SetString("s", "3"));
  EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store->GetString("i", "d"), "d");
  // 3.5 reads as 3: the fraction is cut off towards zero, not rounded. In the table further down
  // 99.9 gives 99 and -2.5 gives -2.
  EXPECT_EQ(store->GetInt("f", -1), 3);
  EXPECT_EQ(store->GetString("f", "d"), "d");
  // Text is not parsed, so even the string "3" gives an int reader its default.
  EXPECT_EQ(store->GetInt("s", -1), -1);
  EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);

  // Writing another type replaces the value and its type.
  ASSERT_TRUE(store->SetString("i", "now text"));
  EXPECT_EQ(store->GetInt("i", -1), -1);
  EXPECT_EQ(store->GetString("i"), "now text");
}

TEST(SavedSettings, DeleteOneAndDeleteAll) {
  TempStore store;
  ASSERT_TRUE(store->SetInt("a", 1));
  ASSERT_TRUE(store->SetFloat("b", 2.0f));
  ASSERT_TRUE(store->SetString("c", "3"));

  ASSERT_TRUE(store->DeleteKey("a"));
  EXPECT_FALSE(store->HasKey("a"));
  EXPECT_EQ(store->GetInt("a", 9), 9);
  EXPECT_TRUE(store->HasKey("b"));
  // Removing an absent key counts as success, since the key is gone either way.
  EXPECT_TRUE(store->DeleteKey("never there"));

  ASSERT_TRUE(store->DeleteAll());
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_FALSE(store->HasKey("c"));
  ASSERT_TRUE(store->SetInt("a", 4));  // still usable
  // Reopening shows that the removals, and the write made after them, reached the file.
  store.Close();
  store.Reopen();
  EXPECT_EQ(store->GetInt("a"), 4);
  EXPECT_FALSE(store->HasKey("c"));
}

// The file is a plain table another tool can read and edit.
TEST(SavedSettings, FileIsAPlainTable) {
  TempStore store;
  ASSERT_TRUE(store->SetInt("Coins", 150));
  ASSERT_TRUE(store->SetFloat("PlayerRank", 0.5f));
  ASSERT_TRUE(store->SetString("lang", "zh"));
  RawConnection raw(store.File());
  // Joining with NULL makes the whole SQL result NULL, so ifnull puts 'N' in place of the empty
  // columns. "1,150,N,N" reads as type 1 for an int, with the float and string columns unused;
  // floats have type 2 and strings type 3.
  EXPECT_EQ(raw.Text("SELECT type || ',' || ival || ',' || ifnull(fval, 'N') || ',' || ifnull(sval, 'N') "
                     "FROM settings WHERE key = 'Coins'"),
            "1,150,N,N");
  EXPECT_EQ(raw.Text("SELECT type || ',' || fval FROM settings WHERE key = 'PlayerRank'"), "2,0.5");
  EXPECT_EQ(raw.Text("SELECT type || ',' || sval FROM settings WHERE key = 'lang'"), "3,zh");
  // The layout version lives in user_version. A file carrying another number, such as 7, is set
  // aside on opening, as a later test shows.
  EXPECT_EQ(raw.Text("PRAGMA user_version"), "1");
  // Write-ahead logging is a property of the file, so a foreign connection sees it as well. It is
  // what lets reads go on while another connection writes.
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");
}

// A row edited or damaged from outside: the reader gets the nearest sound value where a
// number has one, else its default, and one warning naming the key however often it reads.
TEST(SavedSettings, UnsoundRowIsWarnedOnceAndReadAsTheNearestSoundValue) {
  enum Reader { Int, Balance, Float, String };  // Balance: an int that is never negative
  struct Case {
    const char* name;
    Reader reader;
    // Pasted as it stands into an INSERT after the key, so it has to be four valid SQL values.
    const char* row;  // type, ival, fval, sval
    // Must hold the type the reader returns; std::get throws if it holds another.
    Value expected;
    const char* warning;  // after the key and file; empty when the row is sound
  };
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // Out-of-range numbers go to the nearest limit, while text, blobs and missing values give the
  // default. SQLite turns 9e999 into infinity and stores NaN as NULL, hence the NaN case with an
  // empty float column. The range is checked before the fraction is cut: -0.5 would become 0, yet
  // it is reported as outside 0 … 2147483647. A text of 50 characters is quoted in part and ends
  // in an ellipsis.
  const Case cases[] = {
      {"int", Int, "1, 150, NULL, NULL", 150, ""},
      {"int given as text of a number", Int, "1, '150', NULL, NULL", 150, ""},
      {"fraction", Int, "1, 150.7, NULL, NULL", 150, "holds 150.7, not a whole number; reading it as 150"},
      {"negative fraction", Int, "1, -2.5, NULL, NULL", -2, "holds -2.5, not a whole number; reading it as -2"},
      {"64-bit largest", Int, "1, 9223372036854775807, NULL, NULL", kMax,
       "holds 9223372036854775807, beyond the 32-bit range; reading it as 2147483647"},
      {"64-bit smallest", Int, "1, -9223372036854775808, NULL, NULL", kMin,
       "holds -9223372036854775808, beyond the 32-bit range; reading it as -2147483648"},
      {"just beyond 32 bits", Int, "1, 2147483648, NULL, NULL", kMax,
       "holds 2147483648, beyond the 32-bit range; reading it as 2147483647"},
      {"huge real", Int, "1, -1e300, NULL, NULL", kMin,
       "holds -1e+300, beyond the 32-bit range; reading it as -2147483648"},
      {"float row", Int, "2, NULL, 99.9, NULL", 99, "holds the float 99.9, not an int; reading it as 99"},
      {"infinite float row", Int, "2, NULL, 9e999, NULL", kMax,
       "holds the float inf, not an int; reading it as 2147483647"},
      {"NaN float row", Int, "2, NULL, NULL, NULL", 7, "holds the float NaN, not an int; reading it as the default 7"},
      {"text", Int, "1, 'abc', NULL, NULL", 7, "holds the text \"abc\", not an int; reading it as the default 7"},
      {"blob", Int, "1, x'0102', NULL, NULL", 7, "holds a blob of 2 bytes, not an int; reading it as the default 7"},
      {"no value", Int, "1, NULL, NULL, NULL", 7, "holds no value, not an int; reading it as the default 7"},
      {"string row", Int, "3, NULL, NULL, '150'", 7, "holds the text \"150\", not an int; reading it as the default 7"},
      {"unknown type", Int, "9, 1, NULL, NULL", 7,
       "holds a row of the unknown type 9, not an int; reading it as the default 7"},
      {"below the reader's range", Balance, "1, -5, NULL, NULL", 0,
       "holds -5, outside 0 … 2147483647; reading it as 0"},
      {"fraction below the reader's range", Balance, "1, -0.5, NULL, NULL", 0,
       "holds -0.5, outside 0 … 2147483647; reading it as 0"},
      {"float row below the reader's range", Balance, "2, NULL, -3.5, NULL", 0,
       "holds the float -3.5, not an int; reading it as 0"},
      {"float", Float, "2, NULL, 0.5, NULL", 0.5f, ""},
      {"float beyond its range", Float, "2, NULL, -1e300, NULL", -std::numeric_limits<float>::max(),
       "holds -1e+300, beyond the float range; reading it as -3.4028235e+38"},
      {"float text", Float, "2, NULL, 'fast', NULL", 7.0f,
       "holds the text \"fast\", not a float; reading it as the default 7"},
      {"int row as float", Float, "1, 3, NULL, NULL", 7.0f,
       "holds the int 3, not a float; reading it as the default 7"},
      {"string", String, "3, NULL, NULL, 'zh'", std::string("zh"), ""},
      {"string blob", String, "3, NULL, NULL, x'00ff'", std::string("d"),
       "holds a blob of 2 bytes, not a string; reading it as the default \"d\""},
      {"int row of no value as string", String, "1, NULL, NULL, NULL", std::string("d"),
       "holds no value, not a string; reading it as the default \"d\""},
      {"text with a line break", Int, "1, 'a' || char(10) || 'b', NULL, NULL", 7,
       "holds the text \"a\\nb\", not an int; reading it as the default 7"},
      {"long text", Int, "1, replace(hex(zeroblob(25)), '0', 'x'), NULL, NULL", 7,
       "holds the text \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"…, not an int; reading it as the default 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new store for each case, so that a warning already given for "k" cannot silence the next
    // one.
    TempStore store;
    {
      // The row goes in through a foreign connection, because the store's own setters could not
      // write such rows. The scope closes that connection before the reads.
      RawConnection raw(store.File());
      ASSERT_EQ(raw.Exec(std::string("INSERT INTO settings VALUES('k', ") + c.row + ")"), SQLITE_OK);
    }
    core::LogCapture log;
    // Three reads against one expected warning show that it is not repeated.
    for (int read = 0; read < 3; ++read) {
      switch (c.reader) {
        case Int: EXPECT_EQ(store->GetInt("k", 7), std::get<std::int32_t>(c.expected)); break;
        // The extra argument is the range the caller accepts; here it turns a stored -5 into 0.
        case Balance: EXPECT_EQ(store->GetInt("k", 7, {0, kMax}), std::get<std::int32_t>(c.expected)); break;
        case Float: EXPECT_EQ(store->GetFloat("k", 7.0f), std::get<float>(c.expected)); break;
        case String: EXPECT_EQ(store->GetString("k", "d"), std::get<std::string>(c.expected)); break;
      }
      // An unsound row is warned about but is not a failed read, so the status stays Ok.
      EXPECT_EQ(store->LastStatus(), SaveStatus::Ok);
    }
    // An empty warning marks a sound row, for which even three reads must log nothing.
    if (*c.warning == '\0') {
      EXPECT_TRUE(log.Lines().empty());
      continue;
    }
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Warning);
    EXPECT_EQ(log.Lines()[0].message, "Saved settings: \"k\" in \"" + store.File().string() + "\" " + c.warning);
  }
}

// ---------------------------------------------------------------------------------------
// Updates: a read and a write no other program can come between

TEST(SavedSettings, UpdateBuildsOnTheSavedValueAndReturnsTheNewOne) {
  // The default counts just for the first update of a key: 2000 + 10 = 2010, then 2010 + 10 =
  // 2020. For the text, "a" gives "ab", and the second update adds to that, not to "a" again.
  TempStore store;
  const auto addTen = [](std::int32_t v) { return v + 10; };
  EXPECT_EQ(store->UpdateInt("Coins", 2000, addTen), 2010);  // an absent key starts from the default
  EXPECT_EQ(store->UpdateInt("Coins", 2000, addTen), 2020);
  EXPECT_EQ(store->UpdateString("Trail", "a", [](const std::string& s) { return s + "b"; }), "ab");
  EXPECT_EQ(store->UpdateString("Trail", "a", [](const std::string& s) { return s + "c"; }), "abc");
  store.Close();
  store.Reopen();
  EXPECT_EQ(store->GetInt("Coins"), 2020);
  EXPECT_EQ(store->GetString("Trail"), "abc");
}

// Several programs paying into one store at the same moment: every payment counts. Each
// thread has its own connection, as each program would.
TEST(SavedSettings, UpdatesFromSeveralConnectionsAtOnceLoseNothing) {
  TempStore store;
  constexpr int kWriters = 4;
  constexpr int kUpdates = 40;
  std::atomic<int> failures{0};
  std::atomic<int> ready{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&] {
      auto mine = SavedSettings::Open(store.File());
      // Counted even when opening failed; otherwise the other threads would wait for this one
      // without end.
      ++ready;
      while (ready < kWriters) std::this_thread::yield();  // start together
      for (int i = 0; i < kUpdates; ++i) {
        // A thread without a store counts each of its updates as failed instead of using a null
        // pointer.
        if (!mine || !mine->UpdateInt("Coins", 0, [](std::int32_t v) { return v + 1; })) ++failures;
        if (!mine || !mine->UpdateString("Trail", "", [](const std::string& s) { return s + "x"; })) ++failures;
      }
    });
  }
  // The threads hold references to the locals above, so they have to end before the totals are
  // read and before the test returns.
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(failures, 0);
  // 4 writers × 40 updates make 160. Two connections reading the same old value would lose one
  // payment, and the total would fall short; the text's length shows the same for strings.
  EXPECT_EQ(store->GetInt("Coins"), kWriters * kUpdates);
  EXPECT_EQ(store->GetString("Trail").size(), static_cast<std::size_t>(kWriters * kUpdates));
}

// Another program holds the write lock for a moment: the update waits for it, then
// builds on that program's value instead of failing or writing over it.
TEST(SavedSettings, UpdateWaitsForALockHeldBrieflyAndBuildsOnTheValueWrittenUnderIt) {
  // The timeout is far longer than the 200 ms lock, so a slow machine does not turn the wait into
  // a failure.
  TempStore store({.busyTimeoutMs = 30000});
  ASSERT_TRUE(store->SetInt("Coins", 500));
  RawConnection other(store.File());
  // BEGIN IMMEDIATE takes the write lock at once, and the new 600 stays invisible to others until
  // the commit.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; UPDATE settings SET ival = 600 WHERE key = 'Coins';"), SQLITE_OK);
  // From here until the join, the other connection is used by this thread alone.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  });

  core::LogCapture log;
  // 600 + 50 = 650. Reading before the lock was obtained would have started from 500 and given
  // 550, wiping out the other program's change.
  EXPECT_EQ(store->UpdateInt("Coins", 2000, [](std::int32_t v) { return v + 50; }), 650);
  release.join();
  // Waiting for a lock is normal and must not be logged.
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(other.Text("SELECT ival FROM settings WHERE key = 'Coins'"), "650");
}

// Another program holds the write lock past the busy timeout: the update says it failed,
// changes nothing, and the next one after the lock is gone builds on that program's value.
TEST(SavedSettings, UpdateWhileAnotherProgramHoldsTheLockFailsClearly) {
  // A short timeout, because here the lock is held until the test itself releases it.
  TempStore store({.busyTimeoutMs = 100});
  ASSERT_TRUE(store->SetInt("Coins", 500));
  RawConnection other(store.File());
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; UPDATE settings SET ival = 600 WHERE key = 'Coins';"), SQLITE_OK);

  core::LogCapture log;
  // Records whether the update function ran, which must not happen unless the store holds the
  // lock.
  bool called = false;
  const auto add = [&](std::int32_t v) {
    called = true;
    return v + 50;
  };
  EXPECT_EQ(store->UpdateInt("Coins", 2000, add), std::nullopt);
  EXPECT_EQ(store->LastStatus(), SaveStatus::Busy);
  EXPECT_FALSE(called) << "nothing is read until the lock is held";
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].message, "Saved settings: \"Coins\" was not saved to \"" + store.File().string() +
                                        "\": it is locked by another program (waited 100 ms)");
  // The 600 is not committed yet, so a reader still gets the last committed value.
  EXPECT_EQ(store->GetInt("Coins"), 500);

  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  // The same function now starts from the committed 600, not from the 500 last read here.
  EXPECT_EQ(store->UpdateInt("Coins", 2000, add), 650);
  EXPECT_EQ(other.Text("SELECT ival FROM settings WHERE key = 'Coins'"), "650");
}

TEST(SavedSettings, UpdateFromInsideAnUpdateIsRefused) {
  TempStore store;
  core::LogCapture log;
  std::optional<std::int32_t> inner;
  EXPECT_EQ(store->UpdateInt("a", 0,
                             [&](std::int32_t v) {
                               // The outer update is still in progress here, so this one is
                               // refused and returns nothing. The outer one must finish
                               // undisturbed and return 0 + 1 = 1.
                               inner = store->UpdateInt("b", 0, [](std::int32_t w) { return w + 1; });
                               return v + 1;
                             }),
            1);
  EXPECT_EQ(inner, std::nullopt);
  EXPECT_TRUE(
      log.Contains(core::LogLevel::Error, "engine misuse: saved settings: \"b\" updated from inside another update"));
  EXPECT_FALSE(store->HasKey("b"));
}

TEST(SavedSettings, CurrentStoreIsClearedWhenItCloses) {
  // Remembered and put back at the end, because the current store is shared by the whole process.
  auto* before = SavedSettings::Current();
  {
    TempStore store;
    // Opening a TempStore makes it the current one; leaving the scope closes it, and no dangling
    // pointer may remain.
    EXPECT_EQ(SavedSettings::Current(), &*store);
  }
  EXPECT_EQ(SavedSettings::Current(), nullptr);
  SavedSettings::SetCurrent(before);
}

// ---------------------------------------------------------------------------------------
// Where the store lives

class EnvVar {
 public:
  // Sets a variable for as long as the object lives; a null value removes it instead. The old
  // value is copied, since the pointer from getenv may become invalid once the environment
  // changes.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // Puts the earlier value back, or removes the variable if there was none, so one case does not
  // leak into the next.
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Just the pointer is kept, so the name has to outlive the object, as string literals do.
  const char* name_;
  // Empty when the variable was not set before, which differs from being set to an empty string.
  std::optional<std::string> old_;
};

TEST(SavedSettings, DataDirComesFromOptionThenEnvThenXdg) {
  struct Case {
    const char* name;
    std::optional<fs::path> option;
    const char* env;
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // The option and the store's own variable are used as they stand, while the XDG and home folders
  // get "varokett" added. Empty values fall through to the next source. A relative XDG path is
  // skipped as well, so "rel/xdg" ends at the home folder.
  const Case cases[] = {
      {"option wins", fs::path("/opt/d"), "/env/d", "/xdg", "/home/p", "/opt/d"},
      {"empty option is no option", fs::path(), "/env/d", "/xdg", "/home/p", "/env/d"},
      {"environment", std::nullopt, "/env/d", "/xdg", "/home/p", "/env/d"},
      {"xdg", std::nullopt, nullptr, "/xdg", "/home/p", "/xdg/varokett"},
      {"empty env is unset", std::nullopt, "", "/xdg", "/home/p", "/xdg/varokett"},
      {"relative xdg ignored", std::nullopt, nullptr, "rel/xdg", "/home/p", "/home/p/.local/share/varokett"},
      {"home", std::nullopt, nullptr, nullptr, "/home/p", "/home/p/.local/share/varokett"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The three variables are set in every case, so the result does not depend on the machine
    // running the test.
    EnvVar env(SavedSettings::kDataDirEnv, c.env);
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(SavedSettings::ResolveDataDir(c.option), c.expected);
  }
  EXPECT_EQ(SavedSettings::FileIn("/x"), fs::path("/x/settings.db"));
}

TEST(SavedSettings, OpenCreatesTheFolder) {
  TempDir dir;
  // None of these three nested folders exists yet, so opening has to create the whole chain.
  const fs::path file = SavedSettings::FileIn(dir / "a/b/varokett");
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(store->SetInt("Coins", 1));
}

TEST(SavedSettings, UnusableFolderIsAClearError) {
  TempDir dir;
  // A regular file stands where a folder is needed. Unlike a read-only folder, this fails for the
  // root user too.
  WriteBytes(dir / "plain-file", "x");
  core::LogCapture log;
  // Starts as Ok, so the check below proves that Open wrote the reason.
  SaveStatus status = SaveStatus::Ok;
  auto store = SavedSettings::Open(SavedSettings::FileIn(dir / "plain-file/sub"), {}, &status);
  EXPECT_FALSE(store);
  EXPECT_NE(status, SaveStatus::Ok);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Error);
  EXPECT_NE(log.Lines()[0].message.find("cannot create the folder"), std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Files that are not a store

// A store with many rows, closed, so that its pages are all in the main file.
std::string ValidStoreBytes(const fs::path& file) {
  {
    // The inner scope closes the store before the bytes are read. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    auto store = SavedSettings::Open(file);
    EXPECT_TRUE(store);
    // 300 values of 40 characters are 12,000 bytes before keys and overhead, so the file spans
    // several pages and cutting it removes real content.
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(40, 'a' + i % 26));
  }
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));  // the last close folds the log in
  return ReadBytes(file);
}

TEST(SavedSettings, FileThatIsNotAStoreIsSetAsideAndAFreshOneUsed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"garbage",
       [](const fs::path& f) {
         std::string bytes;
         // Fixed arithmetic instead of random bytes, so a failure repeats. The first bytes are 0
         // and 138, which is not how an SQLite file begins.
         for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 7919) % 251);
         WriteBytes(f, bytes);
       }},
      {"text", [](const fs::path& f) { WriteBytes(f, "Coins=2000\n"); }},
      {"truncated to half",
       [](const fs::path& f) {
         std::string bytes = ValidStoreBytes(f);
         WriteBytes(f, bytes.substr(0, bytes.size() / 2));
       }},
      {"truncated to the header",
       [](const fs::path& f) {
         std::string bytes = ValidStoreBytes(f);
         // 100 bytes is the size of SQLite's file header, so the header survives but the rest of
         // the first page does not.
         WriteBytes(f, bytes.substr(0, 100));
       }},
      {"truncated by a page",
       [](const fs::path& f) {
         std::string bytes = ValidStoreBytes(f);
         // 4096 is SQLite's default page size; without its last page the file still begins like a
         // good one but is shorter than its header says.
         WriteBytes(f, bytes.substr(0, bytes.size() - 4096));
       }},
      {"another program's database",
       [](const fs::path& f) {
         // A sound database, just not one of ours: being readable by SQLite is not enough.
         RawConnection raw(f);
         raw.Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
       }},
      {"settings table of another layout",
       [](const fs::path& f) {
         RawConnection raw(f);
         // The table name and version number match, but the columns differ, so the version alone
         // must not be trusted.
         raw.Exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value BLOB); PRAGMA user_version = 1;");
       }},
      {"unknown layout version",
       [](const fs::path& f) {
         { auto store = SavedSettings::Open(f); }
         // Starts from a proper store, closed just before, so the version number is the one thing
         // wrong with it.
         RawConnection raw(f);
         raw.Exec("PRAGMA user_version = 7");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = SavedSettings::FileIn(dir.Path());
    c.make(file);
    // Read before Open, which moves the file away and puts a new one under its name.
    const std::string original = ReadBytes(file);

    core::LogCapture log;
    auto store = SavedSettings::Open(file);
    ASSERT_TRUE(store);
    const fs::path aside = file.string() + ".corrupt-1";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_TRUE(ReadBytes(aside) == original) << "the file set aside was changed";
    ASSERT_EQ(log.Lines().size(), 2u);  // the warning, then the "using" line
    const core::LogLine& warning = log.Lines()[0];
    EXPECT_EQ(warning.level, core::LogLevel::Warning);
    // The warning has to name both the original path and the new one, so that a player can find
    // the old file.
    EXPECT_NE(warning.message.find("\"" + file.string() + "\""), std::string::npos) << warning.message;
    EXPECT_NE(warning.message.find("\"" + aside.string() + "\""), std::string::npos) << warning.message;

    // "key1" was in the stores that were cut short, so nothing of the old content may be carried
    // over.
    EXPECT_FALSE(store->HasKey("key1"));
    EXPECT_TRUE(store->SetInt("Coins", 42));
    // Closes the fresh store first, so the next Open shows that it is itself accepted as a good
    // file.
    store.reset();
    auto again = SavedSettings::Open(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("Coins"), 42);
  }
}

TEST(SavedSettings, SecondBadFileGoesToTheNextFreeName) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  WriteBytes(file, "first bad file, long enough to be no database at all");
  // The store is a temporary and is closed again at the end of this statement, so the next line
  // can write over the file it made.
  ASSERT_TRUE(SavedSettings::Open(file));
  WriteBytes(file, "second bad file, long enough to be no database at all");
  ASSERT_TRUE(SavedSettings::Open(file));
  // The first file must keep its name and content; the second takes the next number instead of
  // replacing it.
  EXPECT_EQ(ReadBytes(file.string() + ".corrupt-1").substr(0, 5), "first");
  EXPECT_EQ(ReadBytes(file.string() + ".corrupt-2").substr(0, 6), "second");
}

// The log beside a bad file goes with it; left behind, it would be replayed into the new store.
TEST(SavedSettings, LogOfABadFileIsSetAsideWithIt) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  const std::string wal = file.string() + "-wal";
  {
    RawConnection other(file);
    // In this mode the new table is written to the log beside the main file first.
    ASSERT_EQ(other.Exec("PRAGMA journal_mode = WAL; CREATE TABLE scores(name TEXT); INSERT INTO scores VALUES('a');"),
              SQLITE_OK);
    // Copied while the connection is open, because closing the last connection removes the log.
    fs::copy_file(wal, dir / "saved-wal");
  }
  fs::copy_file(dir / "saved-wal", wal);  // as if that program had been killed

  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  // SQLite looks for a log under the database's name plus "-wal", so the log has to take the new
  // name in this form to stay with its file.
  EXPECT_TRUE(fs::exists(file.string() + ".corrupt-1-wal"));
  EXPECT_TRUE(store->SetInt("Coins", 6));
  store.reset();
  RawConnection raw(file);
  EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
  // The foreign table must not turn up in the new store, while the file set aside still has its
  // row, as the last check shows.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM sqlite_schema WHERE name = 'scores'"), "0");
  RawConnection aside(file.string() + ".corrupt-1");
  EXPECT_EQ(aside.Text("SELECT name FROM scores"), "a");
}

TEST(SavedSettings, EmptyFileBecomesAStoreWithoutWarning) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  WriteBytes(file, "");
  core::LogCapture log;
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  // One line, the notice about the file in use. A file set aside gives two, with the warning
  // first; SQLite itself takes an empty file for a new database.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
  EXPECT_TRUE(store->SetInt("Coins", 1));
}

// ---------------------------------------------------------------------------------------
// Another program holding the store

TEST(SavedSettings, WriteWhileAnotherProgramHoldsTheLockFailsClearly) {
  TempStore store({.busyTimeoutMs = 100});
  ASSERT_TRUE(store->SetInt("Coins", 5));

  RawConnection other(store.File());
  // The insert stays uncommitted, so the write lock is held until the COMMIT further down.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES('theirs', 1, 9, NULL, NULL);"), SQLITE_OK);

  core::LogCapture log;
  EXPECT_FALSE(store->SetInt("Coins", 6));
  EXPECT_EQ(store->LastStatus(), SaveStatus::Busy);
  // Clearing the store needs the same lock and must fail the same way. The two failed writes give
  // the two log lines counted next.
  EXPECT_FALSE(store->DeleteAll());
  EXPECT_EQ(store->LastStatus(), SaveStatus::Busy);
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].message, "Saved settings: \"Coins\" was not saved to \"" + store.File().string() +
                                        "\": it is locked by another program (waited 100 ms)");
  EXPECT_EQ(store->GetInt("Coins"), 5);  // reads go on while the other program writes

  // A second game opening the store meanwhile gets it too, and the same clear failure.
  SaveStatus status = SaveStatus::Ok;
  // Opening an existing store succeeds under the other program's write lock; the trouble starts
  // with the first write.
  auto second = SavedSettings::Open(store.File(), {.busyTimeoutMs = 50}, &status);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->SetInt("Coins", 8));

  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  EXPECT_TRUE(store->SetInt("Coins", 6));
  EXPECT_EQ(store->GetInt("Coins"), 6);
  // This store was opened before the commit and still sees the row, so it is not stuck on an old
  // view of the file.
  EXPECT_EQ(second->GetInt("theirs"), 9);
  EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
}

TEST(SavedSettings, StoreLockedEvenForReadingIsNotMistakenForABadFile) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  { ASSERT_TRUE(SavedSettings::Open(file)->SetInt("Coins", 5)); }

  RawConnection other(file);
  // Exclusive mode shuts out readers as well, unlike BEGIN IMMEDIATE in the tests above, so Open
  // cannot even look at the content.
  ASSERT_EQ(other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET ival = 6;"), SQLITE_OK);

  core::LogCapture log;
  SaveStatus status = SaveStatus::Ok;
  // A file that cannot be read now may be perfectly good. It has to be reported as Busy; setting
  // it aside would cost the player the saved values.
  EXPECT_FALSE(SavedSettings::Open(file, {.busyTimeoutMs = 50}, &status));
  EXPECT_EQ(status, SaveStatus::Busy);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].message,
            "Saved settings: cannot open \"" + file.string() + "\": it is locked by another program (waited 50 ms)");
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));

  ASSERT_EQ(other.Exec("COMMIT; PRAGMA locking_mode = NORMAL; SELECT 1;"), SQLITE_OK);
  // Closing the connection releases whatever lock it still holds. The handle is then set to null
  // so that it is not closed a second time; sqlite3_close does nothing for null.
  sqlite3_close(other.db);
  other.db = nullptr;
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Coins"), 6);
}

// ---------------------------------------------------------------------------------------
// Durability

int WaitFor(pid_t child) {
  // Returns the raw status for the WIF macros. waitpid can be interrupted by a signal, in which
  // case it is called again; otherwise the child's result would be lost.
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(SavedSettings, AcknowledgedWriteSurvivesAKillRightAfterIt) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports through its exit status. A gtest ASSERT here would just return from the
  // test, and the child would go on to run the remaining tests as a second process.
  if (child == 0) {
    auto store = SavedSettings::Open(file);
    // The kill comes after both writes were reported done. No destructor runs, so the store is not
    // closed and its log is not folded into the main file.
    if (store && store->SetInt("Coins", 4321) && store->SetString("PlayerName", "玩家")) raise(SIGKILL);
    // _exit skips destructors and exit handlers, which belong to the parent's copy of the test
    // program.
    _exit(1);
  }
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed to write";

  core::LogCapture log;
  // Opening has to recover the values from the log the killed child left behind, without taking
  // the file for a damaged one.
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Coins"), 4321);
  EXPECT_EQ(store->GetString("PlayerName"), "玩家");
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
}

// A writer killed from outside at an arbitrary moment: every write it reported done is
// in the file, and the file is intact.
TEST(SavedSettings, KillDuringAStreamOfWritesLosesNoAcknowledgedWrite) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  int pipeFds[2];
  // The pipe carries the number of the last finished round from the writer to the parent.
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    auto store = SavedSettings::Open(file);
    for (std::int32_t i = 1; store; ++i) {
      // Rewrites a counter and one of eight texts whose length grows up to 2999, so the kill may
      // land in writes of different sizes.
      if (!store->SetInt("Counter", i) || !store->SetString("Text" + std::to_string(i % 8), std::string(i % 3000, 'x')))
        _exit(1);
      // Sent after both writes succeeded, so a number in the pipe is a promise that this round is
      // in the file.
      if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
    _exit(1);
  }
  // The parent must close its own write end; otherwise the last read loop would wait for data
  // without end instead of seeing the pipe close when the child dies.
  close(pipeFds[1]);
  std::int32_t acknowledged = 0;
  std::int32_t value = 0;
  while (acknowledged < 40 && read(pipeFds[0], &value, sizeof value) == sizeof value) acknowledged = value;
  // Sent while the child is still writing, so the moment of the kill is arbitrary. Numbers that
  // were already in the pipe are read out afterwards, and the last one counts.
  kill(child, SIGKILL);
  const int status = WaitFor(child);
  while (read(pipeFds[0], &value, sizeof value) == sizeof value) acknowledged = value;
  close(pipeFds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
  ASSERT_GE(acknowledged, 40);

  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
  const std::int32_t counter = store->GetInt("Counter");
  // The counter can be one ahead: if 57 was the last number reported, the child may have saved 58
  // and died before sending it. Less than 57 would mean a lost write, and more than 58 cannot
  // happen.
  EXPECT_GE(counter, acknowledged);
  EXPECT_LE(counter, acknowledged + 1);
  RawConnection raw(file);
  EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
}

// No room for a write: it reports failure and the earlier value stays. The limit is a
// file-size limit in a child process, which fails writes the way a full disk does.
TEST(SavedSettings, WriteWithNoRoomFailsAndKeepsThePreviousValue) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    core::LogCapture log;
    auto store = SavedSettings::Open(file);
    if (!store || !store->SetInt("Coins", 10) || !store->SetString("Big", "small")) _exit(10);
    // The limit applies to each file on its own, so it is set from the largest of the database,
    // its log and its shared-memory file. A missing one is skipped through the error code.
    std::uintmax_t largest = 0;
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::error_code ec;
      const auto size = fs::file_size(file.string() + suffix, ec);
      if (!ec && size > largest) largest = size;
    }
    // The default action of this signal ends the process. Ignored, a write past the limit fails
    // with an error that the store has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // Leaves 8192 bytes above the largest file: room for a small write, far too little for the
    // text of 1 << 20 bytes, or 1 MiB, below.
    const rlimit limit{largest + 8192, largest + 8192};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    if (store->SetString("Big", std::string(1 << 20, 'b'))) _exit(12);
    // A real full disk reads as Full; the size limit fails the write as an I/O error.
    if (store->LastStatus() != SaveStatus::Full && store->LastStatus() != SaveStatus::IoError) _exit(13);
    if (log.Lines().empty() || log.Lines().back().level != core::LogLevel::Error ||
        log.Lines().back().message.find("\"Big\" was not saved to") == std::string::npos)
      _exit(14);
    // The failed write must leave its own key and the other one as they were.
    if (store->GetString("Big") != "small" || store->GetInt("Coins") != 10) _exit(15);
    if (!store->SetInt("Coins", 11)) _exit(16);  // a small write still fits
    // An update that needs the room fails the same way and leaves no transaction open.
    log.Clear();
    if (store->UpdateString("Big", "", [](const std::string& s) { return s + std::string(1 << 20, 'b'); })) _exit(17);
    if (log.Lines().empty() || log.Lines().back().message.find("\"Big\" was not saved to") == std::string::npos)
      _exit(18);
    if (store->GetString("Big") != "small") _exit(19);
    // 11 + 1 = 12. A transaction left open by the failed update would make this one fail.
    if (store->UpdateInt("Coins", 0, [](std::int32_t v) { return v + 1; }) != 12) _exit(20);
    _exit(0);
  }
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFEXITED(status));
  // Each check in the child ends with its own number, so the status printed here tells which one
  // failed.
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the numbered checks in the child";

  core::LogCapture log;
  // The size limit applied to the child alone, so the parent opens the file under normal
  // conditions and must find the child's last good values.
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
  EXPECT_EQ(store->GetString("Big"), "small");
  EXPECT_EQ(store->GetInt("Coins"), 12);
}

}  // namespace
