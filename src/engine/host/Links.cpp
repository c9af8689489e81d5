#include "engine/host/Links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "core/Log.h"

extern char** environ;

namespace engine {

namespace {

Links::Handler& Current() {
  static Links::Handler handler;
  return handler;
}

// The desktop's opener runs on its own; the game does not wait for the browser.
void OpenOnDesktop(const std::string& address) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    core::Log::Info("No display to open " + address + " on");
    return;
  }
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    core::Log::Warning("Could not open " + address + ": no xdg-open");
    return;
  }
  // Reaped at once when it has already ended; otherwise the system's init takes it at exit.
  waitpid(pid, nullptr, WNOHANG);
}

}  // namespace

void Links::Open(const std::string& address) {
  core::Log::Info("Opening " + address);
  if (Current()) {
    Current()(address);
  } else {
    OpenOnDesktop(address);
  }
}

void Links::SetHandler(Handler handler) { Current() = std::move(handler); }

}  // namespace engine
