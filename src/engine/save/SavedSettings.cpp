/*
 * Keeps typed settings in one SQLite table, where a type code says which value column of a row
 * counts. Open checks the file before changing it, then picks the journal mode, creates the table
 * in an empty file and compiles the statements that later calls share. Getters step a shared
 * statement and pass the row to a converter that repairs or replaces unsound values; setters and
 * deletes go through StepWrite. Updates and SaveTogether wrap those same calls in a transaction,
 * with two flags in Impl marking what is already running. Each read or write leaves its outcome in
 * lastStatus_, which is how a caller tells a missing key from a failed read.
 */
#include "engine/save/SavedSettings.h"

#include <fmt/format.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include "core/Log.h"
#include "core/Misuse.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Stable type codes stored in the `type` column; never renumber.
constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;
// Must equal the user_version number written by kCreateSql. If only one of them changed, a store
// made by this code would fail CheckLayout at its next opening and be moved aside. Raising both
// has the same effect on existing stores, because CheckLayout accepts a single version and nothing
// here converts an older one.
constexpr int kLayoutVersion = 1;

// The column names, types and order are repeated in kExpected inside CheckColumns and used by the
// SQL in Prepare, so change them together. IF NOT EXISTS covers another program that created the
// table between this program's check and its own turn at the write lock.
constexpr const char* kCreateSql =
    "CREATE TABLE IF NOT EXISTS settings("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT);"
    "PRAGMA user_version = 1;";

// Not owned: whoever holds the unique_ptr from Open decides how long the store lives, and the
// destructor clears this pointer.
SavedSettings* g_current = nullptr;

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

// Maps a result code to the status callers see. Open turns on extended codes, which carry detail
// above the low byte, so the mask brings them back to the primary code: SQLITE_BUSY_SNAPSHOT is
// 517, and 517 & 0xff is 5, SQLITE_BUSY. DONE counts as Ok, which makes a read that finds no row a
// success. Codes without a case of their own are judged by the system error behind them.
SaveStatus StatusFrom(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return SaveStatus::Ok;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return SaveStatus::Busy;
    case SQLITE_FULL: return SaveStatus::Full;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return SaveStatus::ReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return SaveStatus::Corrupt;
    default: break;
  }
  // A write past a file-size or quota limit is the same "no room" to the player.
  const int err = db ? sqlite3_system_errno(db) : 0;
  if (err == ENOSPC || err == EFBIG || err == EDQUOT) return SaveStatus::Full;
  if (err == EACCES || err == EROFS) return SaveStatus::ReadOnly;
  return SaveStatus::IoError;
}

// Why a call failed, in words for the log.
std::string Describe(sqlite3* db, int rc, SaveStatus status, int busyTimeoutMs) {
  // For other statuses the text comes from sqlite3_errmsg, which speaks of the latest call on the
  // connection rather than of rc. The read and write helpers therefore call this before their
  // statement is reset.
  switch (status) {
    case SaveStatus::Busy: return fmt::format("it is locked by another program (waited {} ms)", busyTimeoutMs);
    case SaveStatus::Full: return fmt::format("no room on the disk ({})", sqlite3_errstr(rc));
    default: return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  }
}

// Resets a statement when the read or write using it is done, whatever path it leaves by.
struct StatementUse {
  // Not owned: Impl finalizes the statement, this only rewinds it. A select left standing on its
  // row would keep its read transaction open. Reset does not clear bound values, so whoever uses a
  // shared statement next must bind each parameter again.
  sqlite3_stmt* stmt;
  explicit StatementUse(sqlite3_stmt* s) : stmt(s) {}
  ~StatementUse() { sqlite3_reset(stmt); }
  StatementUse(const StatementUse&) = delete;
  StatementUse& operator=(const StatementUse&) = delete;
};

// Bound strings outlive the step that reads them (the statement is reset before return).
void BindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  assert(text.size() <= static_cast<std::size_t>(std::numeric_limits<int>::max()));
  // The length is passed explicitly because a string_view need not end in a zero byte.
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Outcome of checking an opened file.
enum class Check { Valid, NotAStore, Failed };

// For NotAStore, reason holds the text to log; for Failed it stays empty and rc is what Open turns
// into a status and a message.
struct CheckResult {
  Check check = Check::Valid;
  int rc = SQLITE_OK;
  std::string reason;
  bool empty = false;  // a valid, empty database that still needs the layout
};

}  // namespace

