/*
 * Finds, reads and caches assets: a resource path becomes a file under the assets folder, the file
 * becomes text or JSON, and lists shared by the whole process remember the outcome. TryLoad in the
 * header drives the pieces in a fixed order: cache lookup, Find, KnownFailure, BeginLoading, the
 * loader, EndLoading, then a cache entry or RememberFailure. The cache, the failures, the running
 * loads and the root override are function-local statics, made on first use. Nothing here locks
 * them, so calls from several threads must not overlap.
 */
#include "engine/data/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/data/Reflection.h"

namespace engine {
namespace fs = std::filesystem;

namespace {
// An empty path means that no override is set.
fs::path& RootOverride() {
  static fs::path root;
  return root;
}

// The type is part of the key because one path may be loaded as several kinds, each a load of its
// own.
struct LoadingKey {
  std::type_index type;
  std::string path;
};
// Holds more than one key while a loader loads further assets that its own file names.
std::vector<LoadingKey>& Loading() {
  static std::vector<LoadingKey> loading;
  return loading;
}

// Line and column of a byte offset, for syntax errors people can find.
std::pair<int, int> LineAndColumn(const std::string& text, size_t offset) {
  int line = 1;
  int column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}
}  // namespace

std::optional<std::string> ReadTextFile(const fs::path& file, const std::string& displayName) {
  // Binary mode keeps line endings as they are on disk, so the parser's byte offsets fit the file.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    core::Log::Error(displayName + ": cannot be opened");
    return std::nullopt;
  }
  std::ostringstream buffer;
  // An empty file inserts nothing and yields an empty string; nullopt is kept for files that
  // cannot be opened.
  buffer << in.rdbuf();
  return buffer.str();
}

std::optional<Json> ReadJsonFile(const fs::path& file, const std::string& displayName) {
  std::optional<std::string> text = ReadTextFile(file, displayName);
  if (!text) return std::nullopt;
  try {
    return Json::parse(*text);
  } catch (const Json::parse_error& e) {
    // The byte offset points just past the offending character.
    const size_t at = e.byte > 0 ? e.byte - 1 : 0;
    const auto [line, column] = LineAndColumn(*text, at);
    std::string what = e.what();
    const size_t colon = what.find(": ", what.find("parse error"));
    if (colon != std::string::npos) what = what.substr(colon + 2);
    core::Log::Error(displayName + ": syntax error at line " + std::to_string(line) + ", column " +
                     std::to_string(column) + ": " + what);
    return std::nullopt;
  } catch (const Json::out_of_range& e) {
    // Well-formed but beyond any double ("1e400"): the reader says so instead of throwing
    // past every loader.
    std::string what = e.what();
    if (const size_t tag = what.find("] "); tag != std::string::npos) what = what.substr(tag + 2);
    core::Log::Error(displayName + ": a number is too large: " + what);
    return std::nullopt;
  }
}

std::shared_ptr<TextAsset> AssetLoader<TextAsset>::Load(const fs::path& file, const std::string& displayName) {
  std::optional<std::string> text = ReadTextFile(file, displayName);
  // Null without a reason is enough here: ReadTextFile has logged the cause, and TryLoad counts
  // such a failure as told.
  if (!text) return nullptr;
  auto asset = std::make_shared<TextAsset>();
  asset->text = std::move(*text);
  return asset;
}

std::shared_ptr<JsonAsset> AssetLoader<JsonAsset>::Load(const fs::path& file, const std::string& displayName) {
  std::optional<Json> doc = ReadJsonFile(file, displayName);
  if (!doc) return nullptr;
  auto asset = std::make_shared<JsonAsset>();
  asset->document = std::move(*doc);
  return asset;
}

// ---- resources ------------------------------------------------------------------

