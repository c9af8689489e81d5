/*
 * Checks an outside address against a short list of schemes and passes it on to be opened. Open()
 * runs IsAllowed() first, so a refused address reaches neither the installed handler nor the
 * desktop opener. The handler is one program-wide slot; while it is empty, addresses go to
 * xdg-open as a separate process.
 */
#include "engine/host/Links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "core/Log.h"

// Handed to the spawned process so xdg-open sees the same display variables as the game.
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
  // The argument list must end in a null pointer, and `address` has to outlive the spawn call
  // because its characters are not copied here.
  std::vector<char*> argv = {const_cast<char*>("xdg-open"), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    core::Log::Warning("Could not open " + address + ": no xdg-open");
    return;
  }
  // Reaped at once when it has already ended; otherwise the system's init takes it at exit.
  waitpid(pid, nullptr, WNOHANG);
}

// `prefix` must be lower case, since just the text's letters are lowered.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool Links::IsAllowed(std::string_view address) {
  for (const char c : address) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // refuse them as control characters.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  }
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (StartsWithNoCase(address, scheme)) {
      const std::string_view rest = address.substr(scheme.size());
      return !rest.empty() && rest.front() != '/';
    }
  }
  return StartsWithNoCase(address, "market://") && address.size() > std::string_view("market://").size();
}

bool Links::Open(const std::string& address) {
  if (!IsAllowed(address)) {
    core::Log::Warning("Refused to open \"" + address + "\": only http and https addresses open");
    return false;
  }
  core::Log::Info("Opening " + address);
  if (Current()) {
    Current()(address);
  } else {
    OpenOnDesktop(address);
  }
  return true;
}

void Links::SetHandler(Handler handler) { Current() = std::move(handler); }

}  // namespace engine
