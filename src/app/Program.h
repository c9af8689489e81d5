#pragma once
// The game program: picks the backends, loads the first scene and runs the frame loop,
// windowed or headless, until the player quits, the event ends or a limit is reached.
#include "app/ProgramOptions.h"

namespace app {

// Returns the exit code (app/RunEnd.h lists them).
int RunProgram(const ProgramOptions& options);

}  // namespace app
