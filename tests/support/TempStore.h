#pragma once
// A scratch folder removed at the end of the test, and a saved-settings store inside one
// that is the program's current store while it lives.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/save/SavedSettings.h"

namespace testsupport {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varokett-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

class TempStore {
 public:
  explicit TempStore(engine::SavedSettingsOptions options = {}) {
    store_ = engine::SavedSettings::Open(File(), options);
    if (!store_) {
      ADD_FAILURE() << "could not open a store in " << dir_.Path();
      return;
    }
    engine::SavedSettings::SetCurrent(store_.get());
  }

  std::filesystem::path File() const { return engine::SavedSettings::FileIn(dir_.Path()); }
  const TempDir& Dir() const { return dir_; }
  engine::SavedSettings& operator*() { return *store_; }
  engine::SavedSettings* operator->() { return store_.get(); }
  // Closes the store (it stops being current); Reopen opens the same file again.
  void Close() { store_.reset(); }
  void Reopen() {
    store_ = engine::SavedSettings::Open(File());
    ASSERT_TRUE(store_);
    engine::SavedSettings::SetCurrent(store_.get());
  }

 private:
  TempDir dir_;  // declared first: outlives the store
  std::unique_ptr<engine::SavedSettings> store_;
};

}  // namespace testsupport
