#pragma once
// The headless runner's event report: one JSON object per line, each with "t" (simulated
// seconds since the scene loaded) and "event". Game code calls core::Report(...); with no
// report open the call does nothing.
#include <functional>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string_view>

namespace core {

class RunReport {
 public:
  // Lines go to `out`, which must outlive the report. Becomes the current report.
  explicit RunReport(std::ostream& out);
  // A report that writes no lines: the observer still sees them, and the event's end
  // still reaches the runner.
  RunReport();
  ~RunReport();
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  static RunReport* Current();

  // Where "t" comes from: the scene module sets it to the current scene's time since load.
  using TimeSource = double (*)();
  static void SetTimeSource(TimeSource source);

  // Writes {"t": <time source>, "event": event, ...fields}.
  void Emit(std::string_view event, const nlohmann::json& fields);
  // Writes a line with an explicit time (the summary uses it).
  void EmitAt(double t, std::string_view event, const nlohmann::json& fields);

  // Sees every line as it is written (the program narrates a run from it).
  std::function<void(const nlohmann::ordered_json&)> observer;

  // The event (race, derby) says it is over; the runner stops after this frame.
  void MarkEventEnded() { ended_ = true; }
  bool eventEnded() const { return ended_; }

  // The errno of the first line that could not be written (a full disk, a closed pipe), or 0.
  int writeError() const { return writeError_; }

 private:
  std::ostream* out_ = nullptr;
  RunReport* previous_ = nullptr;
  bool ended_ = false;
  int writeError_ = 0;
};

// Emits to the current report, if any.
void Report(std::string_view event, const nlohmann::json& fields = nlohmann::json::object());
// Tells the current report, if any, that the event ended.
void ReportEventEnded();

}  // namespace core
