#pragma once
// Requests from outside to stop the program (Ctrl-C, a kill, a closed terminal): SIGINT,
// SIGTERM and SIGHUP. Once caught, the program finishes its frame, says how far it got
// and leaves with 128 + the signal's number, as a shell expects.
namespace engine {

// Catches the stop signals from now on. Call before any library (SDL) installs its own
// handlers: those keep a handler already in place. A second signal of the same kind
// takes the default action, so a stuck shutdown can still be killed.
void CatchStopSignals();

// The stop signal caught so far, or 0.
int CaughtStopSignal();

}  // namespace engine
