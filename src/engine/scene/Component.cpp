/*
 * Turns a component's flags and its entity's active state into lifecycle hook calls, and hands
 * routines to the scene with this component as their owner. Enabling, attaching and activity
 * changes meet in SyncState, which compares the wanted state with live_ and acts only on a
 * difference. OnBegin is queued with the scene instead of being called here.
 */
#include "engine/scene/Component.h"

#include "core/Misuse.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return entity_->transform(); }
Scene& Component::scene() const { return entity_->scene(); }
const Clock& Component::clock() const { return entity_->scene().clock(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled || destroyed_) return;
  enabled_ = enabled;
  SyncState();
}

void Component::SyncState() {
  if (destroyed_) return;
  Scene& s = scene();
  const bool activeHere = entity_->activeInHierarchy();
  if (!created_) {
    if (!activeHere || s.constructionDepth_ > 0) return;  // OnCreate waits for an active, whole tree
    created_ = true;
    OnCreate();
    if (destroyed_) return;
  }
  // OnCreate may have changed enabled_ or the entity's activity, so both are read afresh.
  const bool shouldBeLive = enabled_ && entity_->activeInHierarchy();
  if (shouldBeLive == live_) return;
  // Stored before the hook runs, so a nested SyncState from inside it does not repeat the same
  // hook.
  live_ = shouldBeLive;
  if (live_) {
    OnEnable();
    if (!begun_ && !destroyed_) s.QueueBegin(*this);
  } else {
    OnDisable();
  }
}

RoutineHandle Component::StartRoutine(Routine routine) { return StartRoutine({}, std::move(routine)); }

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
  if (destroyed_ || !entity_->activeInHierarchy()) {
    core::ReportMisuse("StartRoutine on a component that is destroyed or inactive");
    return {};
  }
  return scene().routines().Start(*this, std::move(routine), std::move(name));
}

void Component::StopRoutine(RoutineHandle handle) { scene().routines().Stop(handle.id()); }
void Component::StopRoutine(std::string_view name) { scene().routines().Stop(*this, name); }
void Component::StopAllRoutines() { scene().routines().StopAll(*this); }

void Component::ListenMessage(std::string name, MessageHandler handler) {
  messages_.emplace_back(std::move(name), std::move(handler));
}

}  // namespace engine
