#pragma once
// A field that names an asset by resource path and holds it once loaded. In files it is
// the path string ("Cars/Hatchback", "DataAssets/GameSettings") or null; copies share
// the loaded asset.
#include <memory>
#include <string>
#include <utility>

#include "engine/data/Resources.h"

namespace engine {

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

  bool ReadJson(const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
      reset();
      return true;
    }
    if (!j.is_string()) {
      ctx.Error("expected a resource path, found " + detail::JsonKind(j));
      return false;
    }
    path_ = j.get<std::string>();
    std::string whyNot;
    asset_ = Resources::TryLoad<T>(path_, &whyNot);
    if (!asset_) ctx.Error("missing asset: " + whyNot);
    return asset_ != nullptr;
  }
  Json WriteJson(WriteContext&) const { return path_.empty() ? Json(nullptr) : Json(path_); }

 private:
  std::string path_;
  std::shared_ptr<T> asset_;
};

}  // namespace engine
