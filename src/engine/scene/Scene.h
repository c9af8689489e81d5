#pragma once
// The live scene: owns entities, runs the frame loop and hosts the platform servers.
//
// One frame (Frame):
//   1. clocks advance (frame length capped, scaled by the time scale)
//   2. physics steps while accumulated scaled time allows, at most maxPhysicsStepsPerFrame:
//        OnPhysicsStep, routines waiting for PhysicsStep, systems' Simulate (contacts, triggers)
//   3. systems' PollInput
//   4. OnFrame; routines waiting a frame or for (real) seconds
//   5. OnAfterFrame
//   6. systems' Render
//   7. routines waiting for the end of the frame
//   8. deferred destruction
// OnBegin runs for newly live components before steps 2 and 4.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Clock.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

// Names of the 32 layers; a project setting.
class LayerTable {
 public:
  LayerTable();
  // -1 when no layer has that name.
  int NameToLayer(std::string_view name) const;
  const std::string& LayerToName(int layer) const;
  void SetName(int layer, std::string name);

 private:
  std::string names_[32];
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The scene the program (or a test) is playing; singletons and finders use it.
  static Scene* Current();
  void MakeCurrent();

  const std::string& name() const { return name_; }

  Entity& CreateEntity(std::string name = "Entity", Transform* parent = nullptr);
  // Takes effect at the end of this frame, or after delay seconds of scaled time.
  void Destroy(Entity& entity, float delay = 0.0f);
  void Destroy(Component& component, float delay = 0.0f);
  // Takes effect at once: hooks run and handles read empty before this returns.
  void DestroyNow(Entity& entity);
  void DestroyNow(Component& component);

  // While a batch is open, OnCreate waits until the batch closes, so a copied or loaded
  // tree sees itself whole. Batches nest.
  void BeginConstruction();
  void EndConstruction();

  // Loading: destroys every entity not kept across loads and restarts the scene clock.
  void BeginLoad(std::string sceneName);

  // Finder. Name lookups see active entities only; a path "a/b" starts at a root.
  Entity* Find(std::string_view nameOrPath) const;
  Entity* FindWithTag(std::string_view tag) const;
  std::vector<Entity*> FindAllWithTag(std::string_view tag) const;
  template <class T>
  T* FindFirstOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindAllOfType(bool includeInactive = false) const;
  // Visits every entity in hierarchy order (parent before children, siblings in order).
  template <class F>
  void ForEachEntity(F&& visit) const;
  const std::vector<Transform*>& roots() const { return roots_; }
  size_t entityCount() const { return owned_.size(); }

  // Runs one frame of the given real length (seconds).
  void Frame(float realDeltaSeconds);
  const Clock& clock() const { return clock_; }
  void SetTimeScale(float scale);
  void SetFixedDeltaTime(float seconds) { clock_.fixedDeltaTime = seconds; }
  void SetMaxPhysicsStepsPerFrame(int steps) { clock_.maxPhysicsStepsPerFrame = steps; }

  RoutineScheduler& routines() { return routines_; }
  LayerTable& layers() { return layers_; }
  const LayerTable& layers() const { return layers_; }

  // Raises the quit request the program loop reads and calls OnQuit everywhere: at once
  // between frames, at the end of the frame when asked during one, so the frame's other
  // components still find what OnQuit releases.
  void Quit();
  bool quitRequested() const { return quitRequested_; }

  // The content cannot make this scene's event (no car to drive, no track to race on):
  // the first reason is logged, and the program ends the run at once. The next load
  // clears it.
  void DeclareUnusable(std::string_view why);
  const std::string& unusableReason() const { return unusable_; }

  // Servers: created on first use, owned by the scene.
  template <class T, class... Args>
  T& AddSystem(Args&&... args);
  template <class T>
  T* GetSystem() const;
  template <class T>
  T& GetOrAddSystem();

 private:
  friend class Entity;
  friend class Component;
  friend class Transform;

