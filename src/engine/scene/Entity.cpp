/*
 * Holds an entity's components and passes activity changes, attachment and messages on to them.
 * SetActive changes only the entity's own flag; RefreshActive combines it with the parent's state
 * and carries the result down the tree. Attach links a component to its entity and scene before
 * any hook can run.
 */
#include "engine/scene/Entity.h"

#include "core/Log.h"
#include "core/Misuse.h"
#include "engine/scene/Scene.h"

namespace engine {

Entity::Entity(Scene& scene, std::string name) : scene_(&scene), transform_(*this), name_(std::move(name)) {}

Entity::~Entity() {
  MarkDead();
  for (auto& c : components_) c->MarkDead();
}

void Entity::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    core::ReportMisuse("layer must be between 0 and 31");
    return;
  }
  if (layer_ == layer) return;
  layer_ = layer;
  ++layerVersion_;
}

void Entity::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  const Transform* p = transform_.parent();
  RefreshActive(p == nullptr || p->entity().activeInHierarchy());
}

void Entity::RefreshActive(bool parentActive) {
  const bool now = parentActive && activeSelf_;
  // An unchanged result ends the walk, since nothing below can change either. A child switched off
  // itself stays inactive when its parent comes back on.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Indexed, with the size read each round, because hooks may add components and reallocate the
  // vector.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (!now) scene_->routines().StopAll(c);  // routines end when their entity goes inactive
    c.SyncState();
  }
  for (size_t i = 0; i < transform_.children_.size(); ++i) {
    transform_.children_[i]->entity().RefreshActive(now);
  }
}

void Entity::KeepOnLoad() {
  if (transform_.parent() != nullptr) {
    core::Log::Warning("KeepOnLoad only works for root entities");
    return;
  }
  keepOnLoad_ = true;
}

Component* Entity::AddComponent(const ComponentType& type) {
  if (type.create == nullptr) {
    core::Log::Error("Component type " + type.name + " cannot be created by name");
    return nullptr;
  }
  return type.create(*this);
}

Component& Entity::Attach(std::unique_ptr<Component> component, const ComponentType& type) {
  if (destroying_) core::ReportMisuse("AddComponent on an entity being destroyed");
  Component& c = *component;
  c.entity_ = this;
  c.type_ = &type;
  c.seq_ = scene_->nextSeq_++;
  components_.push_back(std::move(component));
  scene_->Register(c);
  // While a tree is under construction the component waits in the scene's list, because OnCreate
  // must see the whole tree.
  if (scene_->constructionDepth_ > 0) {
    scene_->pendingCreate_.push_back(&c);
  } else {
    c.SyncState();
  }
  return c;
}

bool Entity::SendMessage(std::string_view message, std::string_view argument) {
  if (!activeInHierarchy_) return false;
  bool heard = false;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (!c.alive()) continue;
    for (size_t k = 0; k < c.messages_.size(); ++k) {
      if (c.messages_[k].first == message) {
        heard = true;
        // Adding a listener can reallocate messages_, so a copy is called to keep the running
        // handler alive.
        Component::MessageHandler handler = c.messages_[k].second;  // the handler may add listeners
        handler(argument);
      }
    }
  }
  return heard;
}

}  // namespace engine
