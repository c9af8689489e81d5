/*
 * Checks a key-value store kept in an SQLite file: its values, its location, and how it copes with
 * bad files, foreign locks, kills and failed writes. Most tests open a store in a temporary
 * folder, change it through SavedSettings, and then look at the same file through a RawConnection
 * or a reopened store to see what really reached the disk. A LogCapture has to exist before the
 * call whose messages are counted. Tests that need a killed process or a size limit fork a child,
 * and the parent judges its exit status and the file it leaves.
 */
#include "engine/SavedSettings.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/Log.h"
#include "support/TempStore.h"

namespace {

namespace fs = std::filesystem;
using engine::SavedSettings;
using engine::SaveStatus;
using testsupport::TempDir;
using testsupport::TempStore;

using Value = std::variant<std::int32_t, float, std::string>;

// Binary mode keeps every byte as it is. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Old contents are cut off first, and the stream closes on return, so the bytes are written before
// anyone opens the file again.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A second, raw connection to the same file, as another program would hold it.
struct RawConnection {
  // A test may close this early and must then set it to null; sqlite3_close does nothing with a
  // null pointer.
  sqlite3* db = nullptr;
  explicit RawConnection(const fs::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK); }
  ~RawConnection() { sqlite3_close(db); }
  // The text may hold several statements separated by semicolons. SQLite stops at the first that
  // fails and its code is returned.
  int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
  // Gives the first column of the first row as text, so numbers compare as strings too. SQL null
  // becomes "NULL", and a statement that fails or has no row gives "<error>".
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      // The text belongs to the statement, so it is copied before the statement is finalized.
      out = text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    // This also runs after a failed prepare, which leaves a null statement that finalize accepts.
    sqlite3_finalize(stmt);
    return out;
  }
};

// ---------------------------------------------------------------------------------------
// Values, defaults and removal

struct ValueCase {
  const char* name;
  std::string key;
  Value value;
};

// Keys must differ from one another, because the round-trip test expects one row for each case.
std::vector<ValueCase> ValueCases() {
  // The length is given because a plain literal would end at the NUL and leave only "a".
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

// Calls the setter that matches the type held in the variant. The ASSERT leaves only this helper
// on failure; the calling test goes on.
void Set(SavedSettings& store, const std::string& key, const Value& value) {
  bool ok = std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        // The type is compared exactly, so no number is converted on the way to its setter.
        if constexpr (std::is_same_v<T, std::int32_t>) return store.SetInt(key, v);
        else if constexpr (std::is_same_v<T, float>) return store.SetFloat(key, v);
        else return store.SetString(key, v);
      },
      value);
  ASSERT_TRUE(ok) << key;
}

// The defaults passed to the getters (77 and "default") occur in none of the cases, so a read that
// fell back to them would fail here.
void ExpectStored(SavedSettings& store, const std::string& key, const Value& value) {
  SCOPED_TRACE(key);
  EXPECT_TRUE(store.HasKey(key));
  if (const auto* i = std::get_if<std::int32_t>(&value)) {
    EXPECT_EQ(store.GetInt(key, 77), *i);
  } else if (const auto* f = std::get_if<float>(&value)) {
    const float read = store.GetFloat(key, 77.0f);
    // NaN is not equal even to itself, so it needs its own check.
    if (std::isnan(*f)) EXPECT_TRUE(std::isnan(read));
    else EXPECT_EQ(read, *f);
  } else {
    EXPECT_EQ(store.GetString(key, "default"), std::get<std::string>(value));
  }
}

TEST(SavedSettings, ValuesRoundTripAndSurviveReopening) {
  TempStore store;
  const auto cases = ValueCases();
  for (const ValueCase& c : cases) Set(*store, c.key, c.value);
  for (const ValueCase& c : cases) ExpectStored(*store, c.key, c.value);
  // The first pass reads from the store that wrote the values; after closing and reopening, they
  // have to come from the file.
  store.Close();
  store.Reopen();
  for (const ValueCase& c : cases) ExpectStored(*store, c.key, c.value);
  RawConnection raw(store.File());
  // Rows also count the cases with SQL in the key and value. Had that text been run instead of
  // stored, rows or the whole table would be missing.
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
  // A missing key is an ordinary answer, not an error, so the status stays Ok.
  EXPECT_EQ(store->LastStatus(), SaveStatus::Ok);
}

