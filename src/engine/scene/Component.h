#pragma once
// A component is behaviour attached to an entity. The scene calls its hooks:
//   OnCreate      once, after its whole entity tree exists (deferred while the entity is inactive)
//   OnEnable      each time it becomes enabled and its entity active
//   OnBegin       once, before its first step, after every OnCreate of the same load
//   OnPhysicsStep every fixed physics step, before the simulation
//   OnFrame       every frame
//   OnAfterFrame  every frame, after every OnFrame
//   OnDisable     each time it stops being enabled-and-active
//   OnDestroy     once, when destroyed (only if OnCreate ran)
//   OnContact / OnContactEnded / OnTriggerEntered / OnTriggerLeft from the physics
//   OnQuit        when the program quits
// A disabled component, or one on an inactive entity, gets no steps.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/ComponentType.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace engine {

class Entity;
class Scene;
class Transform;
struct Clock;
struct Contact;
class Collider;

class Component : public Object {
 public:
  ~Component() override;

  Entity& entity() const { return *entity_; }
  Transform& transform() const;
  Scene& scene() const;
  const Clock& clock() const;
  const ComponentType& type() const { return *type_; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, created, and its entity active in the hierarchy.
  bool isActiveAndEnabled() const { return live_; }

  template <class T>
  T* GetComponent() const;

  RoutineHandle StartRoutine(Routine routine);
  RoutineHandle StartRoutine(std::string name, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutine(std::string_view name);
  void StopAllRoutines();

  // Messages delivered by name to an entity's components (Entity::SendMessage).
  using MessageHandler = std::function<void(std::string_view argument)>;
  void ListenMessage(std::string name, MessageHandler handler);

  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnBegin() {}
  virtual void OnFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnAfterFrame() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnContact(const Contact&) {}
  virtual void OnContactEnded(const Contact&) {}
  virtual void OnTriggerEntered(Collider&) {}
  virtual void OnTriggerLeft(Collider&) {}
  virtual void OnQuit() {}

 private:
  friend class Entity;
  friend class Scene;

  // Runs OnCreate/OnEnable/OnDisable so the hooks match the current flags.
  void SyncState();

  Entity* entity_ = nullptr;
  const ComponentType* type_ = nullptr;
  unsigned long long seq_ = 0;  // creation order within the scene
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;
  bool begun_ = false;
  bool destroyed_ = false;
  std::vector<std::pair<std::string, MessageHandler>> messages_;
};

}  // namespace engine
