#pragma once
// Resources by path under the assets folder. One entry point for every kind of asset:
//
//   auto cars = engine::Resources::Load<game::Cars>("DataAssets/Cars");   // assets/DataAssets/Cars.json
//   auto text = engine::Resources::Load<engine::TextAsset>("Lang/Strings"); // assets/Lang/Strings.txt
//   auto shell = engine::Resources::Load<engine::EntityTemplate>("Utility"); // assets/Templates/Utility.json
//
// Each kind says where it lives through AssetLoader<T> (folder under assets/, file
// extensions tried in order, and how to read the file). A data asset is any record with
// a Visit list, read from JSON (loading one takes Reflection.h). New kinds (textures,
// meshes) add a specialisation.
//
// Loaded assets are cached by kind and path and shared; Unload drops the cache's hold
// (holders keep theirs), UnloadUnused drops what nobody else holds. Resource paths are
// relative, '/'-separated, without extension; ".." or absolute paths are refused.
// The assets folder is $VAROKETT_ASSETS when set, else the source tree's assets/.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "core/Log.h"

namespace engine {

// A text file as it is.
struct TextAsset {
  std::string text;
};

std::optional<std::string> ReadTextFile(const std::filesystem::path& file, const std::string& displayName);

// How each kind of asset is found and read: a folder under assets/, the file extensions
// tried in order, and a Load function. The default kind, a data asset (a record read from
// JSON), is defined in Reflection.h; other kinds specialise this.
template <class T>
struct AssetLoader;

template <>
struct AssetLoader<TextAsset> {
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 4> kExtensions = {".txt", ".json", ".csv", ".xml"};
  static std::shared_ptr<TextAsset> Load(const std::filesystem::path& file, const std::string& displayName);
};

class Resources {
 public:
  static constexpr const char* kAssetsEnv = "VAROKETT_ASSETS";

  static std::filesystem::path Root();
  // Tests point the loader at their own folder (the cache lets go of the old one's); empty restores the default.
  static void SetRoot(std::filesystem::path root);

  // Relative, '/'-separated names only: no "..", ".", empty parts, backslashes or absolute paths.
  static bool IsSafePath(std::string_view resourcePath);
  // The file a resource path names, trying each extension; nullopt (with the reason) when
  // the path is unsafe or no file exists.
  static std::optional<std::filesystem::path> Find(std::string_view folder, std::string_view resourcePath,
                                                   std::span<const std::string_view> extensions,
                                                   std::string* whyNot = nullptr);

  // Loads (or returns the cached) asset; logs the reason and returns null when it cannot.
  // A file that failed is not read again until it changes, and its failure is logged once.
  template <class T>
  static std::shared_ptr<T> Load(std::string_view path) {
    std::string whyNot;
    bool told = false;
    std::shared_ptr<T> asset = TryLoad<T>(path, &whyNot, &told);
    if (!asset && !told) core::Log::Error(whyNot);
    return asset;
  }
  // The same without logging the failure itself (the caller reports it with more context).
  // `told` is set when the reason is in the log already (the loader said it, or the file
  // failed before and is unchanged).
  template <class T>
  static std::shared_ptr<T> TryLoad(std::string_view path, std::string* whyNot, bool* told = nullptr);

  template <class T>
  static bool IsLoaded(std::string_view path) {
    return FindEntry(typeid(T), path) != nullptr;
  }
  // The first loaded asset of a type, in load order (or null).
  template <class T>
  static T* FindFirstLoaded() {
    return FindFirstLoadedShared<T>().get();
  }
  template <class T>
  static std::shared_ptr<T> FindFirstLoadedShared() {
    for (const Entry& e : Cache()) {
      if (e.type == std::type_index(typeid(T))) return std::static_pointer_cast<T>(e.asset);
    }
    return nullptr;
  }

  // Drops the cache's hold on every kind loaded from this path; false when nothing was loaded.
  static bool Unload(std::string_view path);
  static bool Unload(const char* path) { return Unload(std::string_view(path)); }
  static bool Unload(const std::string& path) { return Unload(std::string_view(path)); }
  // Drops the cache's hold on this asset; false when the cache did not hold it.
  static bool Unload(const void* asset);
  // Drops every asset nobody but the cache holds (repeats while that frees others); returns the count.
  static int UnloadUnused();
  static void UnloadAll();
  static size_t LoadedCount() { return Cache().size(); }