// Every stored type read as every other type gives the reader's default.
TEST(SavedSettings, ReadingAnotherTypeGivesTheDefault) {
  TempStore store;
  ASSERT_TRUE(store->SetInt("i", 3));
  ASSERT_TRUE(store->SetFloat("f", 3.5f));
  ASSERT_TRUE(store->SetString("s", "3"));
  // No default here equals the stored value, so a converted 3 or 3.5 could not pass for the
  // default.
  EXPECT_EQ(store->GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store->GetString("i", "d"), "d");
  EXPECT_EQ(store->GetInt("f", -1), -1);
  EXPECT_EQ(store->GetString("f", "d"), "d");
  // The text "3" is not parsed as a number.
  EXPECT_EQ(store->GetInt("s", -1), -1);
  EXPECT_EQ(store->GetFloat("s", -1.0f), -1.0f);

  // Writing another type replaces the value and its type.
  ASSERT_TRUE(store->SetString("i", "now text"));
  // The old integer 3 must not show through behind the new text.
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
  // Deleting an absent key succeeds, since the key is gone afterwards either way.
  EXPECT_TRUE(store->DeleteKey("never there"));

  ASSERT_TRUE(store->DeleteAll());
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_FALSE(store->HasKey("c"));
  ASSERT_TRUE(store->SetInt("a", 4));  // still usable
  store.Close();
  store.Reopen();
  // Only what was written after DeleteAll is in the file; the cleared keys do not come back on
  // reopening.
  EXPECT_EQ(store->GetInt("a"), 4);
  EXPECT_FALSE(store->HasKey("c"));
}

// The file is a plain table another tool can read; rows edited from outside that do not
// fit their type read as the default instead of a wrong number.
TEST(SavedSettings, FileIsAPlainTable) {
  TempStore store;
  ASSERT_TRUE(store->SetInt("Coins", 150));
  ASSERT_TRUE(store->SetFloat("PlayerRank", 0.5f));
  ASSERT_TRUE(store->SetString("lang", "zh"));
  // The store stays open meanwhile, so this connection sees only what has been committed to the
  // file.
  RawConnection raw(store.File());
  // Type 1 keeps its value in ival, 2 in fval and 3 in sval, and the other columns stay null.
  // Without ifnull a single null would turn the whole joined text into null.
  EXPECT_EQ(raw.Text("SELECT type || ',' || ival || ',' || ifnull(fval, 'N') || ',' || ifnull(sval, 'N') "
                     "FROM settings WHERE key = 'Coins'"),
            "1,150,N,N");
  // One half is exact in binary, so it prints as 0.5 with no stray digits.
  EXPECT_EQ(raw.Text("SELECT type || ',' || fval FROM settings WHERE key = 'PlayerRank'"), "2,0.5");
  EXPECT_EQ(raw.Text("SELECT type || ',' || sval FROM settings WHERE key = 'lang'"), "3,zh");
  EXPECT_EQ(raw.Text("PRAGMA user_version"), "1");
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");

  // 5000000000 is above the 32-bit maximum of 2147483647. Cutting it to 32 bits would give
  // 705032704; the reader has to return its default instead.
  ASSERT_EQ(raw.Exec("UPDATE settings SET ival = 5000000000 WHERE key = 'Coins'"), SQLITE_OK);
  // Type 9 is none of the three the store writes, so the 1 in ival must not be read as an integer.
  ASSERT_EQ(raw.Exec("INSERT INTO settings VALUES('odd', 9, 1, NULL, NULL)"), SQLITE_OK);
  EXPECT_EQ(store->GetInt("Coins", 7), 7);
  EXPECT_EQ(store->GetInt("odd", 7), 7);
}

