// Timed routines: every wait kind, owners, stopping, nesting.
#include <gtest/gtest.h>

#include <vector>

#include "engine/testing/TestWorld.h"

namespace {

using engine::Component;
using engine::Routine;
using engine::TestWorld;

// The routines leave their progress in marks and steps, where a test can read it between frames.
// What a mark means depends on the routine: scaled time, real time, a 1 or 0 flag, or a plain step
// number.
struct Owner : Component {
  std::vector<double> marks;  // scaled time at each step
  int steps = 0;
  Routine WaitFrames(int n) {
    for (int i = 0; i < n; ++i) {
      co_await engine::NextFrame();
      ++steps;
    }
  }
  Routine WaitSeconds(double s) {
    co_await engine::Seconds(s);
    marks.push_back(clock().time);
  }
  Routine WaitReal(double s) {
    co_await engine::RealSeconds(s);
    marks.push_back(clock().realtimeSinceStartup);
  }
  // Both pointers are read or written after the wait, so what they point to must still exist when
  // the routine resumes.
  Routine WaitEnd(bool* sawAfterFrame, bool* result) {
    co_await engine::EndOfFrame();
    *result = *sawAfterFrame;
  }
  Routine WaitPhysics() {
    co_await engine::PhysicsStep();
    marks.push_back(clock().inPhysicsStep ? 1.0 : 0.0);
  }
  // Awaiting a routine runs it to its end before the parent goes on. The child adds its own mark
  // in between, so marks ends up as 1, a time, 2.
  Routine Parent() {
    marks.push_back(1);
    co_await WaitSeconds(0.1);
    marks.push_back(2);
  }
};

struct AfterFrameFlag : Component {
  bool seen = false;
  void OnAfterFrame() override { seen = true; }
};

TEST(Routines, RunSynchronouslyUntilFirstWait) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  auto h = o.StartRoutine(o.WaitFrames(3));
  EXPECT_TRUE(h.IsRunning());
  // The count goes up after the wait, so the part that ran inside StartRoutine has added nothing
  // yet.
  EXPECT_EQ(o.steps, 0);
  w.Advance(2);
  EXPECT_EQ(o.steps, 2);
  // The first of these frames takes the third and last step; the second has nothing left to
  // resume.
  w.Advance(2);
  EXPECT_EQ(o.steps, 3);
  EXPECT_FALSE(h.IsRunning());
}

TEST(Routines, SecondsUseScaledTimeRealSecondsDoNot) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  o.StartRoutine(o.WaitSeconds(0.5));
  w.SetTimeScale(0.0f);
  // 2 s of real time pass while scaled time stands still.
  w.Advance(100, 0.02f);
  EXPECT_TRUE(o.marks.empty()) << "scaled waits do not end while paused";

  Owner& r = w.Add<Owner>("real");
  r.StartRoutine(r.WaitReal(0.5));
  // 24 frames make 0.48 s, just short of the wait; two more make 0.52 s.
  w.Advance(24, 0.02f);
  EXPECT_TRUE(r.marks.empty());
  w.Advance(2, 0.02f);
  ASSERT_EQ(r.marks.size(), 1u);
  // The wait began at 2.0 s of real time, so it ends near 2.5. The tolerance is a little over one
  // 0.02 s frame, as a wait can only end on a frame.
  EXPECT_NEAR(r.marks[0], 2.5, 0.021) << "real-time waits run with time scale 0";

  w.SetTimeScale(1.0f);
  w.Advance(26, 0.02f);
  ASSERT_EQ(o.marks.size(), 1u);
  EXPECT_NEAR(o.marks[0], 0.5, 0.021);
}

TEST(Routines, EndOfFrameRunsAfterAfterFrame) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  auto& flag = w.Add<AfterFrameFlag>("flag");
  bool result = false;
  w.Advance(1);  // let the flag component begin
  // Cleared because the frame above may have set it already; a true result can then only come from
  // the frame under test.
  flag.seen = false;
  o.StartRoutine(o.WaitEnd(&flag.seen, &result));
  w.Advance(1);
  EXPECT_TRUE(result);
}

