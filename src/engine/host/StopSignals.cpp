#include "engine/host/StopSignals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace engine {
namespace {

volatile std::sig_atomic_t g_caught = 0;

// Only a flag: nothing else is safe inside a signal handler.
extern "C" void OnStopSignal(int signal) { g_caught = signal; }

}  // namespace

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Interrupted reads and writes carry on; the handler is a one-shot.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int CaughtStopSignal() { return g_caught; }

}  // namespace engine