TEST(SavedSettings, CurrentStoreIsClearedWhenItCloses) {
  // The current store is shared by the whole process, so the earlier pointer is put back at the
  // end of the test.
  auto* before = SavedSettings::Current();
  {
    TempStore store;
    EXPECT_EQ(SavedSettings::Current(), &*store);
  }
  // Closing leaves no current store; it does not bring back the one that was current before.
  EXPECT_EQ(SavedSettings::Current(), nullptr);
  SavedSettings::SetCurrent(before);
}

// ---------------------------------------------------------------------------------------
// Where the store lives

class EnvVar {
 public:
  // Sets the variable for the life of the object. A null value unsets it, while an empty string
  // sets it to empty, and the cases below need both. The old value is copied at once, because the
  // pointer from getenv may not outlive a setenv.
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass constants.
  const char* name_;
  // Empty when the variable was not set before, so that the destructor unsets it instead of
  // leaving an empty value.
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
    // All three variables are controlled in each case, so the settings of the machine running the
    // test cannot change the result. They are restored at the end of each round.
    EnvVar env(SavedSettings::kDataDirEnv, c.env);
    EnvVar xdg("XDG_DATA_HOME", c.xdg);
    EnvVar home("HOME", c.home);
    EXPECT_EQ(SavedSettings::ResolveDataDir(c.option), c.expected);
  }
  EXPECT_EQ(SavedSettings::FileIn("/x"), fs::path("/x/settings.db"));
}

TEST(SavedSettings, OpenCreatesTheFolder) {
  TempDir dir;
  // None of the three nested folders exists yet, so Open has to create the whole chain.
  const fs::path file = SavedSettings::FileIn(dir / "a/b/varokett");
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_TRUE(store->SetInt("Coins", 1));
}

TEST(SavedSettings, UnusableFolderIsAClearError) {
  TempDir dir;
  // A plain file stands where a folder is needed. Unlike missing permissions, this stops even a
  // privileged user.
  WriteBytes(dir / "plain-file", "x");
  core::LogCapture log;
  SaveStatus status = SaveStatus::Ok;
  // With no store returned there is no LastStatus to ask, so the reason comes back through the
  // pointer.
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
    // The inner scope closes the store before its bytes are read.
    auto store = SavedSettings::Open(file);
    EXPECT_TRUE(store);
    // The values alone come to 300 × 40 = 12000 bytes, so the file spans several pages and the cut
    // versions really lose data.
    for (int i = 0; i < 300; ++i) store->SetString("key" + std::to_string(i), std::string(40, 'a' + i % 26));
  }
  EXPECT_FALSE(fs::exists(file.string() + "-wal"));  // the last close folds the log in
  return ReadBytes(file);
}

