#include "engine/render/FramePacer.h"

#include <thread>

namespace engine {
namespace {
// A swap that blocks on the display ends a hair either side of the period; sleeping for that
// hair would only risk missing the next refresh.
constexpr std::chrono::microseconds kSlack{500};
}  // namespace

FramePacer::FramePacer(double refreshHz, Now now, SleepUntil sleepUntil)
    : period_(0), now_(std::move(now)), sleepUntil_(std::move(sleepUntil)) {
  if (!now_) now_ = [] { return std::chrono::steady_clock::now(); };
  if (!sleepUntil_) sleepUntil_ = [](TimePoint t) { std::this_thread::sleep_until(t); };
  SetRefresh(refreshHz);
}

void FramePacer::SetRefresh(double refreshHz) {
  const double hz = refreshHz > 0.0 ? refreshHz : 60.0;
  period_ = std::chrono::nanoseconds(static_cast<long long>(1e9 / hz));
}

void FramePacer::FrameShown() {
  const TimePoint now = now_();
  if (!started_) {
    started_ = true;
    last_ = now;
    return;
  }
  const TimePoint due = last_ + period_;
  if (now + kSlack < due) {
    sleepUntil_(due);
    last_ = due;
  } else {
    last_ = now;
  }
}

}  // namespace engine
