// The recorder and player: its playback rules, the end of playback, rewinding, the bound on
// what a long event keeps, and the replay screen's timeline and fade.
#include "replay/ReplayBase.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "mode/GameManagerBase.h"
#include "replay/UIReplay.h"

namespace {

using engine::Entity;
using game::ReplayBase;

// One press: the speed playing before it, the speed asked for and the speed that must play after
// it.
struct AdjustCase {
  int running;
  int pressed;
  int expected;
};

TEST(ReplayBase, AdjustSpeedDropsTheRunningSpeedToNormalInItsDirection) {
  // Pressing the speed already playing drops it to 1 or -1 with the same sign (4 and 4 give 1, -2
  // and -2 give -1). Another speed is taken as it is, so 1 and -1 give -1. Zero has no direction
  // and stays 0.
  const AdjustCase cases[] = {
      {2, 2, 1}, {-2, -2, -1}, {1, -1, -1}, {1, 2, 2}, {4, 4, 1}, {-4, -4, -1}, {0, 0, 0}, {1, 1, 1}, {-1, 2, 2},
  };
  for (const AdjustCase& c : cases) {
    engine::TestWorld w;
    auto& replay = w.Add<ReplayBase>("Replay");
    replay.playbackSpeed = c.running;
    replay.AdjustSpeed(c.pressed);
    EXPECT_EQ(replay.playbackSpeed, c.expected) << "running " << c.running << ", pressed " << c.pressed;
  }
}

TEST(ReplayBase, PauseAtAnySpeedResumesAtNormalSpeed) {
  engine::TestWorld w;
  auto& replay = w.Add<ReplayBase>("Replay");
  replay.playbackSpeed = 2;
  replay.PlaybackPauseToggle();
  EXPECT_EQ(replay.playbackSpeed, 0);
  // The toggle does not remember the 2 it stopped at: leaving a pause gives 1.
  replay.PlaybackPauseToggle();
  EXPECT_EQ(replay.playbackSpeed, 1);
}

struct ProgressCase {
  int progressMax;
  float fraction;
  int expected;
};

TEST(ReplayBase, SetReplayProgressRoundsHalvesToEven) {
  // 5 x 0.5 = 2.5 goes down to 2 while 7 x 0.5 = 3.5 goes up to 4. 0.35f lies just under 0.35, but
  // its float product with 10 rounds to exactly 3.5, hence 4. A fraction of 1 gives progressMax
  // itself, one past the last sample.
  const ProgressCase cases[] = {
      {5, 0.5f, 2}, {7, 0.5f, 4}, {10, 0.25f, 2}, {10, 0.35f, 4}, {10, 1.0f, 10}, {10, 0.0f, 0}, {3, 0.5f, 2},
  };
  for (const ProgressCase& c : cases) {
    engine::TestWorld w;
    auto& replay = w.Add<ReplayBase>("Replay");
    replay.progressMax = c.progressMax;
    replay.SetReplayProgress(c.fraction);
    EXPECT_EQ(replay.progress, c.expected) << c.progressMax << " x " << c.fraction;
  }
}

// A recorder with one car that moved 1 m along x per physics step, and the replay screen.
struct Recorded {
  engine::TestWorld w;
  Entity& host = w.Create("Host");
  ReplayBase& replay = host.AddComponent<ReplayBase>();
  game::GameManagerBase& mode = host.AddComponent<game::GameManagerBase>();
  Entity& car = w.Create("Car");
  Entity& screenHost = w.Create("ReplayScreen");
  Entity& fade = w.Create("Fade", &screenHost.transform());
  game::UIReplay* screen = nullptr;