TEST(SavedSettings, FileThatIsNotAStoreIsSetAsideAndAFreshOneUsed) {
  struct Case {
    const char* name;
    // Puts the bad file at the given path and must leave nothing open on it.
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"garbage",
       [](const fs::path& f) {
         std::string bytes;
         // The bytes are computed, so each run gets the same garbage. It begins 0, 138, which is
         // not how an SQLite file starts.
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
         // An SQLite header is 100 bytes long, so the file still looks like a database at its
         // start but has no complete page.
         WriteBytes(f, bytes.substr(0, 100));
       }},
      {"truncated by a page",
       [](const fs::path& f) {
         std::string bytes = ValidStoreBytes(f);
         // Drops the last 4096 bytes, SQLite's default page size; the header stays whole and only
         // the end is missing.
         WriteBytes(f, bytes.substr(0, bytes.size() - 4096));
       }},
      {"another program's database",
       [](const fs::path& f) {
         // This is a sound database, so opening it as SQLite is not enough to accept it; it has no
         // settings table.
         RawConnection raw(f);
         raw.Exec("CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);");
       }},
      {"settings table of another layout",
       [](const fs::path& f) {
         RawConnection raw(f);
         // The version number is the right one here, so the difference has to be found in the
         // columns.
         raw.Exec("CREATE TABLE settings(key TEXT PRIMARY KEY, value BLOB); PRAGMA user_version = 1;");
       }},
      {"unknown layout version",
       [](const fs::path& f) {
         { auto store = SavedSettings::Open(f); }
         RawConnection raw(f);
         // The store itself writes version 1. A file marked 7 is otherwise intact, yet it must not
         // be read or altered.
         raw.Exec("PRAGMA user_version = 7");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so the file set aside is named .corrupt-1 every time.
    TempDir dir;
    const fs::path file = SavedSettings::FileIn(dir.Path());
    c.make(file);
    const std::string original = ReadBytes(file);

    // Starts after the bad file is made, since some cases open a store for that and would add
    // their own log lines.
    core::LogCapture log;
    auto store = SavedSettings::Open(file);
    ASSERT_TRUE(store);
    const fs::path aside = file.string() + ".corrupt-1";
    ASSERT_TRUE(fs::exists(aside));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the whole binary contents.
    EXPECT_TRUE(ReadBytes(aside) == original) << "the file set aside was changed";
    ASSERT_EQ(log.Lines().size(), 2u);  // the warning, then the "using" line
    const core::LogLine& warning = log.Lines()[0];
    EXPECT_EQ(warning.level, core::LogLevel::Warning);
    EXPECT_NE(warning.message.find("\"" + file.string() + "\""), std::string::npos) << warning.message;
    EXPECT_NE(warning.message.find("\"" + aside.string() + "\""), std::string::npos) << warning.message;

    // The cut files once held key1, so this shows that the new store starts empty instead of
    // taking over leftovers.
    EXPECT_FALSE(store->HasKey("key1"));
    EXPECT_TRUE(store->SetInt("Coins", 42));
    // Closing and opening again shows that the fresh file is itself accepted as a store and keeps
    // its data.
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
  // The returned store is a temporary and closes at the end of this statement, so the file can be
  // overwritten next.
  ASSERT_TRUE(SavedSettings::Open(file));
  WriteBytes(file, "second bad file, long enough to be no database at all");
  ASSERT_TRUE(SavedSettings::Open(file));
  // The first file keeps its name and contents; the second takes the next number and does not
  // replace it.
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
    ASSERT_EQ(other.Exec("PRAGMA journal_mode = WAL; CREATE TABLE scores(name TEXT); INSERT INTO scores VALUES('a');"),
              SQLITE_OK);
    // The log is copied while the connection is still open, because the last close folds it into
    // the main file and deletes it.
    fs::copy_file(wal, dir / "saved-wal");
  }
  fs::copy_file(dir / "saved-wal", wal);  // as if that program had been killed

  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  // SQLite finds a log by the database's name plus "-wal", so the log has to take the new name
  // along with its file.
  EXPECT_TRUE(fs::exists(file.string() + ".corrupt-1-wal"));
  EXPECT_TRUE(store->SetInt("Coins", 6));
  store.reset();
  RawConnection raw(file);
  EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
  // A scores table in the new store would mean that the old log had been replayed into it.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM sqlite_schema WHERE name = 'scores'"), "0");
  RawConnection aside(file.string() + ".corrupt-1");
  EXPECT_EQ(aside.Text("SELECT name FROM scores"), "a");
}

TEST(SavedSettings, EmptyFileBecomesAStoreWithoutWarning) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  // SQLite treats a file of zero length as an empty database, so nothing is lost by building the
  // store in it.
  WriteBytes(file, "");
  core::LogCapture log;
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  // The single line is the "using" message; a file set aside would have added a warning before it.
  EXPECT_EQ(log.Lines().size(), 1u);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
  EXPECT_TRUE(store->SetInt("Coins", 1));
}

// ---------------------------------------------------------------------------------------
// Another program holding the store

