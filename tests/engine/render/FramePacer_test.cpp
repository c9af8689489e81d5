#include "engine/render/FramePacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using std::chrono::milliseconds;

// A hand-driven clock: frames "work" by advancing it, the pacer's sleeps advance it too.
struct FakeTime {
  engine::FramePacer::TimePoint now{};
  std::vector<milliseconds> sleeps;
  engine::FramePacer Pacer(double hz) {
    return engine::FramePacer(
        hz, [this] { return now; },
        [this](engine::FramePacer::TimePoint until) {
          if (until > now) {
            sleeps.push_back(std::chrono::duration_cast<milliseconds>(until - now));
            now = until;
          }
        });
  }
};

struct Case {
  const char* what;
  double hz;
  int workMs;              // time each frame takes before it is shown
  double framesPerSecond;  // the rate the loop settles at
};

TEST(FramePacer, FramesAreNoShorterThanTheRefresh) {
  const Case cases[] = {
      {"a swap that returns at once (a paused screen, no vertical sync) is held to 60 Hz", 60.0, 0, 60.0},
      {"light work is topped up to the period", 60.0, 5, 60.0},
      {"a 144 Hz display paces to 144", 144.0, 0, 144.0},
      {"an unknown refresh paces to 60", 0.0, 0, 60.0},
      {"frames slower than the refresh are never slowed further", 60.0, 25, 40.0},
  };
  for (const Case& c : cases) {
    FakeTime time;
    engine::FramePacer pacer = time.Pacer(c.hz);
    constexpr int kFrames = 120;
    engine::FramePacer::TimePoint first{};
    for (int i = 0; i <= kFrames; ++i) {
      time.now += milliseconds(c.workMs);
      pacer.FrameShown();
      if (i == 0) first = time.now;
    }
    const double seconds = std::chrono::duration<double>(time.now - first).count();
    EXPECT_NEAR(kFrames / seconds, c.framesPerSecond, 0.5) << c.what;
    if (c.workMs >= 25) {
      EXPECT_TRUE(time.sleeps.empty()) << c.what;
    }
  }
}

TEST(FramePacer, AFrameThatRanLateDoesNotBurstToCatchUp) {
  FakeTime time;
  engine::FramePacer pacer = time.Pacer(50.0);  // 20 ms
  pacer.FrameShown();
  time.now += milliseconds(200);  // a hitch (loading, a slow frame)
  pacer.FrameShown();
  // The next quick frames each wait out a whole period from the late one, not zero.
  for (int i = 0; i < 3; ++i) {
    time.now += milliseconds(1);
    pacer.FrameShown();
    ASSERT_FALSE(time.sleeps.empty());
    EXPECT_EQ(time.sleeps.back(), milliseconds(19));
  }
}

}  // namespace
