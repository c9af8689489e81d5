#pragma once
// The program's report read back: one JSON object a line, each with its "event".
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace testsupport {

// Calls `visit(line, event)` for each line of `report` that reads as JSON, in order, with
// the line's "event" ("" when it names none). Other lines (a run's plain output) are passed over.
template <typename Visit>
void ForEachReportLine(const std::string& report, Visit&& visit) {
  std::istringstream lines(report);
  for (std::string text; std::getline(lines, text);) {
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (!line.is_discarded()) visit(line, line.value("event", std::string()));
  }
}

}  // namespace testsupport