TEST(SavedSettings, WriteWhileAnotherProgramHoldsTheLockFailsClearly) {
  // A short wait keeps the test quick, since each blocked write below uses up its full timeout.
  TempStore store({.busyTimeoutMs = 100});
  ASSERT_TRUE(store->SetInt("Coins", 5));

  RawConnection other(store.File());
  // BEGIN IMMEDIATE takes the write lock at once and holds it until COMMIT, so the new row stays
  // invisible to others until then.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO settings VALUES('theirs', 1, 9, NULL, NULL);"), SQLITE_OK);

  core::LogCapture log;
  EXPECT_FALSE(store->SetInt("Coins", 6));
  EXPECT_EQ(store->LastStatus(), SaveStatus::Busy);
  EXPECT_FALSE(store->DeleteAll());
  EXPECT_EQ(store->LastStatus(), SaveStatus::Busy);
  // Each of the two failed calls logs one line.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].message, "Saved settings: \"Coins\" was not saved to \"" + store.File().string() +
                                        "\": it is locked by another program (waited 100 ms)");
  EXPECT_EQ(store->GetInt("Coins"), 5);  // reads go on while the other program writes

  // A second game opening the store meanwhile gets it too, and the same clear failure.
  SaveStatus status = SaveStatus::Ok;
  auto second = SavedSettings::Open(store.File(), {.busyTimeoutMs = 50}, &status);
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->SetInt("Coins", 8));

  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  // The same store object works again once the lock is free; it need not be reopened.
  EXPECT_TRUE(store->SetInt("Coins", 6));
  EXPECT_EQ(store->GetInt("Coins"), 6);
  // The second store was opened before the commit and still sees the row committed since.
  EXPECT_EQ(second->GetInt("theirs"), 9);
  EXPECT_EQ(other.Text("PRAGMA integrity_check"), "ok");
}

TEST(SavedSettings, StoreLockedEvenForReadingIsNotMistakenForABadFile) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  { ASSERT_TRUE(SavedSettings::Open(file)->SetInt("Coins", 5)); }

  RawConnection other(file);
  // Exclusive locking shuts out readers as well as writers. The update has no WHERE because Coins
  // is the only row.
  ASSERT_EQ(other.Exec("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE settings SET ival = 6;"), SQLITE_OK);

  core::LogCapture log;
  SaveStatus status = SaveStatus::Ok;
  EXPECT_FALSE(SavedSettings::Open(file, {.busyTimeoutMs = 50}, &status));
  EXPECT_EQ(status, SaveStatus::Busy);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Error);
  EXPECT_EQ(log.Lines()[0].message, "Saved settings: cannot open \"" + file.string() +
                                        "\": it is locked by another program (waited 50 ms)");
  // Being locked says nothing about the contents, so the file must stay in place; moving it would
  // lose a good store.
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));

  ASSERT_EQ(other.Exec("COMMIT; PRAGMA locking_mode = NORMAL; SELECT 1;"), SQLITE_OK);
  sqlite3_close(other.db);
  // Closed by hand so that the lock is gone before Open; the null keeps the destructor from
  // closing it again.
  other.db = nullptr;
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  // The value is 6 and not 5, so the other program's committed change was kept.
  EXPECT_EQ(store->GetInt("Coins"), 6);
}

// ---------------------------------------------------------------------------------------
// Durability