  explicit Recorded(int steps) {
    auto& image = fade.AddComponent<engine::UIImage>();
    screen = &screenHost.AddComponent<game::UIReplay>();
    screen->imgFadeIn = engine::Ref<engine::UIImage>(image);
    replay.saveFinishedEvents = false;
    mode.ReplayCaptureInit();
    mode.ReplayAddRacer(car, {nullptr, nullptr, nullptr, nullptr});
    mode.ReplayCaptureStart();
    for (int i = 0; i < steps; ++i) {
      // Moved before the step that records it, so sample i holds x = i, and 200 steps give samples
      // 0 to 199 with progressMax 200.
      car.transform().SetPosition({static_cast<float>(i), 0.0f, 0.0f});
      w.Advance(1);
    }
    mode.ReplayCaptureEnd();
  }
  float shownX() const { return car.transform().position().x; }
  float fadeAlpha() const { return screen->imgFadeIn->color.a; }
};

TEST(ReplayBase, PlayingPastTheLastSampleLoopsToTheStartWithTheFade) {
  Recorded r(200);
  ASSERT_EQ(r.replay.progressMax, 200);
  r.mode.ReplayPlaybackStart();
  r.w.Advance(60);  // the first fade is over
  EXPECT_EQ(r.fadeAlpha(), 0.0f);
  EXPECT_EQ(r.replay.playbackLoops, 0);
  // The next step shows sample 199, the last one. The step after it reaches 200, which is
  // progressMax and holds no sample, so playback wraps to 0.
  r.replay.progress = 198;
  r.w.Advance(1);
  EXPECT_EQ(r.replay.progress, 199);
  EXPECT_EQ(r.shownX(), 199.0f) << "samples are shown as recorded";
  r.w.Advance(1);
  EXPECT_EQ(r.replay.progress, 0) << "past the end loops";
  EXPECT_EQ(r.shownX(), 0.0f);
  EXPECT_EQ(r.replay.playbackLoops, 1);
  EXPECT_GT(r.fadeAlpha(), 0.9f) << "the fade covers the screen again";
  // 25 steps of 0.02 s are half of the one-second fade, so alpha is near 0.5; the tolerance of
  // 0.03 leaves room for one step, worth 0.02.
  r.w.Advance(25);
  EXPECT_NEAR(r.fadeAlpha(), 0.5f, 0.03f) << "and fades over a second";
}

TEST(ReplayBase, TouchingTheEndOfTheTimelineRestartsPausedAtTheFirstSample) {
  Recorded r(10);
  r.mode.ReplayPlaybackStart();
  r.w.Advance(3);
  // The full timeline lands on progressMax, 10, one past the last sample. Being paused does not
  // stop the next step from wrapping it to 0, where it then stays.
  r.screen->SetReplayTime(1.0f);
  EXPECT_EQ(r.replay.progress, 10);
  EXPECT_EQ(r.replay.playbackSpeed, 0);
  r.w.Advance(1);
  EXPECT_EQ(r.replay.progress, 0);
  r.w.Advance(5);
  EXPECT_EQ(r.replay.progress, 0) << "still paused";
  EXPECT_EQ(r.shownX(), 0.0f);
}

TEST(ReplayBase, RewindingPastTheStartPlaysForwardsFromTheFirstSample) {
  Recorded r(10);
  r.mode.ReplayPlaybackStart();
  r.replay.progress = 2;
  r.replay.playbackSpeed = -1;
  // Two steps take 2 to 0, which is still a sample, so the speed stays -1. The next step, which
  // would go below 0, holds progress at 0 and turns the speed to 1.
  r.w.Advance(2);
  EXPECT_EQ(r.replay.progress, 0);
  EXPECT_EQ(r.replay.playbackSpeed, -1);
  r.w.Advance(1);
  EXPECT_EQ(r.replay.progress, 0);
  EXPECT_EQ(r.replay.playbackSpeed, 1);
  r.w.Advance(3);
  EXPECT_EQ(r.replay.progress, 3);
  EXPECT_EQ(r.shownX(), 3.0f);
}

TEST(ReplayBase, FastPlayShowsEverySecondSampleAndAPausedGameNeitherRecordsNorPlays) {
  Recorded r(10);
  r.mode.ReplayPlaybackStart();
  r.replay.playbackSpeed = 2;
  r.w.Advance(2);
  EXPECT_EQ(r.replay.progress, 4);
  // With no game time passing, progress must hold at 4 although a speed of 2 was set.
  r.w.SetTimeScale(0.0f);
  r.w.Advance(10);
  EXPECT_EQ(r.replay.progress, 4);
  EXPECT_EQ(r.replay.progressPercent, 0.4f);
}

TEST(ReplayBase, CaptureEndWithNoCarLeavesNothingToPlay) {
  engine::TestWorld w;
  auto& replay = w.Add<ReplayBase>("Replay");
  // A leftover length that CaptureEnd must clear. With no samples the fraction must stay 0 as
  // well, not the NaN that 0 / 0 would give.
  replay.progressMax = 7;
  replay.CaptureEnd();
  EXPECT_EQ(replay.progressMax, 0);
  EXPECT_FALSE(replay.capture);
  replay.PlaybackRestart();
  w.Advance(5);
  EXPECT_EQ(replay.progress, 0);
  EXPECT_EQ(replay.progressPercent, 0.0f);
}

TEST(ReplayBase, ALongEventKeepsOnlyTheLastStretchOfEachCar) {
  engine::TestWorld w;
  Entity& host = w.Create("Host");
  auto& replay = host.AddComponent<ReplayBase>();
  replay.saveFinishedEvents = false;
  replay.maxRecordSeconds = 1.0f;  // 50 steps of 0.02 s
  Entity& car = w.Create("Car");
  replay.CaptureReset();
  replay.AddCar(car, {nullptr, nullptr, nullptr, nullptr});
  replay.CaptureStart();
  for (int i = 0; i < 200; ++i) {
    car.transform().SetPosition({static_cast<float>(i), 0.0f, 0.0f});
    w.Advance(1);
  }
  // The 50-sample stretch has been full since step 50, so 1800 more steps must not change this
  // figure.
  const size_t heldAt200 = replay.bytesHeld();
  for (int i = 200; i < 2000; ++i) {
    car.transform().SetPosition({static_cast<float>(i), 0.0f, 0.0f});
    w.Advance(1);
  }
  replay.CaptureEnd();
  ASSERT_EQ(replay.cars[0].states.size(), 50u);
  EXPECT_EQ(replay.cars[0].states[0].pos.x, 1950.0f) << "the oldest kept sample";
  EXPECT_EQ(replay.cars[0].states[49].pos.x, 1999.0f);
  EXPECT_EQ(replay.progressMax, 50);
  EXPECT_EQ(replay.bytesHeld(), heldAt200) << "nothing more is held once the stretch is full";
  replay.PlaybackRestart();
  // A step moves on before it shows: restarting puts progress at 0, and the first step shows
  // sample 1, x = 1951.
  w.Advance(1);
  EXPECT_EQ(car.transform().position().x, 1951.0f);
}

TEST(ReplayBase, APlayingReplayHidesTheRouteArrow) {
  // A derby played from its file never ran the mode that hides the arrow in an arena, and
  // a race's arrow has lost the script that turns it.
  engine::TestWorld w;
  auto& replay = w.Add<ReplayBase>("Replay");
  Entity& arrow = w.Create("WaypointArrow");
  ASSERT_TRUE(arrow.activeSelf());
  replay.PlaybackRestart();
  w.Advance(1);
  EXPECT_FALSE(arrow.activeSelf());
}

TEST(ReplayBase, TheModesAndTheScreensSeeOneRecorder) {
  engine::TestWorld w;
  auto& replay = w.Add<ReplayBase>("Replay");
  EXPECT_EQ(ReplayBase::I(), &replay);
  // Adding the one component must fill both accessors, or code that asks for EventRecorder would
  // miss the recorder that ReplayBase::I() returns.
  EXPECT_EQ(game::EventRecorder::I(), &replay);
}

}  // namespace
