#pragma once
// When the program's frame loop stops, and the exit code that says why. Kept apart from the
// loop so the rule can be read (and tested) as a whole.
#include <optional>

namespace app {

// Exit codes: 0 done, 1 something asked for was not written (the report, the screenshot),
// 2 bad options, content or start-up failure, 3 a limit came before the event's end,
// 128 + N stopped by signal N.
inline constexpr int kExitDone = 0;
inline constexpr int kExitOutputFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitLimitBeforeEnd = 3;
inline constexpr int kExitSignalBase = 128;

struct RunLimits {
  bool headless = false;
  double timeLimit = 0.0;           // simulated seconds; 0 for none
  std::optional<long long> frames;  // frames to run; none for no limit
  bool screenshot = false;          // a picture is asked for
  bool stopAtShot = false;          // the picture is all the run is for
};

enum class Shot { Pending, Taken };

// What the loop knows before each frame.
struct RunProgress {
  double simSeconds = 0.0;
  long long frames = 0;
  bool eventEnded = false;
  bool scriptPending = false;  // an input script still has lines to play
  Shot shot = Shot::Pending;   // read only when RunLimits::screenshot
  int signal = 0;              // a stop signal caught, or 0
  bool outputFailed = false;   // the report or the screenshot could not be written
};

enum class RunStop { Running, Signal, OutputFailed, TimeLimit, FrameLimit, EventEnded, ShotTaken };

inline RunStop CheckRunStop(const RunLimits& limits, const RunProgress& p) {
  if (p.signal != 0) return RunStop::Signal;
  if (p.outputFailed) return RunStop::OutputFailed;
  // A headless run ends with its event (once its input script has played every line, so a
  // script can go on from the results); a window stays open on the results for the player.
  if (limits.headless && p.eventEnded && !p.scriptPending) return RunStop::EventEnded;
  // Scene time sums float steps; allow for their rounding when comparing with the limit.
  if (limits.timeLimit > 0.0 && p.simSeconds >= limits.timeLimit - 1e-6) return RunStop::TimeLimit;
  if (limits.frames && p.frames >= *limits.frames) return RunStop::FrameLimit;
  if (limits.stopAtShot && p.shot == Shot::Taken) return RunStop::ShotTaken;
  return RunStop::Running;
}

// `stop` is how the loop ended (Running when the player quit).
inline int RunExitCode(const RunLimits& limits, RunStop stop, const RunProgress& p) {
  if (stop == RunStop::Signal) return kExitSignalBase + p.signal;
  if (p.outputFailed || (limits.screenshot && p.shot == Shot::Pending)) return kExitOutputFailed;
  if ((stop == RunStop::TimeLimit || stop == RunStop::FrameLimit) && !p.eventEnded) return kExitLimitBeforeEnd;
  return kExitDone;
}

}  // namespace app
