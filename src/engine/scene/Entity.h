#pragma once
// An entity in a scene: name, tag, layer, active flags, a transform and components.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

class Entity : public Object {
 public:
  Entity(Scene& scene, std::string name);
  ~Entity() override;

  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  // Layers are 0..31; physics re-reads the layer when it changes.
  void SetLayer(int layer);
  unsigned layerVersion() const { return layerVersion_; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and every parent active.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Survives scene loads (the shell, bridges, reward receivers); only for root entities.
  void KeepOnLoad();
  bool keepOnLoad() const { return keepOnLoad_; }

  template <class T>
  T& AddComponent();
  Component* AddComponent(const ComponentType& type);
  template <class T>
  T* GetComponent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls every listener of that name on this entity's components (active entities only).
  // Returns whether anything listened.
  bool SendMessage(std::string_view message, std::string_view argument = {});

 private:
  friend class Scene;
  friend class Transform;
  friend class Component;

  Component& Attach(std::unique_ptr<Component> component, const ComponentType& type);
  void RefreshActive(bool parentActive);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const;

  Scene* scene_;
  Transform transform_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  unsigned layerVersion_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool keepOnLoad_ = false;
  bool destroying_ = false;
  size_t ownerIndex_ = 0;
  std::vector<std::unique_ptr<Component>> components_;
};

// ---- templates ------------------------------------------------------------

namespace detail {

// A component as T, or null. dynamic_cast compares type names as strings with this
// compiler, and lookups run in every frame's hot loops; a component's concrete type never
// changes, so the answer is kept per (T, concrete type) pair.
template <class T>
T* CastComponent(Component* c) {
  if constexpr (std::is_same_v<T, Component>) {
    return c;
  } else if constexpr (!std::is_base_of_v<Component, T>) {
    return dynamic_cast<T*>(c);
  } else {
    const int id = c->type().id;
    if (id < 0) return dynamic_cast<T*>(c);
    static std::vector<signed char> answers;  // by concrete type id: 0 not asked yet, 1 is a T, -1 is not
    const auto i = static_cast<size_t>(id);
    if (i >= answers.size()) answers.resize(i + 1, 0);
    if (answers[i] == 0) answers[i] = dynamic_cast<T*>(c) != nullptr ? 1 : -1;
    return answers[i] > 0 ? static_cast<T*>(c) : nullptr;
  }
}

}  // namespace detail

template <class T>
T* Entity::GetComponent() const {
  for (const auto& c : components_) {
    if (c->alive()) {
      if (T* t = detail::CastComponent<T>(c.get())) return t;
    }
  }
  return nullptr;
}

template <class T>
void Entity::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->alive()) {
      if (T* t = detail::CastComponent<T>(c.get())) out.push_back(t);
    }
  }
}

template <class T>
void Entity::CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (Transform* child : transform_.children()) child->entity().CollectInChildren<T>(out, includeInactive);
}

template <class T>
T* Entity::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children()) {
    if (T* t = child->entity().GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Entity::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  CollectInChildren<T>(out, includeInactive);
  return out;
}

template <class T>
T* Entity::GetComponentInParent() const {
  for (const Transform* t = &transform_; t != nullptr; t = t->parent()) {
    if (T* c = t->entity().GetComponent<T>()) return c;
  }
  return nullptr;
}

template <class T>
T* Component::GetComponent() const {
  return entity_->GetComponent<T>();
}

namespace detail {
template <class T>
constexpr unsigned HookMaskOf() {
  unsigned mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>) mask |= kHookFrame;
  if constexpr (!std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>) mask |= kHookPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::OnAfterFrame), void (Component::*)()>) mask |= kHookAfterFrame;
  return mask;
}
}  // namespace detail

// A type may set `static constexpr int kHookOrder` and `static constexpr const char* kTypeName`.
template <class T>
ComponentType& ComponentTypeOf() {
  static_assert(std::is_base_of_v<Component, T>);
  static ComponentType type = [] {
    ComponentType t;
    if constexpr (requires { T::kTypeName; }) {
      t.name = T::kTypeName;
    } else {
      t.name = detail::ShortTypeName(typeid(T));
    }
    t.id = detail::NextComponentTypeId();
    t.hooks = detail::HookMaskOf<T>();
    t.script = !detail::IsEngineType(typeid(T));
    if constexpr (requires { T::kHookOrder; }) t.order = T::kHookOrder;
    if constexpr (std::is_default_constructible_v<T>) {
      t.create = [](Entity& e) -> Component* { return &e.AddComponent<T>(); };
    }
    return t;
  }();
  return type;
}

template <class T>
T& Entity::AddComponent() {
  return static_cast<T&>(Attach(std::make_unique<T>(), ComponentTypeOf<T>()));
}

}  // namespace engine