int WaitFor(pid_t child) {
  int status = 0;
  // A signal can interrupt the wait without the child having ended, so the call is repeated. The
  // raw status is returned for the WIF macros to decode.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST(SavedSettings, AcknowledgedWriteSurvivesAKillRightAfterIt) {
  TempDir dir;
  const fs::path file = SavedSettings::FileIn(dir.Path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto store = SavedSettings::Open(file);
    // SIGKILL runs no destructors, so the store is never closed and the data must already be on
    // file when the setters return.
    if (store && store->SetInt("Coins", 4321) && store->SetString("PlayerName", "玩家")) raise(SIGKILL);
    // The child must leave through _exit, or it would go on running the parent's tests and exit
    // handlers.
    _exit(1);
  }
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child failed to write";

  core::LogCapture log;
  // This Open has to recover whatever the killed child left in the log.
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
  ASSERT_EQ(pipe(pipeFds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    auto store = SavedSettings::Open(file);
    for (std::int32_t i = 1; store; ++i) {
      // A round writes the counter and then one of eight texts of up to 2999 characters, so the
      // kill can fall in writes of many sizes.
      if (!store->SetInt("Counter", i) || !store->SetString("Text" + std::to_string(i % 8), std::string(i % 3000, 'x')))
        _exit(1);
      // The number is sent only after both writes have reported success, so a number in the pipe
      // is a promise that they are on file.
      if (write(pipeFds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
    _exit(1);
  }
  // The parent's copy of the write end has to be closed, or the reading after the kill would never
  // reach end of file.
  close(pipeFds[1]);
  std::int32_t acknowledged = 0;
  std::int32_t value = 0;
  while (acknowledged < 40 && read(pipeFds[0], &value, sizeof value) == sizeof value) acknowledged = value;
  kill(child, SIGKILL);
  // After the child is gone, the numbers still waiting in the pipe are read too; they count as
  // acknowledged.
  const int status = WaitFor(child);
  while (read(pipeFds[0], &value, sizeof value) == sizeof value) acknowledged = value;
  close(pipeFds[0]);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
  ASSERT_GE(acknowledged, 40);

  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
  const std::int32_t counter = store->GetInt("Counter");
  EXPECT_GE(counter, acknowledged);
  // The child may have saved the next counter and died before sending it. With 57 acknowledged,
  // the file may hold 57 or 58.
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
    // A failed expectation in the child would not reach the parent's report, so each check here
    // leaves with its own exit code.
    core::LogCapture log;
    auto store = SavedSettings::Open(file);
    if (!store || !store->SetInt("Coins", 10) || !store->SetString("Big", "small")) _exit(10);
    std::uintmax_t largest = 0;
    // The limit applies to each file separately, so it is based on the largest of the three. A
    // missing one sets the error code instead of throwing.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      std::error_code ec;
      const auto size = fs::file_size(file.string() + suffix, ec);
      if (!ec && size > largest) largest = size;
    }
    // By default this signal would kill the child at the limit; when it is ignored, the write
    // fails with an error that the store can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{largest + 8192, largest + 8192};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
    // One mebibyte is far more than the 8192 bytes of growth left.
    if (store->SetString("Big", std::string(1 << 20, 'b'))) _exit(12);
    // A real full disk reads as Full; the size limit fails the write as an I/O error.
    if (store->LastStatus() != SaveStatus::Full && store->LastStatus() != SaveStatus::IoError) _exit(13);
    if (log.Lines().empty() || log.Lines().back().level != core::LogLevel::Error ||
        log.Lines().back().message.find("\"Big\" was not saved to") == std::string::npos)
      _exit(14);
    // The failed write must leave the earlier value readable in the same session, not just after a
    // reopening.
    if (store->GetString("Big") != "small" || store->GetInt("Coins") != 10) _exit(15);
    if (!store->SetInt("Coins", 11)) _exit(16);  // a small write still fits
    _exit(0);
  }
  const int status = WaitFor(child);
  ASSERT_TRUE(WIFEXITED(status));
  // The code names the check that failed; 12, for example, means that the large write was reported
  // as saved.
  ASSERT_EQ(WEXITSTATUS(status), 0) << "see the numbered checks in the child";

  core::LogCapture log;
  auto store = SavedSettings::Open(file);
  ASSERT_TRUE(store);
  EXPECT_FALSE(fs::exists(file.string() + ".corrupt-1"));
  // The limit ended with the child, so this reads the file under normal conditions and finds the
  // last values that were reported saved.
  EXPECT_EQ(store->GetString("Big"), "small");
  EXPECT_EQ(store->GetInt("Coins"), 11);
}

}  // namespace
