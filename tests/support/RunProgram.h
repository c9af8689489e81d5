#pragma once
// Runs the game program as a user would (no display) and collects what it prints.
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace testsupport {

struct ProgramRun {
  int exitCode = -1;  // -1 when a signal ended the program
  int signal = 0;     // the signal that ended it, or 0
  std::string out;
  std::string err;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A scratch file name, the file removed when this goes.
class ScratchFile {
 public:
  ScratchFile() {
    std::string pattern = "/tmp/varokett-run-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd >= 0) close(fd);
    path_ = pattern;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }
  std::string Read() const { return ReadFile(path_); }

 private:
  std::string path_;
};

inline void ReadStatus(int status, ProgramRun& r) {
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

// The shell command that runs the program with `args` (shell words) and no display.
inline std::string VarokettCommand(const std::string& args) {
  return "exec env -u DISPLAY -u WAYLAND_DISPLAY " + std::string(VAROKETT_BINARY) + " " + args;
}

inline ProgramRun RunVarokett(const std::string& args) {
  ProgramRun r;
  const ScratchFile err;
  const std::string command = VarokettCommand(args) + " 2>" + err.path();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return r;
  std::array<char, 4096> buffer{};
  size_t n = 0;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) r.out.append(buffer.data(), n);
  ReadStatus(pclose(pipe), r);
  r.err = err.Read();
  return r;
}

// The program running alongside the test, for tests that signal it or watch it. Killed at
// the end if the test did not wait for it. `environment` (shell words such as
// "DISPLAY=:150") is set for it; a display given there opens a window.
class BackgroundRun {
 public:
  explicit BackgroundRun(const std::string& args, const std::string& environment = "") {
    std::string command = VarokettCommand(args) + " >" + out_.path() + " 2>" + err_.path();
    if (!environment.empty()) command.insert(command.find(VAROKETT_BINARY), environment + " ");
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundRun() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  bool Signal(int signal) const { return pid_ > 0 && kill(pid_, signal) == 0; }

  // The exit code once the program has ended (128 + N after signal N), else empty; never waits.
  std::optional<int> Ended() {
    if (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
      pid_ = -1;
      ended_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return ended_;
  }
  std::string errors() const { return err_.Read(); }
  std::string output() const { return out_.Read(); }

  ProgramRun Wait() {
    ProgramRun r;
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) ReadStatus(status, r);
    pid_ = -1;
    r.out = out_.Read();
    r.err = err_.Read();
    return r;
  }

 private:
  ScratchFile out_;
  ScratchFile err_;
  pid_t pid_ = -1;
  std::optional<int> ended_;
};

}  // namespace testsupport