TEST(Routines, PhysicsStepWaitResumesInsideAStep) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  o.StartRoutine(o.WaitPhysics());
  w.SetTimeScale(0.0f);
  w.Advance(5);
  EXPECT_TRUE(o.marks.empty()) << "no physics steps while paused";
  w.SetTimeScale(1.0f);
  w.Advance(1);
  ASSERT_EQ(o.marks.size(), 1u);
  // A mark of 1 means the clock reported being inside a physics step when the routine resumed.
  EXPECT_EQ(o.marks[0], 1.0);
}

TEST(Routines, AwaitingAChildAndAnotherRoutine) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  o.StartRoutine(o.Parent());
  EXPECT_EQ(o.marks, (std::vector<double>{1}));
  // 0.2 s is twice the child's wait, which leaves time for the parent to resume as well.
  w.Advance(10, 0.02f);
  ASSERT_EQ(o.marks.size(), 3u);
  EXPECT_EQ(o.marks[2], 2);

  auto& waiter = w.Add<Owner>("waiter");
  auto target = o.StartRoutine(o.WaitFrames(3));
  bool done = false;
  // The handle and pointer are parameters, not captures. A coroutine copies its parameters into
  // its own frame, but captures stay in the lambda object and would dangle if that went first.
  auto follow = [](engine::RoutineHandle t, bool* flag) -> Routine {
    co_await t;
    *flag = true;
  };
  waiter.StartRoutine(follow(target, &done));
  w.Advance(2);
  EXPECT_FALSE(done);
  // The target ends on its third frame; the fourth allows for a waiter that resumes one frame
  // later.
  w.Advance(2);
  EXPECT_TRUE(done);
}

TEST(Routines, StoppedByNameAllAtOnceAndWithTheirOwner) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  o.StartRoutine("countdown", o.WaitFrames(100));
  o.StartRoutine(o.WaitFrames(100));
  w.Advance(1);
  // Both routines count into the same steps, two a frame. After the named one stops, a frame adds
  // one.
  EXPECT_EQ(o.steps, 2);
  o.StopRoutine("countdown");
  w.Advance(1);
  EXPECT_EQ(o.steps, 3);
  o.StopAllRoutines();
  w.Advance(1);
  EXPECT_EQ(o.steps, 3);

  auto& gone = w.Add<Owner>("gone");
  auto h = gone.StartRoutine(gone.WaitFrames(100));
  int* steps = &gone.steps;
  (void)steps;
  w.scene().Destroy(gone.entity());
  w.Advance(2);
  EXPECT_FALSE(h.IsRunning()) << "a routine that outlives its owner never runs";
  // The count covers the whole scene, so the routines stopped on the first owner must be gone too.
  EXPECT_EQ(w.scene().routines().RunningCount(), 0u);
}

TEST(Routines, StopWhenTheEntityGoesInactive) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  auto h = o.StartRoutine(o.WaitFrames(100));
  w.Advance(1);
  o.entity().SetActive(false);
  EXPECT_FALSE(h.IsRunning());
  // Inactivity ends the routine and does not pause it: switching the entity on again brings no
  // further step.
  o.entity().SetActive(true);
  w.Advance(1);
  EXPECT_EQ(o.steps, 1);
}

TEST(Routines, StoppingItselfWhileRunningIsSafe) {
  TestWorld w;
  auto& o = w.Add<Owner>();
  auto self = [](Owner* owner, int* after) -> Routine {
    co_await engine::NextFrame();
    owner->StopAllRoutines();
    *after += 1;  // runs to the next wait, then the frame is released
    co_await engine::NextFrame();
    *after += 100;
  };
  int after = 0;
  o.StartRoutine(self(&o, &after));
  w.Advance(3);
  // The first frame adds 1. Had the stop not held, the second would have added 100.
  EXPECT_EQ(after, 1);
}

}  // namespace