fs::path Resources::Root() {
  // The order is override, then a non-empty environment variable, then the built-in folder. It is
  // worked out anew on each call, so a changed variable counts from the next lookup.
  if (!RootOverride().empty()) return RootOverride();
  if (const char* env = std::getenv(kAssetsEnv); env != nullptr && *env != '\0') return fs::path(env);
  return fs::path(VAROKETT_ASSET_DIR);
}

void Resources::SetRoot(fs::path root) {
  // Must be taken before the override changes, because Root() reads the override.
  const fs::path before = Root();
  RootOverride() = std::move(root);
  // Happens even when the root stays the same, so setting it again also lets failed files be
  // retried.
  Failures().clear();
  // What the cache holds was read from the old folder; a load must read the new one's file.
  if (Root() != before) UnloadAll();
}

bool Resources::IsSafePath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  if (path.find(':') != std::string_view::npos) return false;  // drive letters and URLs
  size_t start = 0;
  // The bound is <= so that a trailing slash is caught: for "Cars/" the second round starts at 5,
  // the size, and finds an empty part.
  while (start <= path.size()) {
    const size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

std::optional<fs::path> Resources::Find(std::string_view folder, std::string_view path,
                                        std::span<const std::string_view> extensions, std::string* whyNot) {
  if (!IsSafePath(path)) {
    if (whyNot)
      *whyNot =
          "Resource path '" + std::string(path) + "' is refused: it must be a relative path inside the assets folder";
    return std::nullopt;
  }
  const fs::path root = Root();
  fs::path base = folder.empty() ? root : root / fs::path(folder);
  std::string tried;
  for (std::string_view ext : extensions) {
    // The extension is appended as text, so dots in the path survive: "Body.v2" with ".json" gives
    // "Body.v2.json". The first extension that names a regular file wins.
    fs::path file = base / fs::path(std::string(path) + std::string(ext));
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) {
      // A link inside the folder must not lead outside it either.
      const fs::path real = fs::weakly_canonical(file, ec);
      const fs::path realRoot = fs::weakly_canonical(root, ec);
      // Paths are compared part by part, not by character, so "/data/assets2" does not count as
      // inside "/data/assets". Reaching rootEnd means that the whole root matched.
      const auto [rootEnd, fileIt] = std::mismatch(realRoot.begin(), realRoot.end(), real.begin(), real.end());
      (void)fileIt;
      if (rootEnd != realRoot.end()) {
        if (whyNot) *whyNot = "Resource '" + std::string(path) + "' leads outside the assets folder";
        return std::nullopt;
      }
      // Returns the path as joined, not the resolved one, so names shown later use the link's own
      // name.
      return file;
    }
    if (!tried.empty()) tried += ", ";
    tried += file.string();
  }
  if (whyNot) *whyNot = "Resource not found: '" + std::string(path) + "' (looked for " + tried + ")";
  return std::nullopt;
}

// Entries stay in load order, which FindFirstLoaded relies on.
std::vector<Resources::Entry>& Resources::Cache() {
  static std::vector<Entry> cache;
  return cache;
}

// The pointer goes stale when the cache next grows or shrinks, so copy what you need from it at
// once.
const Resources::Entry* Resources::FindEntry(std::type_index type, std::string_view path) {
  for (const Entry& e : Cache()) {
    if (e.type == type && e.path == path) return &e;
  }
  return nullptr;
}

std::vector<Resources::Failure>& Resources::Failures() {
  static std::vector<Failure> failures;
  return failures;
}

namespace {
// When and how large the file was written; a file that cannot be looked at reads as never written.
std::pair<fs::file_time_type, std::uintmax_t> Written(const fs::path& file) {
  std::error_code ec;
  const fs::file_time_type when = fs::last_write_time(file, ec);
  if (ec) return {fs::file_time_type::min(), 0};
  const std::uintmax_t size = fs::file_size(file, ec);
  return {when, ec ? 0 : size};
}
}  // namespace