const char* ToString(SaveStatus status) {
  switch (status) {
    case SaveStatus::Ok: return "ok";
    case SaveStatus::Busy: return "busy";
    case SaveStatus::Full: return "full";
    case SaveStatus::ReadOnly: return "read-only";
    case SaveStatus::Corrupt: return "corrupt";
    case SaveStatus::IoError: return "i/o error";
    case SaveStatus::NotOpen: return "not open";
  }
  return "?";
}

// Owns the connection and its compiled statements. Open builds it step by step and drops it at
// whichever step fails, so it must be destructible with any of its pointers still null.
struct SavedSettings::Impl {
  sqlite3* db = nullptr;
  int busyTimeoutMs = 2000;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* has = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;
  sqlite3_stmt* removeAll = nullptr;
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_stmt* rollback = nullptr;
  bool updating = false;                          // inside an Update's transaction
  bool together = false;                          // inside a SaveTogether's transaction
  std::set<std::string, std::less<>> warnedKeys;  // keys whose unsound value was logged

  ~Impl() {
    // Statements go before the connection they belong to. Finalizing or closing a null pointer
    // does nothing, which covers an Impl whose setup stopped halfway.
    for (sqlite3_stmt* s : {select, has, upsert, remove, removeAll, begin, commit, rollback}) sqlite3_finalize(s);
    sqlite3_close_v2(db);
  }

  int Exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

