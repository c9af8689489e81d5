/*
 * Runs coroutines for components: Start gives a routine an id and an entry and steps it to its
 * first wait, and the co_await helpers record in the promise what it waits for. Resume walks the
 * entries once per phase and steps those that are due, while a routine waiting on another is woken
 * when Finish ends that other one. Step and Finish can nest and start new routines, so entries are
 * addressed by index, and a finished one only loses its handle until Compact removes it.
 */
#include "engine/scene/Routine.h"

#include <algorithm>
#include <cassert>

#include "engine/scene/Clock.h"
#include "engine/scene/Component.h"

namespace engine {

bool RoutineHandle::IsRunning() const { return scheduler_ != nullptr && scheduler_->IsRunning(id_); }

// A finished routine must not be waited for: Finish wakes waiters only once, so a later wait would
// never end.
bool RoutineHandle::Awaiter::await_ready() const noexcept { return scheduler == nullptr || !scheduler->IsRunning(id); }

void RoutineHandle::Awaiter::await_suspend(Routine::Handle waiting) const noexcept {
  waiting.promise().wait = WaitKind::Routine;
  waiting.promise().waitOn = id;
}

// Deadlines are fixed at the moment of waiting: Seconds(0.5) awaited at time 2.0 is due in the
// first frame phase whose time is 2.5 or more.
void WaitAwaiter::await_suspend(Routine::Handle h) const noexcept {
  auto& p = h.promise();
  p.wait = kind;
  const Clock& clock = p.scheduler->clock_;
  if (kind == WaitKind::Seconds) p.until = clock.time + seconds;
  if (kind == WaitKind::RealSeconds) p.until = clock.realtimeSinceStartup + seconds;
}

// Returning false resumes the parent at once, without waiting for a phase. Start already runs the
// child to its first wait, so only a child still running afterwards needs to be waited for.
bool Routine::ChildAwaiter::await_suspend(Handle parent) {
  RoutineScheduler* s = parent.promise().scheduler;
  // The parent's entry is running, so its owner is the one to inherit.
  const RoutineScheduler::Entry* parentEntry = s->Find(parent.promise().id);
  if (parentEntry == nullptr || parentEntry->owner->object == nullptr) return false;
  auto* owner = static_cast<Component*>(parentEntry->owner->object);
  // Start may grow entries_, so parentEntry must not be used after this call.
  const RoutineHandle child_handle = s->Start(*owner, std::move(child));
  if (!s->IsRunning(child_handle.id())) return false;  // finished at once: carry on
  parent.promise().wait = WaitKind::Routine;
  parent.promise().waitOn = child_handle.id();
  return true;
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine, std::string name) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  // Ids begin at 1, which leaves 0 for the handle of an empty routine.
  const int id = ++lastId_;
  h.promise().scheduler = this;
  h.promise().id = id;
  h.promise().wait = WaitKind::None;
  entries_.push_back(Entry{h, owner.liveness(), &owner, std::move(name), id, false, false});
  Step(entries_.size() - 1);
  return {this, id};
}

RoutineScheduler::Entry* RoutineScheduler::Find(int id) {
  for (Entry& e : entries_) {
    if (e.id == id && e.handle) return &e;
  }
  return nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::Find(int id) const {
  return const_cast<RoutineScheduler*>(this)->Find(id);
}

bool RoutineScheduler::IsRunning(int id) const {
  const Entry* e = Find(id);
  return e != nullptr && !e->stopRequested;
}

size_t RoutineScheduler::RunningCount() const {
  return static_cast<size_t>(
      std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.handle && !e.stopRequested; }));
}

void RoutineScheduler::Step(size_t index) {
  entries_[index].running = true;
  const Routine::Handle h = entries_[index].handle;
  h.resume();
  // The vector may have grown while the routine ran.
  Entry& e = entries_[index];
  e.running = false;
  // A stop asked for during the run was only noted by Finish, so it is carried out here, now that
  // the routine is suspended.
  if (h.done() || e.stopRequested) Finish(index);
}

void RoutineScheduler::Finish(size_t index) {
  Entry& e = entries_[index];
  if (!e.handle) return;
  if (e.running) {
    e.stopRequested = true;  // destroyed once it suspends
    return;
  }
  Routine::Handle h = e.handle;
  const int id = e.id;
  // The handle is cleared before the frame is destroyed, so destructors in that frame that call
  // back into the scheduler find the entry already finished.
  e.handle = {};
  h.destroy();
  // Wake whatever waited for this routine, in start order.
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& w = entries_[i];
    if (w.handle && !w.running && !w.stopRequested && w.handle.promise().wait == WaitKind::Routine &&
        w.handle.promise().waitOn == id) {
      if (w.owner->object == nullptr) {
        Finish(i);
      } else {
        Step(i);
      }
    }
  }
}

void RoutineScheduler::Stop(int id) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].id == id && entries_[i].handle) Finish(i);
  }
}

void RoutineScheduler::Stop(const Component& owner, std::string_view name) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].handle && entries_[i].ownerKey == &owner && entries_[i].name == name) Finish(i);
  }
}

void RoutineScheduler::StopAll(const Component& owner) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].handle && entries_[i].ownerKey == &owner) Finish(i);
  }
}

void RoutineScheduler::StopEverything() {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].handle) Finish(i);
  }
}

bool RoutineScheduler::Due(const Entry& e, WaitKind phase) const {
  const auto& p = e.handle.promise();
  switch (phase) {
    case WaitKind::NextFrame:
      // The frame phase also serves timed waits.
      if (p.wait == WaitKind::NextFrame) return true;
      if (p.wait == WaitKind::Seconds) return clock_.time >= p.until;
      if (p.wait == WaitKind::RealSeconds) return clock_.realtimeSinceStartup >= p.until;
      return false;
    case WaitKind::EndOfFrame:
    case WaitKind::PhysicsStep: return p.wait == phase;
    // A routine waiting for another is not due in any phase; Finish wakes it.
    default: return false;
  }
}

void RoutineScheduler::Resume(WaitKind phase) {
  ++resuming_;
  // Routines started during this pass wait for a later one.
  const size_t n = entries_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = entries_[i];
    if (!e.handle || e.running || e.stopRequested) continue;
    if (e.owner->object == nullptr) {
      Finish(i);  // a routine that outlives its owner never runs
      continue;
    }
    if (Due(e, phase)) Step(i);
  }
  --resuming_;
}

void RoutineScheduler::Compact() {
  // Removing entries would shift the indices that a pass in progress still uses.
  if (resuming_ > 0) return;
  std::erase_if(entries_, [](const Entry& e) { return !e.handle; });
}

}  // namespace engine
