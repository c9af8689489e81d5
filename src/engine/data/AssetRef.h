#pragma once
// A field that names an asset by resource path and holds it once loaded. In files it is
// the path string ("Cars/Hatchback", "DataAssets/GameSettings") or null; copies share
// the loaded asset.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

#include "engine/data/Resources.h"

namespace engine {

using Json = nlohmann::json;
class ReadContext;
struct WriteContext;

template <class T>
class AssetRef {
 public:
  AssetRef() = default;
  // Loads at once; a path that loads nothing logs and leaves the reference empty.
  explicit AssetRef(std::string path) : path_(std::move(path)) {
    if (!path_.empty()) asset_ = Resources::Load<T>(path_);
  }
  AssetRef(std::string path, std::shared_ptr<T> asset) : path_(std::move(path)), asset_(std::move(asset)) {}

  const std::string& path() const { return path_; }
  T* get() const { return asset_.get(); }
  const std::shared_ptr<T>& shared() const { return asset_; }
  T* operator->() const { return asset_.get(); }
  T& operator*() const { return *asset_; }
  explicit operator bool() const { return asset_ != nullptr; }
  void reset() {
    path_.clear();
    asset_.reset();
  }

  // File forms, defined in Reflection.h (which reads and writes fields).
  bool ReadJson(const Json& j, ReadContext& ctx);
  Json WriteJson(WriteContext&) const;

 private:
  std::string path_;
  std::shared_ptr<T> asset_;
};

}  // namespace engine