  // First column of the first row of a pragma, as text ("" when there is none).
  int PragmaText(const char* sql, std::string& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // Copied here because the text belongs to the statement and is gone after the finalize
        // below.
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
      } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(stmt);
    return rc;
  }

  // Decides whether a file may be moved aside. Only codes that say the content itself is bad give
  // NotAStore; a lock, a full disk or an I/O error gives Failed, so a healthy store that is merely
  // busy stays where it is.
  static CheckResult Fail(int rc) {
    const int primary = rc & 0xff;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) return {Check::NotAStore, rc, sqlite3_errstr(rc)};
    return {Check::Failed, rc, {}};
  }

  // Durability: WAL with synchronous=FULL syncs the log at every commit, so a write that
  // returned survives a kill of the process and a power cut; the log's first sync also
  // syncs its folder. (WAL with NORMAL would survive a kill but could lose the last
  // writes on power loss; the rollback journal needs EXTRA to sync the journal's removal.)
  // Where WAL is unavailable (no shared memory on the file system) the rollback journal
  // with EXTRA gives the same guarantee at a few more syncs per write.
  CheckResult Configure(const fs::path& file) {
    std::string mode;
    if (int rc = PragmaText("PRAGMA journal_mode = WAL", mode); rc != SQLITE_OK) return Fail(rc);
    const char* sync = "PRAGMA synchronous = FULL";
    if (mode != "wal") {
      core::Log::Warning(
          fmt::format("Saved settings: {} cannot use a write-ahead log; using the rollback journal", Quoted(file)));
      if (int rc = PragmaText("PRAGMA journal_mode = DELETE", mode); rc != SQLITE_OK) return Fail(rc);
      sync = "PRAGMA synchronous = EXTRA";
    }
    // The synchronous level belongs to the connection and is not kept in the file, so it has to be
    // set at each opening.
    if (int rc = Exec(sync); rc != SQLITE_OK) return Fail(rc);
    return {};
  }

  // Opening a file does not yet read its content, so a file that is no database is first noticed
  // by the check here. Version and object count together tell a new file from a foreign one: 0
  // objects with version 0 is new, 3 objects with version 0 is refused as an unknown layout, and 0
  // objects with version 1 goes on to CheckColumns, which reports the missing table.
  CheckResult CheckLayout() {
    std::string result;
    if (int rc = PragmaText("PRAGMA quick_check", result); rc != SQLITE_OK) return Fail(rc);
    if (result != "ok") return {Check::NotAStore, SQLITE_CORRUPT, "failed its integrity check: " + result};

    std::string version;
    if (int rc = PragmaText("PRAGMA user_version", version); rc != SQLITE_OK) return Fail(rc);
    std::string objects;
    if (int rc = PragmaText("SELECT count(*) FROM sqlite_schema", objects); rc != SQLITE_OK) return Fail(rc);

    if (objects == "0" && version == "0") return {Check::Valid, SQLITE_OK, {}, true};  // a new file
    if (version != std::to_string(kLayoutVersion)) {
      return {Check::NotAStore, SQLITE_OK, "unknown layout version " + version};
    }
    return CheckColumns();
  }

  // Table and version number are written in one transaction, so a crash cannot leave a table with
  // version 0, which CheckLayout would refuse. Taking the write lock at BEGIN makes two programs
  // starting on the same empty file go one after the other. rc keeps the first failure; the result
  // of the ROLLBACK is ignored, as there may be no transaction to end.
  CheckResult CreateLayout() {
    int rc = Exec("BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = Exec(kCreateSql);
    if (rc == SQLITE_OK) rc = Exec("COMMIT");
    if (rc != SQLITE_OK) {
      Exec("ROLLBACK");
      return Fail(rc);
    }
    return {};
  }

  // Compares the table with kExpected by position, ignoring case. In a table_info row, field 1 is
  // the column's name, 2 its declared type and 5 its place in the primary key (0 when it is not
  // part of it).
  CheckResult CheckColumns() {
    struct Column {
      const char* name;
      const char* type;
      int pk;
    };
    static constexpr Column kExpected[] = {
        {"key", "TEXT", 1}, {"type", "INTEGER", 0}, {"ival", "INTEGER", 0}, {"fval", "REAL", 0}, {"sval", "TEXT", 0}};
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(settings)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return Fail(rc);
    std::size_t count = 0;
    bool matches = true;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
      const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
      const int pk = sqlite3_column_int(stmt, 5);
      // The count test must stay first: for a sixth column it ends the condition before kExpected
      // is indexed past its end.
      if (count >= std::size(kExpected) || !name || !type || sqlite3_stricmp(name, kExpected[count].name) != 0 ||
          sqlite3_stricmp(type, kExpected[count].type) != 0 || pk != kExpected[count].pk) {
        matches = false;
      }
      ++count;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return Fail(rc);
    // table_info of a table that does not exist succeeds with no rows, so a missing table is seen
    // by the count and not by rc.
    if (count == 0) return {Check::NotAStore, SQLITE_OK, "it has no settings table"};
    if (!matches || count != std::size(kExpected)) {
      return {Check::NotAStore, SQLITE_OK, "its settings table has unexpected columns"};
    }
    return {};
  }

  // Needs the settings table to exist, since SQLite resolves table names while compiling. If one
  // statement fails, those already compiled stay in their fields and are freed by the destructor.
  // The persistent flag tells SQLite that these statements will be kept for a long time.
  int Prepare() {
    struct {
      sqlite3_stmt** stmt;
      const char* sql;
    } const statements[] = {
        {&select, "SELECT type, ival, fval, sval FROM settings WHERE key = ?1"},
        {&has, "SELECT 1 FROM settings WHERE key = ?1"},
        {&upsert,
         "INSERT INTO settings(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
         "fval = excluded.fval, sval = excluded.sval"},
        {&remove, "DELETE FROM settings WHERE key = ?1"},
        {&removeAll, "DELETE FROM settings"},
        // Immediate: the write lock is taken before the read, so the value read is the
        // one the write replaces.
        {&begin, "BEGIN IMMEDIATE"},
        {&commit, "COMMIT"},
        {&rollback, "ROLLBACK"},
    };
    for (const auto& s : statements) {
      int rc = sqlite3_prepare_v3(db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
      if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
  }
};

namespace {

// Moves a file that is not a store (and its log files) to the first free
// "<file>.corrupt-<n>". Returns the new path, or empty when it could not be moved.
fs::path SetAside(const fs::path& file) {
  // The connection must be closed before this runs. Names are tried in order, so with corrupt-1
  // taken the file becomes corrupt-2. The "-wal" test also skips a number whose database is gone
  // but whose log remains, since that log would otherwise end up beside the wrong database.
  const std::string base = file.string();
  fs::path aside;
  std::error_code ec;
  for (int n = 1;; ++n) {
    aside = base + ".corrupt-" + std::to_string(n);
    if (!fs::exists(aside, ec) && !fs::exists(aside.string() + "-wal", ec)) break;
  }
  // The database moves first; if that fails, its log files have not been touched and the set is
  // still together under the old name.
  fs::rename(file, aside, ec);
  if (ec) {
    core::Log::Error(
        fmt::format("Saved settings: could not move {} aside to {}: {}", Quoted(file), Quoted(aside), ec.message()));
    return {};
  }
  // A stale log beside a new file would be replayed into it; keep it with its database.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    // The suffix goes after the new name, so "settings.db-wal" becomes
    // "settings.db.corrupt-1-wal", where SQLite looks for it when the moved database is opened.
    const fs::path side = base + suffix;
    if (fs::exists(side, ec)) fs::rename(side, aside.string() + suffix, ec);
  }
  return aside;
}

}  // namespace

// The first usable source wins, and an empty value counts as unset. With XDG_DATA_HOME=data, for
// example, the value is relative, so the search goes on to HOME and then to the user's entry in
// the password database.
fs::path SavedSettings::ResolveDataDir(const std::optional<fs::path>& overrideDir) {
  if (overrideDir && !overrideDir->empty()) return *overrideDir;
  if (const char* env = std::getenv(kDataDirEnv); env && *env) return fs::path(env);
  // The XDG base-directory rules ignore relative values.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    return fs::path(xdg) / "varokett";
  }
  fs::path home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
    home = pw->pw_dir;
  }
  if (home.empty()) {
    core::Log::Warning("Saved settings: no home folder; saving under the current folder");
    // A relative path, so which folder this means depends on where the program was started.
    return fs::path(".varokett");
  }
  return home / ".local" / "share" / "varokett";
}

