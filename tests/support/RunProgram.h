#pragma once
// Runs the game program as a user would (no display) and collects its standard output.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
};

inline ProgramRun RunVarokett(const std::string& args) {
  ProgramRun r;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(VAROKETT_BINARY) + " " + args +
                              " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace testsupport
