/*
 * Every message passes through Log::Write, which copies it into the current capture, if there is
 * one, and prints it to standard error when the console level allows. Live captures form a stack
 * linked by previous_, with g_capture at the top.
 */
#include "core/Log.h"

#include <cstdio>

namespace core {
namespace {
LogCapture* g_capture = nullptr;
LogLevel g_consoleLevel = LogLevel::Info;

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}
}  // namespace

namespace Log {
void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }
void SetConsoleLevel(LogLevel level) { g_consoleLevel = level; }

void Write(LogLevel level, std::string_view message) {
  bool toConsole = level >= g_consoleLevel;
  if (g_capture != nullptr) {
    g_capture->lines_.push_back({level, std::string(message)});
    toConsole = toConsole && g_capture->echo_;
  }
  if (toConsole) {
    // A string_view need not end in a null character, so its length is passed as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
  }
}
}  // namespace Log

LogCapture::LogCapture() : previous_(g_capture) { g_capture = this; }
// Captures must end in the reverse order of their creation, as nested scopes do, or g_capture
// would point at the wrong one.
LogCapture::~LogCapture() { g_capture = previous_; }

// Matching is on the whole message: "Saved" does not match "Saved game".
bool LogCapture::Contains(std::string_view message) const { return Count(message) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view message) const {
  for (const LogLine& line : lines_) {
    if (line.level == level && line.message == message) return true;
  }
  return false;
}

int LogCapture::Count(std::string_view message) const {
  int n = 0;
  for (const LogLine& line : lines_) n += line.message == message ? 1 : 0;
  return n;
}

}  // namespace core