std::unique_ptr<SavedSettings> SavedSettings::Open(const fs::path& file, const SavedSettingsOptions& options,
                                                   SaveStatus* status) {
  SaveStatus ignored = SaveStatus::Ok;
  // Lets the code below report a status without testing for a null pointer each time.
  SaveStatus& outStatus = status ? *status : ignored;
  outStatus = SaveStatus::Ok;

  std::error_code ec;
  // A bare file name has an empty parent path, which create_directories would report as an error.
  // A folder that exists already is not an error.
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  if (ec) {
    core::Log::Error(
        fmt::format("Saved settings: cannot create the folder {}: {}", Quoted(file.parent_path()), ec.message()));
    outStatus = SaveStatus::ReadOnly;
    return nullptr;
  }

  // The first pass takes the file as found; the second runs only after that file was moved aside.
  // Moving is limited to the first pass, so a place that keeps yielding bad files ends in Corrupt
  // instead of an endless loop.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto impl = std::make_unique<Impl>();
    impl->busyTimeoutMs = options.busyTimeoutMs;
    // SQLite normally hands back a connection even when opening fails. It is kept in impl so that
    // the error text can be read from it and it is closed with the rest.
    int rc = sqlite3_open_v2(file.c_str(), &impl->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    CheckResult result;
    if (rc != SQLITE_OK) {
      result = {Check::Failed, rc, {}};
    } else {
      sqlite3_extended_result_codes(impl->db, 1);
      sqlite3_busy_timeout(impl->db, options.busyTimeoutMs);
      // Check before changing anything, so that a file that is not ours is set aside as it was.
      result = impl->CheckLayout();
      // Saved now because the next line replaces result, and Configure's result does not carry the
      // flag.
      const bool empty = result.empty;
      if (result.check == Check::Valid) result = impl->Configure(file);
      // Comes after Configure, so creating the table is already covered by the chosen journal and
      // sync settings, and before Prepare, whose statements name the table.
      if (result.check == Check::Valid && empty) result = impl->CreateLayout();
      if (result.check == Check::Valid) {
        rc = impl->Prepare();
        if (rc != SQLITE_OK) result = Impl::Fail(rc);
      }
    }

    if (result.check == Check::Valid) {
      // SQLite falls back to read-only access when a file cannot be opened for writing, so the
      // opening itself may succeed and this has to be asked separately.
      if (sqlite3_db_readonly(impl->db, "main") == 1) {
        core::Log::Warning(fmt::format("Saved settings: {} is read-only; changes will not be saved", Quoted(file)));
      }
      core::Log::Info(fmt::format("Saved settings: using {}", Quoted(file)));
      // The constructor is private, which rules out make_unique.
      return std::unique_ptr<SavedSettings>(new SavedSettings(std::move(impl), file));
    }
    if (result.check == Check::NotAStore && attempt == 0) {
      // Close without folding its log into it, so that both are set aside as they were.
      sqlite3_db_config(impl->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      // Closes the connection before the files are renamed. result stays usable afterwards because
      // its reason is a string of its own.
      impl.reset();
      const fs::path aside = SetAside(file);
      if (aside.empty()) {
        outStatus = SaveStatus::IoError;
        return nullptr;
      }
      core::Log::Warning(
          fmt::format("Saved settings: {} is not a valid settings store ({}); moved it to {} and "
                      "started a fresh store",
                      Quoted(file), result.reason, Quoted(aside)));
      continue;
    }
    // Status and message are taken while impl is still alive, since both may ask the connection
    // for details. NotAStore gets here only on the second pass, when the fresh file was refused as
    // well.
    outStatus = result.check == Check::NotAStore ? SaveStatus::Corrupt : StatusFrom(impl->db, result.rc);
    const std::string why = result.check == Check::NotAStore
                                ? result.reason
                                : Describe(impl->db, result.rc, outStatus, options.busyTimeoutMs);
    core::Log::Error(fmt::format("Saved settings: cannot open {}: {}", Quoted(file), why));
    return nullptr;
  }
  return nullptr;
}

SavedSettings* SavedSettings::Current() { return g_current; }
void SavedSettings::SetCurrent(SavedSettings* store) { g_current = store; }

SavedSettings::SavedSettings(std::unique_ptr<Impl> impl, fs::path file)
    : impl_(std::move(impl)), file_(std::move(file)) {}

// The comparison matters when stores overlap: if B was made current before A is destroyed, A's end
// must leave B in place.
SavedSettings::~SavedSettings() {
  if (g_current == this) g_current = nullptr;
}

namespace {

// Steps a read statement; logs and reports failures other than "no such key".
bool StepRead(sqlite3* db, sqlite3_stmt* stmt, std::string_view key, const fs::path& file, int busyMs,
              SaveStatus& status) {
  // Three outcomes: a row gives true and Ok; no row gives false and Ok, without a log entry; a
  // failure gives false and another status. After true the statement still stands on the row, so
  // the caller can read its columns until the reset.
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    status = SaveStatus::Ok;
    return true;
  }
  status = StatusFrom(db, rc);
  if (status != SaveStatus::Ok) {
    core::Log::Error(fmt::format("Saved settings: could not read \"{}\" from {}: {}", key, Quoted(file),
                                 Describe(db, rc, status, busyMs)));
  }
  return false;
}

}  // namespace