  struct HookList {
    std::vector<Component*> items;  // sorted by (order, seq); null where removed
    bool dirty = false;
  };
  struct DelayedDestroy {
    Ref<Object> target;
    double when;
    bool isEntity;
  };

  void Register(Component& component);
  void Unregister(Component& component);
  void AddRoot(Transform& t);
  void RemoveRoot(Transform& t);
  void QueueBegin(Component& component);
  void RunPendingBegins();
  void RunHook(HookList& list, void (Component::*hook)());
  void PhysicsStep();
  void ProcessDestroyQueue();
  void TearDown(Entity& entity);
  void TearDownComponent(Component& component);
  void Compact();
  void SortSystems();
  static void CompactList(HookList& list);

  std::string name_;
  Clock clock_;
  double accumulator_ = 0.0;
  RoutineScheduler routines_;
  LayerTable layers_;

  std::vector<std::unique_ptr<Entity>> owned_;
  std::vector<Transform*> roots_;
  std::vector<std::unique_ptr<Object>> graveyard_;  // freed at the end of the frame
  std::vector<Ref<Object>> destroyAtEndOfFrame_;
  std::vector<DelayedDestroy> destroyLater_;

  HookList frameHooks_, physicsHooks_, afterFrameHooks_;
  std::vector<Component*> pendingBegin_;
  std::vector<Component*> pendingCreate_;
  int constructionDepth_ = 0;
  unsigned long long nextSeq_ = 0;
  int dispatching_ = 0;
  bool quitRequested_ = false;
  bool inFrame_ = false;
  bool quitHooksPending_ = false;
  std::string unusable_;

  std::vector<std::unique_ptr<SceneSystem>> systems_;
  // Systems already found, by a slot per asked-for type, so lookups made every frame skip
  // the casts. Cleared when a system is added (the first match may change).
  mutable std::vector<void*> systemSlots_;
  static size_t NextSystemSlot();
  template <class T>
  static size_t SystemSlot() {
    static const size_t slot = NextSystemSlot();
    return slot;
  }
};

// ---- templates ------------------------------------------------------------

template <class F>
void Scene::ForEachEntity(F&& visit) const {
  std::vector<Transform*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(*it);
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    visit(t->entity());
    const auto& kids = t->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
  }
}

template <class T>
T* Scene::FindFirstOfType(bool includeInactive) const {
  T* found = nullptr;
  ForEachEntity([&](Entity& e) {
    if (found != nullptr || e.destroying_ || (!includeInactive && !e.activeInHierarchy())) return;
    found = e.GetComponent<T>();
  });
  return found;
}

template <class T>
std::vector<T*> Scene::FindAllOfType(bool includeInactive) const {
  std::vector<T*> out;
  ForEachEntity([&](Entity& e) {
    if (e.destroying_ || (!includeInactive && !e.activeInHierarchy())) return;
    e.GetComponents<T>(out);
  });
  return out;
}

template <class T, class... Args>
T& Scene::AddSystem(Args&&... args) {
  auto system = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *system;
  systems_.push_back(std::move(system));
  SortSystems();
  systemSlots_.clear();
  return ref;
}

template <class T>
T* Scene::GetSystem() const {
  const size_t slot = SystemSlot<T>();
  if (slot < systemSlots_.size() && systemSlots_[slot] != nullptr) return static_cast<T*>(systemSlots_[slot]);
  for (const auto& s : systems_) {
    if (T* t = dynamic_cast<T*>(s.get())) {
      if (slot >= systemSlots_.size()) systemSlots_.resize(slot + 1, nullptr);
      systemSlots_[slot] = t;
      return t;
    }
  }
  return nullptr;
}

template <class T>
T& Scene::GetOrAddSystem() {
  if (T* t = GetSystem<T>()) return *t;
  if constexpr (std::is_constructible_v<T, Scene&>) {
    return AddSystem<T>(*this);
  } else {
    return AddSystem<T>();
  }
}

}  // namespace engine
