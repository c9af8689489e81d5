// When the program's frame loop stops and which exit code it leaves with.
#include "app/RunEnd.h"

#include <gtest/gtest.h>

// Each case names only the fields it is about; the rest keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using app::RunLimits;
using app::RunProgress;
using app::RunStop;
using app::Shot;

// Checks the decision to stop and the exit code as plain function calls, without starting the
// program. Each row pairs a run's limits with the progress it has made; CheckRunStop turns the two
// into a stop reason, and RunExitCode takes that reason together with the same limits and
// progress. The second test skips the first step and asks for the exit code of a run that had no
// reason to stop.
struct StopCase {
  const char* what;
  RunLimits limits;
  RunProgress progress;
  RunStop stop;
  int exitCode;
};

// Rows that need a further limit spell out the whole struct instead. Designated initializers must
// follow the order in which the fields are declared.
RunLimits Headless() { return {.headless = true}; }
RunLimits Window() { return {.headless = false}; }

TEST(RunEnd, StopsAndExitCodes) {
  // Limits are inclusive: 2.0 s against a limit of 2.0 stops the run with 3, but if the event has
  // ended by then, that wins and gives 0. A picture still pending turns either result into 1.
  // Signals give 128 plus their number, so 15 becomes 143 and 2 becomes 130.
  const StopCase cases[] = {
      {"a window stays on the results after the event", Window(), {.eventEnded = true}, RunStop::Running, 0},
      {"a headless run ends with its event", Headless(), {.eventEnded = true}, RunStop::EventEnded, 0},
      {"an input script plays on from the event's end",
       Headless(),
       {.eventEnded = true, .scriptPending = true},
       RunStop::Running,
       0},
      {"a script still to play does not outlast the limit",
       {.headless = true, .timeLimit = 5.0},
       {.simSeconds = 5.0, .eventEnded = true, .scriptPending = true},
       RunStop::TimeLimit,
       0},
      {"the time limit before the event's end",
       {.headless = true, .timeLimit = 2.0},
       {.simSeconds = 2.0},
       RunStop::TimeLimit,
       3},
      {"the time limit reached as the event ends",
       {.headless = true, .timeLimit = 2.0},
       {.simSeconds = 2.0, .eventEnded = true},
       RunStop::EventEnded,
       0},
      {"the frame limit before the event's end",
       {.headless = true, .frames = 1},
       {.frames = 1},
       RunStop::FrameLimit,
       3},
      {"a window's frame limit", {.headless = false, .frames = 5}, {.frames = 5}, RunStop::FrameLimit, 3},
      {"short of the limits",
       {.headless = true, .timeLimit = 2.0, .frames = 200},
       {.simSeconds = 1.0, .frames = 60},
       RunStop::Running,
       0},
      {"the event ends before the picture's frame",
       {.headless = true, .screenshot = true},
       {.eventEnded = true, .shot = Shot::Pending},
       RunStop::EventEnded,
       1},
      {"a picture that is all the run is for",
       {.headless = true, .timeLimit = 1200.0, .screenshot = true, .stopAtShot = true},
       {.simSeconds = 3.0, .shot = Shot::Taken},
       RunStop::ShotTaken,
       0},
      {"a picture with a limit runs on to it",
       {.headless = true, .timeLimit = 9.0, .screenshot = true},
       {.simSeconds = 3.0, .shot = Shot::Taken},
       RunStop::Running,
       0},
      {"a limit before the picture's frame",
       {.headless = true, .frames = 10, .screenshot = true},
       {.frames = 10, .shot = Shot::Pending},
       RunStop::FrameLimit,
       1},
      {"a failed write stops the run", Headless(), {.outputFailed = true}, RunStop::OutputFailed, 1},
      {"a signal wins over everything",
       Headless(),
       {.eventEnded = true, .signal = 15, .outputFailed = true},
       RunStop::Signal,
       143},
      {"Ctrl-C in a window", Window(), {.signal = 2}, RunStop::Signal, 130},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunStop stop = app::CheckRunStop(c.limits, c.progress);
    EXPECT_EQ(stop, c.stop);
    // The reason alone does not settle the code: TimeLimit gives 3 before the event's end, but 0
    // in the row where the event is over and only a script was left to play. That is why progress
    // is passed again.
    EXPECT_EQ(app::RunExitCode(c.limits, stop, c.progress), c.exitCode);
  }
}

// Running stands for a loop left without any stop reason of its own. That counts as success unless
// a requested picture is still pending.
TEST(RunEnd, PlayerQuittingTheWindowIsDone) {
  EXPECT_EQ(app::RunExitCode(Window(), RunStop::Running, {}), 0);
  EXPECT_EQ(app::RunExitCode({.screenshot = true}, RunStop::Running, {.shot = Shot::Pending}), 1)
      << "the picture asked for was not saved";
}

}  // namespace