namespace {

constexpr std::int32_t kIntMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// A value read from a row, and what was unsound about the row (empty when nothing was).
template <typename T>
struct Reading {
  T value;
  std::string unsound;
  bool isDefault = false;  // the reader's default stands in for the row
};

// One column of the current row, in words for a warning.
std::string DescribeColumn(sqlite3_stmt* stmt, int column) {
  // The type is asked for before any value is fetched, because fetching a column as another type
  // can convert it and leave its reported type undefined.
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return fmt::format("the int {}", sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return fmt::format("the number {}", sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      constexpr std::size_t kShown = 40;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // The byte count is read after the text, so it belongs to the form just fetched. The cut is
      // in bytes: a 50-byte text shows its first 40 and an ellipsis.
      const std::string_view all(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
      return fmt::format("the text {:?}{}", all.substr(0, kShown), all.size() > kShown ? "…" : "");
    }
    case SQLITE_BLOB: {
      const int bytes = sqlite3_column_bytes(stmt, column);
      return fmt::format("a blob of {} byte{}", bytes, bytes == 1 ? "" : "s");
    }
    default: return "no value";
  }
}

// The current row (type, ival, fval, sval) in words for a warning.
std::string DescribeRow(sqlite3_stmt* stmt) {
  // The type code selects the column to describe, so a float row holding 2.5 gives "the float
  // 2.5", to which the caller adds what it had expected.
  switch (const int type = sqlite3_column_int(stmt, 0)) {
    case kTypeInt: return DescribeColumn(stmt, 1);
    case kTypeFloat:
      if (sqlite3_column_type(stmt, 2) == SQLITE_FLOAT) {
        return fmt::format("the float {}", sqlite3_column_double(stmt, 2));
      }
      return sqlite3_column_type(stmt, 2) == SQLITE_NULL ? "the float NaN" : DescribeColumn(stmt, 2);
    case kTypeString: return DescribeColumn(stmt, 3);
    default: return fmt::format("a row of the unknown type {}", type);
  }
}

std::string Outside(IntRange range) {
  if (range.lowest == kIntMin && range.highest == kIntMax) return "beyond the 32-bit range";
  return fmt::format("outside {} … {}", range.lowest, range.highest);
}

// Compares before casting, since casting a double that does not fit an int32 is undefined. With
// the full range, 3000000000 gives 2147483647. v must not be NaN: both comparisons would be false
// and the cast would be reached. IntFromRow rules that out first.
template <typename Number>
std::int32_t Clamped(Number v, IntRange range) {
  return v <= range.lowest ? range.lowest : v >= range.highest ? range.highest : static_cast<std::int32_t>(v);
}

// Accepts numbers from int and float rows and reports what it had to change. With a range of 0 to
// 10, a stored 12 reads as 10 with "12, outside 0 … 10". A row with no usable number gives
// defaultValue exactly as passed, without holding it to the range.
Reading<std::int32_t> IntFromRow(sqlite3_stmt* stmt, std::int32_t defaultValue, IntRange range) {
  const int type = sqlite3_column_int(stmt, 0);
  const int column = type == kTypeFloat ? 2 : 1;
  const int storage = sqlite3_column_type(stmt, column);
  if (type == kTypeInt && storage == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_column_int64(stmt, 1);
    if (v >= range.lowest && v <= range.highest) return {static_cast<std::int32_t>(v), {}};
    return {Clamped(v, range), fmt::format("{}, {}", v, Outside(range))};
  }
  const double d = storage == SQLITE_FLOAT ? sqlite3_column_double(stmt, column) : 0.0;
  if ((type == kTypeInt || type == kTypeFloat) && storage == SQLITE_FLOAT && !std::isnan(d)) {
    // Truncated toward zero, then held to the range.
    const std::int32_t nearest = Clamped(std::trunc(d), range);
    // A float row is reported even when its number is whole: 3.0 reads as 3, with a warning that
    // it is not an int.
    if (type == kTypeFloat) return {nearest, DescribeRow(stmt) + ", not an int"};
    // An int row can hold a fraction if it was edited from outside. The test uses d before
    // truncation, so 10.5 with a highest of 10 is reported as outside the range, while 2.7 reads
    // as 2 and is reported as not whole.
    if (d < range.lowest || d > range.highest) return {nearest, fmt::format("{}, {}", d, Outside(range))};
    return {nearest, fmt::format("{}, not a whole number", d)};
  }
  return {defaultValue, DescribeRow(stmt) + ", not an int", true};
}

// Unlike IntFromRow, this converts no other type: an int row gives the default with a warning.
Reading<float> FloatFromRow(sqlite3_stmt* stmt, float defaultValue) {
  if (sqlite3_column_int(stmt, 0) == kTypeFloat) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    switch (sqlite3_column_type(stmt, 2)) {
      case SQLITE_NULL: return {std::numeric_limits<float>::quiet_NaN(), {}};  // SQLite keeps NaN as NULL
      case SQLITE_FLOAT:
      case SQLITE_INTEGER: {
        const double d = sqlite3_column_double(stmt, 2);
        // Infinity is a legitimate float and passes unchanged. Finite values are compared before
        // the cast, as casting a double beyond the float range is undefined: 1e39 becomes the
        // largest float, and -1e39 its negative.
        if (std::isinf(d) || std::abs(d) <= kLargest) return {static_cast<float>(d), {}};
        return {static_cast<float>(std::copysign(kLargest, d)), fmt::format("{}, beyond the float range", d)};
      }
      default: break;
    }
  }
  return {defaultValue, DescribeRow(stmt) + ", not a float", true};
}

Reading<std::string> StringFromRow(sqlite3_stmt* stmt, std::string_view defaultValue) {
  if (sqlite3_column_int(stmt, 0) == kTypeString && sqlite3_column_type(stmt, 3) == SQLITE_TEXT) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
    // Built from the byte count, so text containing a zero byte is not cut short there.
    return {std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 3))), {}};
  }
  return {std::string(defaultValue), DescribeRow(stmt) + ", not a string", true};
}

