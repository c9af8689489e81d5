#pragma once
// A second, raw connection to a store's file, as another program (or a player with the
// sqlite3 tool) would hold it: for planting rows the game never writes and for holding locks.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/save/SavedSettings.h"

namespace testsupport {

struct RawConnection {
  sqlite3* db = nullptr;
  explicit RawConnection(const std::filesystem::path& file) { EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK); }
  ~RawConnection() { sqlite3_close(db); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
  // First column of the first row as text ("NULL" for no value, "<error>" when there is no row).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(stmt, 0);
      out = text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    sqlite3_finalize(stmt);
    return out;
  }
};

// The store in `file`, opened once SQLite's integrity check on its own connection passes;
// null when it does not open.
inline std::unique_ptr<engine::SavedSettings> OpenCheckedStore(const std::filesystem::path& file) {
  {
    RawConnection raw(file);
    EXPECT_EQ(raw.Text("PRAGMA integrity_check"), "ok");
  }
  return engine::SavedSettings::Open(file);
}

}  // namespace testsupport
