/*
 * Runs the life of a scene: it owns the entities, orders and calls component hooks, keeps the
 * clock and frees what was destroyed. Frame() drives the work: physics steps, input, OnBegin,
 * OnFrame, routines, OnAfterFrame, rendering, then the destroy queue. Hooks may create or destroy
 * objects while lists are being walked, so while dispatching_ is above zero list entries are
 * nulled or appended, never shifted. Destroyed objects move to graveyard_ and are freed when
 * Compact() runs outside any dispatch. BeginConstruction and EndConstruction must pair up, as
 * queued creation hooks wait for the outermost end.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Misuse.h"
#include "core/RunReport.h"

namespace engine {
namespace {
// The first scene constructed takes this slot. MakeCurrent() can hand it to another, and a dying
// scene clears it only if it still holds it.
Scene* g_current = nullptr;

// Report lines are stamped with the current scene's time since it loaded.
const bool g_reportTime = [] {
  // Runs during static initialisation, before any scene need exist. The scene is looked up at each
  // call, and the time reads 0 when there is none.
  core::RunReport::SetTimeSource([] {
    const Scene* scene = Scene::Current();
    return scene != nullptr ? scene->clock().timeSinceLoad : 0.0;
  });
  return true;
}();

// Lower order first, then lower id: order -10 with id 50 runs before order 0 with id 3. Both
// pointers are dereferenced, so nulls must be erased before sorting with this.
bool RunsBefore(const Component* a, const Component* b) {
  const int oa = a->type().order;
  const int ob = b->type().order;
  return oa != ob ? oa < ob : a->id() < b->id();
}
}  // namespace

// ---- layers -----------------------------------------------------------------

LayerTable::LayerTable() {
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "IgnoreCollision";
  names_[4] = "Water";
  names_[5] = "UI";
}

// Unnamed slots are skipped, so an empty name gives -1 rather than the first free layer. If two
// layers share a name, the lower number wins.
int LayerTable::NameToLayer(std::string_view name) const {
  for (int i = 0; i < 32; ++i) {
    if (!names_[i].empty() && names_[i] == name) return i;
  }
  return -1;
}

const std::string& LayerTable::LayerToName(int layer) const {
  // Returned by reference for an out-of-range layer, so it has to outlive the call.
  static const std::string empty;
  return layer >= 0 && layer < 32 ? names_[layer] : empty;
}

void LayerTable::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) names_[layer] = std::move(name);
}

// ---- scene ------------------------------------------------------------------

Scene::Scene() : routines_(clock_) {
  if (g_current == nullptr) g_current = this;
}

Scene::~Scene() {
  // Routines stop first, so none can resume on a half-destroyed tree. Entity memory is then
  // released before the systems are.
  routines_.StopEverything();
  // Tear down roots in reverse creation order so children go with their parents.
  while (!roots_.empty()) TearDown(roots_.back()->entity());
  graveyard_.clear();
  systemSlots_.clear();
  systems_.clear();
  if (g_current == this) g_current = nullptr;
}

Scene* Scene::Current() { return g_current; }

size_t Scene::NextSystemSlot() {
  // One counter for the whole program, not one per scene, so a slot number means the same thing in
  // all scenes.
  static size_t next = 0;
  return next++;
}
void Scene::MakeCurrent() { g_current = this; }

Entity& Scene::CreateEntity(std::string name, Transform* parent) {
  auto owned = std::make_unique<Entity>(*this, std::move(name));
  Entity& e = *owned;
  // The entity remembers its place in owned_, which lets TearDown remove it without a search. Any
  // code that moves entries of owned_ must update this index.
  e.ownerIndex_ = owned_.size();
  owned_.push_back(std::move(owned));
  if (parent != nullptr) {
    e.transform_.parent_ = parent;
    parent->children_.push_back(&e.transform_);
    // A child made under an inactive parent starts inactive. A root keeps the default, active.
    e.activeInHierarchy_ = parent->entity().activeInHierarchy();
  } else {
    roots_.push_back(&e.transform_);
  }
  return e;
}

void Scene::AddRoot(Transform& t) { roots_.push_back(&t); }

void Scene::RemoveRoot(Transform& t) {
  auto it = std::find(roots_.begin(), roots_.end(), &t);
  if (it != roots_.end()) roots_.erase(it);
}

void Scene::Register(Component& c) {
  const unsigned hooks = c.type().hooks;
  // Finds the first item that c runs before. With (order 0, id 4), (order 0, id 7), (order 5, id
  // 2) in the list, a new component of order 0 and id 9 goes in at index 2.
  auto insert = [&](HookList& list) {
    // Components are created in id order, so a new one goes after every peer of its order.
    auto at = std::upper_bound(list.items.begin(), list.items.end(), &c,
                               [](const Component* a, const Component* b) { return b != nullptr && RunsBefore(a, b); });
    // Null slots are compacted before dispatch, so they never sit between sorted items for long.
    list.items.insert(at, &c);
  };
  if (dispatching_ > 0) {
    // Lists are being walked: add at the end, order is restored at the next compaction.
    if (hooks & kHookFrame) frameHooks_.items.push_back(&c), frameHooks_.dirty = true;
    if (hooks & kHookPhysicsStep) physicsHooks_.items.push_back(&c), physicsHooks_.dirty = true;
    if (hooks & kHookAfterFrame) afterFrameHooks_.items.push_back(&c), afterFrameHooks_.dirty = true;
    return;
  }
  // The binary search in insert needs sorted lists, and a dirty one may hold nulls or an unsorted
  // tail left by additions during dispatch.
  CompactList(frameHooks_);
  CompactList(physicsHooks_);
  CompactList(afterFrameHooks_);
  if (hooks & kHookFrame) insert(frameHooks_);
  if (hooks & kHookPhysicsStep) insert(physicsHooks_);
  if (hooks & kHookAfterFrame) insert(afterFrameHooks_);
}

// Nulls the entries instead of erasing them, because RunHook may be walking the same list by
// index. Batches already swapped out of the pending queues are not reached from here; their loops
// check for dead components themselves.
void Scene::Unregister(Component& c) {
  for (HookList* list : {&frameHooks_, &physicsHooks_, &afterFrameHooks_}) {
    auto it = std::find(list->items.begin(), list->items.end(), &c);
    if (it != list->items.end()) {
      *it = nullptr;
      list->dirty = true;
    }
  }
  std::replace(pendingBegin_.begin(), pendingBegin_.end(), &c, static_cast<Component*>(nullptr));
  std::replace(pendingCreate_.begin(), pendingCreate_.end(), &c, static_cast<Component*>(nullptr));
}

void Scene::CompactList(HookList& list) {
  if (!list.dirty) return;
  // Must come before the sort, since RunsBefore dereferences its arguments. Erasing shifts items,
  // so a list must not be compacted while it is being walked.
  std::erase(list.items, nullptr);
  std::stable_sort(list.items.begin(), list.items.end(), RunsBefore);
  list.dirty = false;
}

void Scene::BeginConstruction() { ++constructionDepth_; }

// Only the outermost end does the work: depth 2 to 1 returns, 1 to 0 runs the batch. An unmatched
// call is reported and ignored, so the depth cannot go below zero.
void Scene::EndConstruction() {
  if (constructionDepth_ == 0) {
    core::ReportMisuse("EndConstruction without BeginConstruction");
    return;
  }
  if (--constructionDepth_ > 0) return;
  std::vector<Component*> batch;
  // Swapping leaves the member empty, so anything queued by the hooks below lands there and not in
  // the vector being walked.
  batch.swap(pendingCreate_);
  std::erase(batch, nullptr);
  std::stable_sort(batch.begin(), batch.end(), RunsBefore);
  // A hook may destroy later members of the batch; only touch live ones.
  std::vector<Ref<Component>> refs(batch.begin(), batch.end());
  for (auto& ref : refs) {
    if (Component* c = ref.get()) c->SyncState();
  }
}

// Queuing a component twice does no harm: RunPendingBegins skips one that has already begun.
void Scene::QueueBegin(Component& c) { pendingBegin_.push_back(&c); }

void Scene::RunPendingBegins() {
  // Loops until the queue stays empty, so a component queued by another's OnBegin also begins
  // within this call.
  while (!pendingBegin_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingBegin_);
    std::erase(batch, nullptr);
    std::stable_sort(batch.begin(), batch.end(), RunsBefore);
    for (size_t i = 0; i < batch.size(); ++i) {
      Component* c = batch[i];
      if (c == nullptr || c->begun_ || c->destroyed_) continue;
      if (!c->live_) {
        continue;  // queued again by OnEnable when it becomes live
      }
      // Set before the hook, so a component that queues itself again from inside OnBegin is not
      // begun twice.
      c->begun_ = true;
      ++dispatching_;
      c->OnBegin();
      --dispatching_;
      // OnBegin may destroy components further down the batch.
      for (size_t k = i + 1; k < batch.size(); ++k) {
        // Reading a destroyed component here is valid because its memory stays in the graveyard
        // until Compact(), which does nothing while dispatching.
        if (batch[k] != nullptr && !batch[k]->alive()) batch[k] = nullptr;
      }
    }
  }
}

void Scene::RunHook(HookList& list, void (Component::*hook)()) {
  CompactList(list);
  ++dispatching_;
  // Components added meanwhile are appended and have not begun, so they wait a frame.
  const size_t n = list.items.size();
  // Walks by index because an append may reallocate the vector. The flags are read just before
  // each call, so a component disabled earlier in this pass is skipped.
  for (size_t i = 0; i < n; ++i) {
    Component* c = list.items[i];
    if (c != nullptr && c->live_ && c->begun_) (c->*hook)();
  }
  --dispatching_;
}

void Scene::SetTimeScale(float scale) {
  if (scale < 0.0f) {
    core::ReportMisuse("time scale must not be negative");
    scale = 0.0f;
  }
  clock_.timeScale = scale;
}

// Borrows deltaTime and time for the length of the step, so hooks that read the clock see physics
// time. Both must be restored, as Frame() adds deltaTime to time afterwards. Simulation follows
// the hooks and routines, so what they set takes effect in this same step; fixedTime moves on only
// once the step is done.
void Scene::PhysicsStep() {
  const float dt = clock_.fixedDeltaTime;
  clock_.inPhysicsStep = true;
  const float savedDelta = clock_.deltaTime;
  const double savedTime = clock_.time;
  clock_.deltaTime = dt;
  clock_.time = clock_.fixedTime;
  RunPendingBegins();
  RunHook(physicsHooks_, &Component::OnPhysicsStep);
  routines_.Resume(WaitKind::PhysicsStep);
  ++dispatching_;
  for (auto& s : systems_) s->Simulate(dt);
  --dispatching_;
  clock_.fixedTime += dt;
  ++clock_.physicsStepCount;
  clock_.time = savedTime;
  clock_.deltaTime = savedDelta;
  clock_.inPhysicsStep = false;
}

void Scene::Frame(float realDeltaSeconds) {
  // With the default cap of 1/3 s, a 0.5 s stall counts as 1/3 s for the scaled and unscaled
  // clocks; realtimeSinceStartup alone takes the full 0.5 s.
  const float real = std::clamp(realDeltaSeconds, 0.0f, clock_.maxDeltaTime);
  clock_.unscaledDeltaTime = real;
  clock_.unscaledTime += real;
  clock_.realtimeSinceStartup += realDeltaSeconds;
  clock_.deltaTime = real * clock_.timeScale;
  ++clock_.frameCount;
  inFrame_ = true;

  // Fixed steps catch up with scaled time; a slow frame runs a bounded number of them.
  accumulator_ += clock_.deltaTime;
  const double step = clock_.fixedDeltaTime;
  int steps = 0;
  // A 0.05 s frame with 0.02 s steps runs two and carries 0.01 s over. The 1e-9 keeps rounding
  // error from postponing a step that is due. The time scale is read again on each pass, so a hook
  // that sets it to 0 stops the remaining steps.
  while (clock_.timeScale > 0.0f && accumulator_ + 1e-9 >= step && steps < clock_.maxPhysicsStepsPerFrame) {
    PhysicsStep();
    accumulator_ -= step;
    ++steps;
  }
  // Drops the whole steps that did not fit and keeps the fraction. At time scale 2 a capped frame
  // adds 0.667 s: 16 steps use 0.32, and the 0.347 left becomes about 0.007. Without this, the
  // backlog would carry into later frames.
  if (steps == clock_.maxPhysicsStepsPerFrame && accumulator_ >= step) accumulator_ = std::fmod(accumulator_, step);
  // The tolerance in the loop can leave a remainder just below zero.
  if (accumulator_ < 0.0) accumulator_ = 0.0;

  clock_.time += clock_.deltaTime;
  clock_.timeSinceLoad += clock_.deltaTime;

  ++dispatching_;
  for (auto& s : systems_) s->PollInput();
  --dispatching_;
  // Covers components queued since the last physics step, or in a frame that ran none, so OnBegin
  // still precedes their first OnFrame.
  RunPendingBegins();
  RunHook(frameHooks_, &Component::OnFrame);
  routines_.Resume(WaitKind::NextFrame);
  RunHook(afterFrameHooks_, &Component::OnAfterFrame);
  ++dispatching_;
  for (auto& s : systems_) s->Render();
  --dispatching_;
  routines_.Resume(WaitKind::EndOfFrame);
  // Comes after rendering and the end-of-frame routines, so an object queued for destruction
  // during the frame still takes part in the rest of it.
  ProcessDestroyQueue();
  Compact();
  // Must be cleared before Quit(), which would otherwise only postpone itself again.
  inFrame_ = false;
  if (quitHooksPending_) Quit();
}

// ---- destruction ------------------------------------------------------------

void Scene::Destroy(Entity& entity, float delay) {
  // The delay is in scaled time, so it stands still while the time scale is 0. Asked for at time
  // 10 with a delay of 2, the entity goes at the end of the first frame whose time reaches 12. The
  // weak handle covers a target that dies earlier.
  if (delay > 0.0f) {
    destroyLater_.push_back({Ref<Object>(static_cast<Object*>(&entity)), clock_.time + delay, true});
  } else {
    destroyAtEndOfFrame_.push_back(Ref<Object>(static_cast<Object*>(&entity)));
  }
}

void Scene::Destroy(Component& component, float delay) {
  if (delay > 0.0f) {
    destroyLater_.push_back({Ref<Object>(static_cast<Object*>(&component)), clock_.time + delay, false});
  } else {
    destroyAtEndOfFrame_.push_back(Ref<Object>(static_cast<Object*>(&component)));
  }
}

void Scene::ProcessDestroyQueue() {
  for (auto it = destroyLater_.begin(); it != destroyLater_.end();) {
    if (!it->target) {
      it = destroyLater_.erase(it);
    } else if (clock_.time >= it->when) {
      destroyAtEndOfFrame_.push_back(it->target);
      it = destroyLater_.erase(it);
    } else {
      ++it;
    }
  }
  // Destroying may queue more (OnDestroy destroying others); run until quiet.
  for (size_t i = 0; i < destroyAtEndOfFrame_.size(); ++i) {
    // Indexed and copied out as a pointer, because the destroy calls below can append to this
    // vector and reallocate it. An object queued twice reads as null the second time.
    Object* o = destroyAtEndOfFrame_[i].get();
    if (o == nullptr) continue;
    if (auto* e = dynamic_cast<Entity*>(o)) {
      DestroyNow(*e);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
      DestroyNow(*c);
    }
  }
  destroyAtEndOfFrame_.clear();
}

// Handles to the component still resolve during OnDisable and OnDestroy, as MarkDead comes last.
// destroyed_ is set before OnDestroy, so a destroy request from inside that hook returns at once.
void Scene::TearDownComponent(Component& c) {
  if (c.destroyed_) return;
  routines_.StopAll(c);
  if (c.live_) {
    c.live_ = false;
    c.OnDisable();
  }
  c.destroyed_ = true;
  if (c.created_) c.OnDestroy();
  Unregister(c);
  c.MarkDead();
}

void Scene::TearDown(Entity& e) {
  if (e.destroying_) return;
  e.destroying_ = true;
  // Systems are told first, while the components and children are still in place.
  for (auto& s : systems_) s->OnEntityDestroyed(e);
  for (size_t i = 0; i < e.components_.size(); ++i) TearDownComponent(*e.components_[i]);
  // Children first from the last, so sibling order stays valid while they go.
  while (!e.transform_.children_.empty()) TearDown(e.transform_.children_.back()->entity());
  e.transform_.DetachFromParent();
  e.MarkDead();
  // Release the owning pointer into the graveyard; memory goes at the end of the frame.
  const size_t index = e.ownerIndex_;
  std::unique_ptr<Entity> owned = std::move(owned_[index]);
  // Fills the gap with the last entry: removing index 1 of 5 moves entry 4 to slot 1 and corrects
  // its index. When the entity is itself last, back() is already null and must not be
  // dereferenced.
  if (index + 1 != owned_.size()) {
    owned_[index] = std::move(owned_.back());
    owned_[index]->ownerIndex_ = index;
  }
  owned_.pop_back();
  graveyard_.push_back(std::move(owned));
}

void Scene::DestroyNow(Entity& entity) {
  if (entity.destroying_) return;
  // Memory stays in the graveyard until the end of the frame: the caller may be a hook of
  // the very object being destroyed.
  TearDown(entity);
}

void Scene::DestroyNow(Component& component) {
  Entity& e = component.entity();
  if (component.destroyed_) return;
  TearDownComponent(component);
  // Looked up only after the teardown, since its hooks may have changed the component list.
  auto it =
      std::find_if(e.components_.begin(), e.components_.end(), [&](const auto& p) { return p.get() == &component; });
  if (it != e.components_.end()) {
    graveyard_.push_back(std::move(*it));
    e.components_.erase(it);
  }
}

void Scene::Compact() {
  // Hooks of destroyed objects may still be on the call stack, and the hook lists may be in use.
  if (dispatching_ > 0) return;
  graveyard_.clear();
  CompactList(frameHooks_);
  CompactList(physicsHooks_);
  CompactList(afterFrameHooks_);
  routines_.Compact();
}

void Scene::BeginLoad(std::string sceneName) {
  name_ = std::move(sceneName);
  // Collected before anything is torn down, because teardown changes roots_. The weak handles then
  // skip an entity that another's hooks destroyed first.
  std::vector<Entity*> doomed;
  for (Transform* root : roots_) {
    if (!root->entity().keepOnLoad()) doomed.push_back(&root->entity());
  }
  std::vector<Ref<Entity>> refs(doomed.begin(), doomed.end());
  for (auto& ref : refs) {
    if (Entity* e = ref.get()) TearDown(*e);
  }
  destroyAtEndOfFrame_.clear();
  destroyLater_.clear();
  // Only this clock restarts; scaled, physics and real time run on across loads.
  clock_.timeSinceLoad = 0.0;
  unusable_.clear();
  // The torn-down entities are freed at the end of the frame: the load may have been asked
  // for by one of them.
}

void Scene::DeclareUnusable(std::string_view why) {
  // The first reason is kept and logged; later ones are ignored until BeginLoad clears it.
  if (!unusable_.empty()) return;
  unusable_ = why;
  core::Log::Error("The event cannot run: " + unusable_);
}

void Scene::Quit() {
  quitRequested_ = true;
  // During a frame only the request is recorded, and Frame() calls back once it has finished. The
  // hooks then run from a list of weak handles, so one OnQuit may destroy other components.
  if (inFrame_) {
    quitHooksPending_ = true;
    return;
  }
  quitHooksPending_ = false;
  std::vector<Ref<Component>> all;
  ForEachEntity([&](Entity& e) {
    for (auto& c : e.components_) all.emplace_back(c.get());
  });
  for (auto& ref : all) {
    if (Component* c = ref.get()) c->OnQuit();
  }
}

// ---- finder -----------------------------------------------------------------

Entity* Scene::Find(std::string_view nameOrPath) const {
  // A slash makes it a path: "Car/Body/Wheel" looks for "Body/Wheel" below an active root named
  // "Car", trying further roots of that name if the first has no active match. A plain name can
  // match at any depth.
  const size_t slash = nameOrPath.find('/');
  if (slash != std::string_view::npos) {
    const std::string_view rootName = nameOrPath.substr(0, slash);
    for (Transform* root : roots_) {
      if (root->entity().name() == rootName && root->entity().activeInHierarchy()) {
        Transform* t = root->Find(nameOrPath.substr(slash + 1));
        if (t != nullptr && t->entity().activeInHierarchy()) return &t->entity();
      }
    }
    return nullptr;
  }
  Entity* found = nullptr;
  ForEachEntity([&](Entity& e) {
    if (found == nullptr && !e.destroying_ && e.activeInHierarchy() && e.name() == nameOrPath) found = &e;
  });
  return found;
}

Entity* Scene::FindWithTag(std::string_view tag) const {
  Entity* found = nullptr;
  ForEachEntity([&](Entity& e) {
    if (found == nullptr && !e.destroying_ && e.activeInHierarchy() && e.tag() == tag) found = &e;
  });
  return found;
}

std::vector<Entity*> Scene::FindAllWithTag(std::string_view tag) const {
  std::vector<Entity*> out;
  ForEachEntity([&](Entity& e) {
    if (!e.destroying_ && e.activeInHierarchy() && e.tag() == tag) out.push_back(&e);
  });
  return out;
}

void Scene::SortSystems() {
  // Stable, so systems of equal order keep their present sequence.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](const auto& a, const auto& b) { return a->order() < b->order(); });
}

}  // namespace engine