std::string Shown(std::int32_t v) { return std::to_string(v); }
std::string Shown(float v) { return fmt::format("{}", v); }
std::string Shown(const std::string& v) { return fmt::format("{:?}", v); }

}  // namespace

// Shared path of the getters. A missing key and a failed read both return the default, and
// lastStatus_ tells them apart. convert must return values of its own, because use resets the
// statement on the way out. An unsound row still leaves Ok in lastStatus_, so an update continues
// from the repaired value.
template <typename T, typename Convert, typename Default>
T SavedSettings::Read(std::string_view key, Default defaultValue, Convert convert) const {
  StatementUse use(impl_->select);
  BindText(use.stmt, 1, key);
  if (!StepRead(impl_->db, use.stmt, key, file_, impl_->busyTimeoutMs, lastStatus_)) return T(defaultValue);
  Reading<T> reading = convert(use.stmt, defaultValue);
  // Once per key: a value edited from outside would otherwise be reported at every read.
  if (!reading.unsound.empty() && impl_->warnedKeys.insert(std::string(key)).second) {
    core::Log::Warning(fmt::format("Saved settings: \"{}\" in {} holds {}; reading it as {}{}", key, Quoted(file_),
                                   reading.unsound, reading.isDefault ? "the default " : "", Shown(reading.value)));
  }
  return std::move(reading.value);
}

