#pragma once
// The game's log: debug, info, warning and error lines with exact message strings.
// Tests capture it with LogCapture; otherwise lines go to standard error (debug lines
// only when the console level lets them through; it starts at info).
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level = LogLevel::Info;
  std::string message;
};

namespace Log {
void Debug(std::string_view message);
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(LogLevel level, std::string_view message);
// Lines below this level are dropped from standard error (captures still see them).
void SetConsoleLevel(LogLevel level);
}  // namespace Log

// While alive, every log line is also recorded here (innermost capture wins).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view message) const;
  bool Contains(LogLevel level, std::string_view message) const;
  int Count(std::string_view message) const;
  void Clear() { lines_.clear(); }
  // Whether lines also go to standard error while captured (off by default).
  void Echo(bool on) { echo_ = on; }

 private:
  friend void Log::Write(LogLevel, std::string_view);
  std::vector<LogLine> lines_;
  LogCapture* previous_ = nullptr;
  bool echo_ = false;
};

}  // namespace core
