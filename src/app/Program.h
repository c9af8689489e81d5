#pragma once
// The game program: picks the backends, loads the first scene and runs the frame loop,
// windowed or headless, until the player quits, the event ends or a limit is reached.
#include "app/ProgramOptions.h"

namespace app {

// Exit codes: 0 done, 2 bad options or start-up failure, 3 time limit hit before the event ended.
int RunProgram(const ProgramOptions& options);

}  // namespace app