std::int32_t SavedSettings::GetInt(std::string_view key, std::int32_t defaultValue, IntRange range) const {
  return Read<std::int32_t>(key, defaultValue,
                            [range](sqlite3_stmt* stmt, std::int32_t d) { return IntFromRow(stmt, d, range); });
}

float SavedSettings::GetFloat(std::string_view key, float defaultValue) const {
  return Read<float>(key, defaultValue, FloatFromRow);
}

std::string SavedSettings::GetString(std::string_view key, std::string_view defaultValue) const {
  return Read<std::string>(key, defaultValue, StringFromRow);
}

// True for a row of any type, even one whose value a getter would replace by its default. False
// can also mean that the read failed, which LastStatus then shows.
bool SavedSettings::HasKey(std::string_view key) const {
  StatementUse use(impl_->has);
  BindText(use.stmt, 1, key);
  return StepRead(impl_->db, use.stmt, key, file_, impl_->busyTimeoutMs, lastStatus_);
}

namespace {

// Runs one write statement as its own transaction; true once it is committed.
// `action` is "saved" or "removed"; a null key stands for every key.
bool StepWrite(sqlite3* db, sqlite3_stmt* stmt, const std::string_view* key, const char* action, const fs::path& file,
               int busyMs, SaveStatus& status) {
  // Transaction also sends its BEGIN and COMMIT through here, so a lock that cannot be had is
  // logged as the key not being saved. Inside such a transaction, true means that the statement
  // ran; the commit is still to come.
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) {
    status = SaveStatus::Ok;
    return true;
  }
  status = StatusFrom(db, rc);
  // StatusFrom also maps SQLITE_ROW to Ok, and a call that returns false must not leave Ok behind.
  if (status == SaveStatus::Ok) status = SaveStatus::IoError;
  const std::string what = key ? fmt::format("\"{}\" was not {}", *key, action) : "the settings were not cleared";
  const char* preposition = std::string_view(action) == "saved" ? "to" : "from";
  core::Log::Error(
      fmt::format("Saved settings: {} {} {}: {}", what, preposition, Quoted(file), Describe(db, rc, status, busyMs)));
  return false;
}

}  // namespace

bool SavedSettings::SetInt(std::string_view key, std::int32_t value) {
  StatementUse use(impl_->upsert);
  BindText(use.stmt, 1, key);
  sqlite3_bind_int(use.stmt, 2, kTypeInt);
  sqlite3_bind_int64(use.stmt, 3, value);
  // The unused columns are bound to NULL on purpose. The upsert statement is shared and keeps its
  // bindings across resets, so an earlier SetFloat's number, or a pointer to an earlier
  // SetString's text, would otherwise be written into this row.
  sqlite3_bind_null(use.stmt, 4);
  sqlite3_bind_null(use.stmt, 5);
  return StepWrite(impl_->db, use.stmt, &key, "saved", file_, impl_->busyTimeoutMs, lastStatus_);
}

// NaN needs no case of its own: SQLite stores it as NULL, and FloatFromRow turns a float row with
// NULL back into NaN.
bool SavedSettings::SetFloat(std::string_view key, float value) {
  StatementUse use(impl_->upsert);
  BindText(use.stmt, 1, key);
  sqlite3_bind_int(use.stmt, 2, kTypeFloat);
  sqlite3_bind_null(use.stmt, 3);
  sqlite3_bind_double(use.stmt, 4, static_cast<double>(value));  // every float is exact as a double
  sqlite3_bind_null(use.stmt, 5);
  return StepWrite(impl_->db, use.stmt, &key, "saved", file_, impl_->busyTimeoutMs, lastStatus_);
}

// The type code is replaced along with the value, so a key last saved as an int becomes a string
// row, and GetInt then answers with its default.
bool SavedSettings::SetString(std::string_view key, std::string_view value) {
  StatementUse use(impl_->upsert);
  BindText(use.stmt, 1, key);
  sqlite3_bind_int(use.stmt, 2, kTypeString);
  sqlite3_bind_null(use.stmt, 3);
  sqlite3_bind_null(use.stmt, 4);
  BindText(use.stmt, 5, value);
  return StepWrite(impl_->db, use.stmt, &key, "saved", file_, impl_->busyTimeoutMs, lastStatus_);
}

