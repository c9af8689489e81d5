#pragma once
// Keeps a window's frames no shorter than one display refresh. With working vertical sync
// the buffer swap already waits for the display and the pacer never sleeps; where the swap
// returns at once (sync off, a virtual display, a driver that ignores the swap interval) it
// sleeps out the rest of the period, so a menu or a paused game does not spin the CPU.
#include <chrono>
#include <functional>

namespace engine {

class FramePacer {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Now = std::function<TimePoint()>;
  using SleepUntil = std::function<void(TimePoint)>;

  // `refreshHz` at or below 0 (unknown) paces to 60 Hz. The clock and the sleep are the
  // system's unless given (tests drive them by hand).
  explicit FramePacer(double refreshHz, Now now = {}, SleepUntil sleepUntil = {});

  // Called once a frame has been shown: waits until one period after the last frame was
  // shown. A frame that ran late starts the next period from now (no burst to catch up).
  void FrameShown();

  std::chrono::nanoseconds period() const { return period_; }
  void SetRefresh(double refreshHz);

 private:
  std::chrono::nanoseconds period_;
  Now now_;
  SleepUntil sleepUntil_;
  TimePoint last_{};
  bool started_ = false;
};

}  // namespace engine
