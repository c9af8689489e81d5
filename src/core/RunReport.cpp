/*
 * Turns events into single-line JSON for a stream, an observer or both. Open reports form a stack
 * through previous_: constructing one makes it current and destroying it restores the one before,
 * so they must close in reverse order. Report and ReportEventEnded forward to the current one.
 */
#include "core/RunReport.h"

#include <cerrno>
#include <cmath>

namespace core {
namespace {
RunReport* g_report = nullptr;
RunReport::TimeSource g_time = nullptr;

// Times are printed at a fixed resolution so the same run prints the same text everywhere.
double Quantize(double t) { return std::round(t * 10000.0) / 10000.0; }
}  // namespace

RunReport::RunReport(std::ostream& out) : out_(&out), previous_(g_report) { g_report = this; }
RunReport::RunReport() : previous_(g_report) { g_report = this; }
RunReport::~RunReport() {
  if (out_ != nullptr) out_->flush();
  g_report = previous_;
}

RunReport* RunReport::Current() { return g_report; }

void RunReport::SetTimeSource(TimeSource source) { g_time = source; }

void RunReport::Emit(std::string_view event, const nlohmann::json& fields) {
  EmitAt(g_time != nullptr ? g_time() : 0.0, event, fields);
}

void RunReport::EmitAt(double t, std::string_view event, const nlohmann::json& fields) {
  if (out_ == nullptr && !observer) return;
  nlohmann::ordered_json line;
  line["t"] = Quantize(t);
  line["event"] = event;
  if (fields.is_object()) {
    for (auto it = fields.begin(); it != fields.end(); ++it) {
      // Wall time differs run to run anyway; keep its resolution.
      const bool quantize = it.value().is_number_float() && it.key() != "wall_seconds";
      // Integers, strings and nested values pass unchanged; a float such as 1.23456 becomes
      // 1.2346.
      line[it.key()] = quantize ? nlohmann::json(Quantize(it.value().get<double>())) : it.value();
    }
  }
  if (out_ != nullptr) {
    // Clearing errno keeps a stale code from being blamed on this write; a failure that sets none
    // is recorded as EIO, and later failures don't replace the first.
    errno = 0;
    *out_ << line.dump() << '\n';
    out_->flush();
    if (!*out_ && writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
  }
  if (observer) observer(line);
}

void Report(std::string_view event, const nlohmann::json& fields) {
  if (g_report != nullptr) g_report->Emit(event, fields);
}

void ReportEventEnded() {
  if (g_report != nullptr) g_report->MarkEventEnded();
}

}  // namespace core