// Deleting a key that is not there also returns true, because a DELETE that matches no row still
// completes.
bool SavedSettings::DeleteKey(std::string_view key) {
  StatementUse use(impl_->remove);
  BindText(use.stmt, 1, key);
  return StepWrite(impl_->db, use.stmt, &key, "removed", file_, impl_->busyTimeoutMs, lastStatus_);
}

bool SavedSettings::DeleteAll() {
  StatementUse use(impl_->removeAll);
  return StepWrite(impl_->db, use.stmt, nullptr, "removed", file_, impl_->busyTimeoutMs, lastStatus_);
}

bool SavedSettings::Update(std::string_view key, const std::function<bool()>& readAndWrite) {
  // SQLite cannot begin a transaction inside another, and an inner update could change the value
  // that the outer one has already read. An update inside SaveTogether is allowed, as that sets
  // the other flag.
  if (impl_->updating) {
    core::ReportMisuse(fmt::format("saved settings: \"{}\" updated from inside another update", key));
    lastStatus_ = SaveStatus::IoError;
    return false;
  }
  const auto inner = [&] {
    impl_->updating = true;
    const bool done = readAndWrite();
    impl_->updating = false;
    return done;
  };
  // Inside SaveTogether the write lock is held already: the update is part of that transaction.
  return impl_->together ? inner() : Transaction(key, inner);
}

bool SavedSettings::SaveTogether(std::string_view what, const std::function<bool()>& writes) {
  if (impl_->updating || impl_->together) {
    core::ReportMisuse(fmt::format("saved settings: \"{}\" saved together from inside another update", what));
    lastStatus_ = SaveStatus::IoError;
    return false;
  }
  // The flag is set inside the body, so it is on only once BEGIN has succeeded; updates called by
  // writes see it and skip their own BEGIN.
  return Transaction(what, [&] {
    impl_->together = true;
    const bool done = writes();
    impl_->together = false;
    return done;
  });
}

bool SavedSettings::Transaction(std::string_view key, const std::function<bool()>& body) {
  {
    // The extra scope resets the BEGIN statement before the body runs. If the lock cannot be had,
    // the body is not run at all.
    StatementUse begin(impl_->begin);
    if (!StepWrite(impl_->db, begin.stmt, &key, "saved", file_, impl_->busyTimeoutMs, lastStatus_)) return false;
  }
  bool done = body();
  if (done) {
    StatementUse commit(impl_->commit);
    done = StepWrite(impl_->db, commit.stmt, &key, "saved", file_, impl_->busyTimeoutMs, lastStatus_);
  }
  // A failed commit may already have ended the transaction.
  if (!done && sqlite3_get_autocommit(impl_->db) == 0) {
    // Reached when the body returned false or the commit failed with the transaction still open,
    // as a busy commit leaves it. Without the rollback the write lock would stay held and the next
    // BEGIN would fail.
    const SaveStatus failure = lastStatus_;
    StatementUse rollback(impl_->rollback);
    // Stepped directly and not through StepWrite, so the rollback adds no log entry of its own.
    sqlite3_step(rollback.stmt);
    lastStatus_ = failure;
  }
  return done;
}

// With 120 stored and a change that subtracts 50, GetInt gives 120, SetInt writes 70 and 70 is
// returned. A missing key starts from defaultValue. If the commit fails the result is empty, even
// though next was already computed.
std::optional<std::int32_t> SavedSettings::UpdateInt(std::string_view key, std::int32_t defaultValue,
                                                     const std::function<std::int32_t(std::int32_t)>& change,
                                                     IntRange range) {
  std::int32_t next = 0;
  const bool saved = Update(key, [&] {
    const std::int32_t current = GetInt(key, defaultValue, range);
    // A failed read must not be taken for the default and written over the real value.
    if (lastStatus_ != SaveStatus::Ok) return false;
    // The range applies to the value read: a stored 12 with a highest of 10 reaches change as 10.
    // What change returns is saved as it is.
    next = change(current);
    return SetInt(key, next);
  });
  return saved ? std::optional(next) : std::nullopt;
}

std::optional<std::string> SavedSettings::UpdateString(std::string_view key, std::string_view defaultValue,
                                                       const std::function<std::string(const std::string&)>& change) {
  std::string next;
  const bool saved = Update(key, [&] {
    const std::string current = GetString(key, defaultValue);
    // As in UpdateInt, a failed read ends the update here, so the default does not overwrite text
    // that is still in the file.
    if (lastStatus_ != SaveStatus::Ok) return false;
    next = change(current);
    return SetString(key, next);
  });
  return saved ? std::optional(std::move(next)) : std::nullopt;
}

}  // namespace engine