// RememberFailure keeps one entry per type and path, so the first match decides. Another file
// (say, one with an earlier extension has appeared), time or size gives null, and the load is
// tried again.
const std::string* Resources::KnownFailure(std::type_index type, std::string_view path, const fs::path& file) {
  for (const Failure& f : Failures()) {
    if (f.type != type || f.path != path) continue;
    if (f.file == file && Written(file) == std::pair{f.written, f.size}) return &f.reason;
    return nullptr;
  }
  return nullptr;
}

void Resources::RememberFailure(std::type_index type, std::string_view path, const fs::path& file,
                                const std::string& reason) {
  auto& failures = Failures();
  std::erase_if(failures, [&](const Failure& f) { return f.type == type && f.path == path; });
  const auto [written, size] = Written(file);
  failures.push_back(Failure{type, std::string(path), file, written, size, reason});
}

// False means that this very asset is already being loaded further up the call chain. Each true
// must be paired with EndLoading, or the path stays refused for that type.
bool Resources::BeginLoading(std::type_index type, std::string_view path) {
  for (const LoadingKey& k : Loading()) {
    if (k.type == type && k.path == path) return false;
  }
  Loading().push_back({type, std::string(path)});
  return true;
}

void Resources::EndLoading(std::type_index type, std::string_view path) {
  auto& loading = Loading();
  auto it = std::find_if(loading.begin(), loading.end(),
                         [&](const LoadingKey& k) { return k.type == type && k.path == path; });
  if (it != loading.end()) loading.erase(it);
}

std::string Resources::DisplayName(std::string_view folder, std::string_view path, const fs::path& file) {
  std::string name = folder.empty() ? std::string() : std::string(folder) + "/";
  // The file is the path's last part plus the extension that matched, which may have
  // more than one dot ("Body.mesh.json").
  const std::string fileName = file.filename().string();
  // For folder "Templates", path "Cars/Body" and file "Body.mesh.json", the stem is 4 long, the
  // rest is ".mesh.json", and the result is "Templates/Cars/Body.mesh.json".
  const size_t stem = fs::path(std::string(path)).filename().string().size();
  return name + std::string(path) + (stem <= fileName.size() ? fileName.substr(stem) : file.extension().string());
}

bool Resources::Unload(std::string_view path) {
  // Forgets failures too, so a file that could not be loaded is read again next time, even if this
  // call returns false.
  std::erase_if(Failures(), [&](const Failure& f) { return f.path == path; });
  // Move out first: releasing an asset may release (and unload) others it held.
  std::vector<std::shared_ptr<void>> released;
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) {
    if (it->path == path) {
      released.push_back(std::move(it->asset));
      it = cache.erase(it);
    } else {
      ++it;
    }
  }
  return !released.empty();
}

bool Resources::Unload(const void* asset) {
  std::shared_ptr<void> released;
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->asset.get() == asset) {
      // The asset is destroyed only when the function returns, after the erase, so a destructor
      // that changes the cache cannot disturb this loop.
      released = std::move(it->asset);
      cache.erase(it);
      return true;
    }
  }
  return false;
}

int Resources::UnloadUnused() {
  int count = 0;
  bool again = true;
  while (again) {
    again = false;
    // Lives for one pass. If A alone holds B, the first pass takes A and frees it at the end of
    // the pass, the second finds B with a count of 1, and the third finds nothing; the result is
    // 2.
    std::vector<std::shared_ptr<void>> released;
    auto& cache = Cache();
    for (auto it = cache.begin(); it != cache.end();) {
      // A count of 1 is the cache's own hold.
      if (it->asset.use_count() == 1) {
        released.push_back(std::move(it->asset));
        it = cache.erase(it);
        ++count;
        again = true;
      } else {
        ++it;
      }
    }
  }
  return count;
}

void Resources::UnloadAll() {
  Failures().clear();
  // Swapping first lets destructors that call back into Resources see an empty cache. The loop
  // repeats in case one of them loaded something meanwhile.
  while (!Cache().empty()) {
    std::vector<Entry> all;
    all.swap(Cache());
    all.clear();
  }
}

}  // namespace engine
