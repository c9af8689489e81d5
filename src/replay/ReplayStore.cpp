/*
 * Keeps recordings as files in one folder, with the file name as the only index: the prefix tells
 * automatic from kept, and the rest gives the order. Saving makes the folder, picks a new name,
 * then writes; an automatic save ends by pruning. Pruning lists the automatic prefix alone, so
 * kept files are out of its reach. No list is held in memory, so each call reads the folder
 * afresh.
 */
#include "replay/ReplayStore.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "core/Log.h"
#include "engine/save/SavedSettings.h"
#include "replay/ReplayFile.h"

namespace game {
namespace fs = std::filesystem;

std::optional<ReplayStore> ReplayStore::ForCurrentSaves() {
  const engine::SavedSettings* saves = engine::SavedSettings::Current();
  if (saves == nullptr) return std::nullopt;
  return ReplayStore(saves->File().parent_path() / "replays");
}

// A folder that is absent or cannot be opened sets `ec`, which ends the loop at once and gives an
// empty list.
std::vector<fs::path> ReplayStore::FilesWith(const std::string& prefix) const {
  std::vector<fs::path> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) && it->path().extension() == kExtension && it->is_regular_file(ec)) {
      found.push_back(it->path());
    }
  }
  // The names carry the time and a running number, so their order is the order of saving.
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<fs::path> ReplayStore::AutoFiles() const { return FilesWith(kAutoPrefix); }
std::vector<fs::path> ReplayStore::KeptFiles() const { return FilesWith(kKeptPrefix); }

fs::path ReplayStore::NewName(const std::string& prefix) const {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  // A fixed-width number after the time keeps names of the same second in order: one past
  // the highest of that second.
  const std::string head = prefix + stamp + "_";
  int next = 0;
  // The full head is the prefix here, so just names from this same second count: with 000 and 001
  // present, `next` ends at 2 and the suffix is "002".
  for (const fs::path& p : FilesWith(head)) {
    const std::string name = p.stem().string();
    next = std::max(next, std::atoi(name.c_str() + head.size()) + 1);
  }
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%03d", next);
  return folder_ / (head + suffix + kExtension);
}

void ReplayStore::Prune() const {
  std::vector<fs::path> files = AutoFiles();
  if (files.size() <= kAutoKept) return;
  // Adding on the left avoids unsigned wrap-around. With 23 files, indices 0 to 2 go, the oldest
  // three.
  for (size_t i = 0; i + kAutoKept < files.size(); ++i) {
    std::error_code ec;
    fs::remove(files[i], ec);
  }
}

std::optional<fs::path> ReplayStore::SaveFinished(const ReplayRecord& record, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path path = NewName(kAutoPrefix);
  if (!WriteReplayFile(path, record, error)) return std::nullopt;
  // Pruning waits for a successful write, so a failed save costs no older recording.
  Prune();
  return path;
}

std::optional<fs::path> ReplayStore::SaveKept(const ReplayRecord& record, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path path = NewName(kKeptPrefix);
  if (!WriteReplayFile(path, record, error)) return std::nullopt;
  return path;
}

std::optional<fs::path> ReplayStore::Keep(const fs::path& file, std::string* error) {
  std::error_code ec;
  fs::create_directories(folder_, ec);
  const fs::path path = NewName(kKeptPrefix);
  // Copied beside and renamed, so a full disk leaves no cut copy among the replays.
  fs::path part = path;
  // The added ending becomes the path's extension, so FilesWith skips the unfinished copy.
  part += ".part";
  fs::copy_file(file, part, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(part, path, ec);
  if (ec) {
    if (error != nullptr) *error = "cannot keep " + file.string() + ": " + ec.message();
    std::error_code ignored;
    fs::remove(part, ignored);
    return std::nullopt;
  }
  return path;
}

}  // namespace game
