#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the scene's
// frame loop. A routine waits with `co_await NextFrame()`, `Seconds(t)` (scaled time),
// `RealSeconds(t)`, `EndOfFrame()`, `PhysicsStep()`, or on another routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Component;
class RoutineScheduler;
struct Liveness;

enum class WaitKind : uint8_t { None, NextFrame, Seconds, RealSeconds, EndOfFrame, PhysicsStep, Routine };

class Routine {
 public:
  struct promise_type {
    RoutineScheduler* scheduler = nullptr;
    int id = 0;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    int waitOn = 0;  // id of the routine this one waits for

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    // The game never throws at the player: an escaped exception is a programming error.
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle Release() { return std::exchange(handle_, {}); }
  bool valid() const { return static_cast<bool>(handle_); }

  // `co_await Child()` starts the child under the same owner and waits until it ends.
  struct ChildAwaiter;
  ChildAwaiter operator co_await() &&;

 private:
  Handle handle_;
};

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.valid(); }
  bool await_suspend(Handle parent);
  void await_resume() const noexcept {}
};
inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

// A started routine, as the owner sees it.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  RoutineHandle(RoutineScheduler* scheduler, int id) : scheduler_(scheduler), id_(id) {}
  bool IsRunning() const;
  int id() const { return id_; }
  explicit operator bool() const { return id_ != 0; }

  struct Awaiter {
    RoutineScheduler* scheduler;
    int id;
    bool await_ready() const noexcept;
    void await_suspend(Routine::Handle waiting) const noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const { return Awaiter{scheduler_, id_}; }

 private:
  RoutineScheduler* scheduler_ = nullptr;
  int id_ = 0;
};

struct WaitAwaiter {
  WaitKind kind;
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

inline WaitAwaiter NextFrame() { return {WaitKind::NextFrame, 0.0}; }
inline WaitAwaiter Seconds(double t) { return {WaitKind::Seconds, t}; }
inline WaitAwaiter RealSeconds(double t) { return {WaitKind::RealSeconds, t}; }
inline WaitAwaiter EndOfFrame() { return {WaitKind::EndOfFrame, 0.0}; }
inline WaitAwaiter PhysicsStep() { return {WaitKind::PhysicsStep, 0.0}; }

struct Clock;

// Owns every running routine of a scene. Resumes them in the frame phase they wait for.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Clock& clock) : clock_(clock) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine until its first wait; it stops when the owner dies.
  RoutineHandle Start(Component& owner, Routine routine, std::string name = {});
  void Stop(int id);
  void Stop(const Component& owner, std::string_view name);
  void StopAll(const Component& owner);
  void StopEverything();
  bool IsRunning(int id) const;
  size_t RunningCount() const;

  // Resumes every routine waiting for this phase whose wait is over.
  void Resume(WaitKind phase);
  // Drops finished entries; call outside any Resume.
  void Compact();

  const Clock& clock() const { return clock_; }

 private:
  friend struct WaitAwaiter;
  friend struct RoutineHandle::Awaiter;
  friend struct Routine::ChildAwaiter;

  struct Entry {
    Routine::Handle handle;
    std::shared_ptr<Liveness> owner;
    const Component* ownerKey = nullptr;
    std::string name;
    int id = 0;
    bool running = false;
    bool stopRequested = false;
  };

  Entry* Find(int id);
  const Entry* Find(int id) const;
  void Step(size_t index);
  void Finish(size_t index);
  bool Due(const Entry& e, WaitKind phase) const;

  const Clock& clock_;
  std::vector<Entry> entries_;
  int lastId_ = 0;
  int resuming_ = 0;
};

}  // namespace engine
