#pragma once
// A template as headers name it (fields, lookups); building and copying trees is in SceneFile.h.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/data/Resources.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace engine {

// A loaded template: a dormant prototype tree that copies are made from.
class EntityTemplate {
 public:
  EntityTemplate(Entity& root, std::string name) : root_(root), name_(std::move(name)) {}
  ~EntityTemplate();
  EntityTemplate(const EntityTemplate&) = delete;
  EntityTemplate& operator=(const EntityTemplate&) = delete;

  Entity* root() const { return root_.get(); }
  const std::string& name() const { return name_; }
  // A component on the prototype's root, for reading authored values without a copy.
  template <class T>
  T* GetComponent() const {
    return root() != nullptr ? root()->GetComponent<T>() : nullptr;
  }

 private:
  Ref<Entity> root_;
  std::string name_;
};

// Templates live under assets/Templates/: "Utility" is assets/Templates/Utility.json.
template <>
struct AssetLoader<EntityTemplate> {
  static constexpr std::string_view kFolder = "Templates";
  static constexpr std::array<std::string_view, 1> kExtensions = {".json"};
  static std::shared_ptr<EntityTemplate> Load(const std::filesystem::path& file, const std::string& displayName,
                                              std::string* whyNot);
};

}  // namespace engine
