#pragma once
// The saved-settings store: 32-bit ints, 32-bit floats and strings by key, kept across
// launches in one SQLite database file (default name "settings.db").
//
// File layout (inspect it with `sqlite3 settings.db 'SELECT * FROM settings'`):
//
//   CREATE TABLE settings(
//     key  TEXT PRIMARY KEY NOT NULL,  -- the key exactly as the game spells it
//     type INTEGER NOT NULL,           -- 1 int, 2 float, 3 string (stable codes)
//     ival INTEGER,                    -- the value of an int row, else NULL
//     fval REAL,                       -- the value of a float row (NULL stands for NaN; -0 reads as 0)
//     sval TEXT);                      -- the value of a string row (UTF-8), else NULL
//   PRAGMA user_version = 1;           -- layout version
//
// Every Set/Delete/Update is its own transaction and is on disk before the call returns;
// a failed call (false or empty) changed nothing and the reason was logged. Several
// programs may share one store: an Update reads and writes its key under the store's
// write lock, so no other program's change can come between and be lost.
//
// A row that does not hold a sound value for the reader (edited or damaged from outside)
// is logged as a warning once per key, naming the key. An int reader takes the nearest
// sound int from a number (a fraction truncated toward zero, a value beyond 32 bits or
// the reader's range clamped, a float row likewise); anything else (text, a blob, no
// value, another type) reads as the reader's default.
//
// The program owns the store and makes it reachable for game code:
//
//   auto store = engine::SavedSettings::Open(
//       engine::SavedSettings::FileIn(engine::SavedSettings::ResolveDataDir(dataDirOption)));
//   engine::SavedSettings::SetCurrent(store.get());   // cleared again when store dies
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class SaveStatus {
  Ok,
  Busy,      // another program held the store's write lock longer than the busy timeout
  Full,      // the disk (or a size limit) had no room for the change
  ReadOnly,  // the file or its folder cannot be written
  Corrupt,   // the file went bad while open
  IoError,   // any other failure to read or write the file
  NotOpen,   // no store (SavedSettings::Current() is empty)
};

const char* ToString(SaveStatus status);

// The ints a key can soundly hold; a stored int outside reads as the nearest end.
struct IntRange {
  std::int32_t lowest = INT32_MIN;
  std::int32_t highest = INT32_MAX;
};

struct SavedSettingsOptions {
  int busyTimeoutMs = 2000;  // how long a write waits for another program's lock (ms); typical 2000
};

class SavedSettings {
 public:
  static constexpr const char* kFileName = "settings.db";
  static constexpr const char* kDataDirEnv = "VAROKETT_DATA_DIR";

  // The folder saves live in: `overrideDir` when given and not empty, else
  // $VAROKETT_DATA_DIR, else $XDG_DATA_HOME/varokett (absolute paths only), else
  // ~/.local/share/varokett. Nothing is created here.
  static std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& overrideDir = {});
  static std::filesystem::path FileIn(const std::filesystem::path& dataDir) { return dataDir / kFileName; }

  // Opens the store at `file`, creating its folder and a fresh store when missing. A file
  // that is not a valid store is moved aside (settings.db.corrupt-<n>) with a warning and
  // a fresh one is made. Returns null with an error logged (and *status set) when the
  // store cannot be used, e.g. while another program holds its lock.
  static std::unique_ptr<SavedSettings> Open(const std::filesystem::path& file,
                                             const SavedSettingsOptions& options = {}, SaveStatus* status = nullptr);

  // The program's store for game code; null when none is open. The store clears it on
  // destruction if it is still the current one.
  static SavedSettings* Current();
  static void SetCurrent(SavedSettings* store);

  ~SavedSettings();
  SavedSettings(const SavedSettings&) = delete;
  SavedSettings& operator=(const SavedSettings&) = delete;

  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0, IntRange range = {}) const;
  float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
  bool HasKey(std::string_view key) const;

  bool SetInt(std::string_view key, std::int32_t value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view key);
  bool DeleteAll();

  // Reads the key as GetInt/GetString would, saves what `change` makes of it and returns
  // the saved value, all in one transaction that holds the write lock (waiting up to the
  // busy timeout for another program's). Empty when nothing was saved. `change` must not
  // call this store.
  std::optional<std::int32_t> UpdateInt(std::string_view key, std::int32_t defaultValue,
                                        const std::function<std::int32_t(std::int32_t)>& change, IntRange range = {});
  std::optional<std::string> UpdateString(std::string_view key, std::string_view defaultValue,
                                          const std::function<std::string(const std::string&)>& change);

  // Runs `writes` (this store's reads, writes and updates) as one transaction under the
  // write lock: all of them are saved, or none when it returns false (it must return false
  // once a write failed) or the commit fails. A purchase is its price and its unlock together,
  // so no crash can leave one without the other. `what` names it in messages.
  bool SaveTogether(std::string_view what, const std::function<bool()>& writes);

  // Outcome of the last call on this store (reads included).
  SaveStatus LastStatus() const { return lastStatus_; }
  const std::filesystem::path& File() const { return file_; }

 private:
  struct Impl;
  SavedSettings(std::unique_ptr<Impl> impl, std::filesystem::path file);
  // One key's read through `convert`, with the once-per-key warning for an unsound row.
  template <typename T, typename Convert, typename Default>
  T Read(std::string_view key, Default defaultValue, Convert convert) const;
  // Runs `readAndWrite` inside one immediate transaction (or the SaveTogether one around it).
  bool Update(std::string_view key, const std::function<bool()>& readAndWrite);
  // Begins an immediate transaction, runs `body` and commits when it returns true, else rolls back.
  bool Transaction(std::string_view key, const std::function<bool()>& body);

  std::unique_ptr<Impl> impl_;
  std::filesystem::path file_;
  mutable SaveStatus lastStatus_ = SaveStatus::Ok;
};

}  // namespace engine
