#pragma once
// Where recordings live on disk: the data folder's replays/. Every finished event is kept
// there as an automatic file and the newest kAutoKept of those stay; a replay the player
// keeps is a copy under its own name that nothing removes by itself.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct ReplayRecord;

class ReplayStore {
 public:
  static constexpr size_t kAutoKept = 20;
  static constexpr const char* kExtension = ".vkreplay";
  static constexpr const char* kAutoPrefix = "event-";
  static constexpr const char* kKeptPrefix = "kept-";

  explicit ReplayStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // The replays folder beside the open saved-settings store; none without a store.
  static std::optional<ReplayStore> ForCurrentSaves();

  const std::filesystem::path& folder() const { return folder_; }

  // Writes a finished event under a new name and removes the oldest automatic files past
  // kAutoKept. Empty, with `error` set, when it could not be written.
  std::optional<std::filesystem::path> SaveFinished(const ReplayRecord& record, std::string* error = nullptr);
  // Copies a file into the folder as a kept replay, never removed by itself.
  std::optional<std::filesystem::path> Keep(const std::filesystem::path& file, std::string* error = nullptr);
  // Writes a recording straight into the folder as a kept replay.
  std::optional<std::filesystem::path> SaveKept(const ReplayRecord& record, std::string* error = nullptr);
  // The automatic files, oldest first.
  std::vector<std::filesystem::path> AutoFiles() const;
  std::vector<std::filesystem::path> KeptFiles() const;

 private:
  std::vector<std::filesystem::path> FilesWith(const std::string& prefix) const;
  // prefix + local time + a number that makes the name unused.
  std::filesystem::path NewName(const std::string& prefix) const;
  void Prune() const;

  std::filesystem::path folder_;
};

}  // namespace game