 private:
  struct Entry {
    std::type_index type;
    std::string path;
    std::shared_ptr<void> asset;
  };
  static std::vector<Entry>& Cache();
  static const Entry* FindEntry(std::type_index type, std::string_view path);
  // Files that could not be loaded, as they were then: a file is read again once it changes.
  struct Failure {
    std::type_index type;
    std::string path;
    std::filesystem::path file;
    std::filesystem::file_time_type written;
    std::uintmax_t size;
    std::string reason;
  };
  static std::vector<Failure>& Failures();
  // The reason an unchanged file failed before, or null.
  static const std::string* KnownFailure(std::type_index type, std::string_view path,
                                         const std::filesystem::path& file);
  static void RememberFailure(std::type_index type, std::string_view path, const std::filesystem::path& file,
                              const std::string& reason);
  // Guards against an asset that (through its references) needs itself while loading.
  static bool BeginLoading(std::type_index type, std::string_view path);
  static void EndLoading(std::type_index type, std::string_view path);
  static std::string DisplayName(std::string_view folder, std::string_view path, const std::filesystem::path& file);
};

template <class T>
std::shared_ptr<T> Resources::TryLoad(std::string_view path, std::string* whyNot, bool* told) {
  if (const Entry* e = FindEntry(typeid(T), path)) return std::static_pointer_cast<T>(e->asset);
  using Loader = AssetLoader<T>;
  std::string reason;
  std::optional<std::filesystem::path> file = Find(Loader::kFolder, path, Loader::kExtensions, &reason);
  if (!file) {
    if (whyNot) *whyNot = reason;
    return nullptr;
  }
  if (const std::string* known = KnownFailure(typeid(T), path, *file)) {
    if (whyNot) *whyNot = *known;
    if (told) *told = true;
    return nullptr;
  }
  if (!BeginLoading(typeid(T), path)) {
    if (whyNot) *whyNot = "Resource '" + std::string(path) + "' refers to itself while loading";
    return nullptr;
  }
  // A loader that can say why it failed takes a third argument; the others log it themselves.
  const std::string displayName = DisplayName(Loader::kFolder, path, *file);
  std::string failure;
  std::shared_ptr<T> asset;
  if constexpr (requires { Loader::Load(*file, displayName, &failure); }) {
    asset = Loader::Load(*file, displayName, &failure);
  } else {
    asset = Loader::Load(*file, displayName);
  }
  EndLoading(typeid(T), path);
  if (!asset) {
    // Loaders without a reason to give have logged it themselves.
    if (failure.empty()) {
      failure = displayName + " could not be read";
      if (told) *told = true;
    }
    RememberFailure(typeid(T), path, *file, failure);
    if (whyNot) *whyNot = failure;
    return nullptr;
  }
  Cache().push_back(Entry{typeid(T), std::string(path), asset});
  return asset;
}

// The one asset of a type game code reaches as T::I(): the asset it loaded, or else the
// first loaded asset of that type. It does not keep the asset alive; the cache does.
template <class T>
class LoadedAsset {
 public:
  T* Get() {
    std::shared_ptr<T> loaded = held_.lock();
    if (!loaded) {
      loaded = Resources::FindFirstLoadedShared<T>();
      held_ = loaded;
    }
    return loaded.get();
  }
  // Unloads a previous copy, then loads the asset at `path`.
  T* Reload(std::string_view path) {
    Unload();
    std::shared_ptr<T> loaded = Resources::Load<T>(path);
    held_ = loaded;
    return loaded.get();
  }
  void Unload() {
    if (std::shared_ptr<T> loaded = held_.lock()) Resources::Unload(static_cast<const void*>(loaded.get()));
    held_.reset();
  }

 private:
  std::weak_ptr<T> held_;
};

// Resources::TryLoad, for fields that name assets.
template <class T>
std::shared_ptr<T> LoadAssetByPath(std::string_view path, std::string* whyNot) {
  return Resources::TryLoad<T>(path, whyNot);
}

}  // namespace engine
