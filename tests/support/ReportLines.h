#pragma once
// The program's report read back: one JSON object a line, each with its "event".
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Calls `visit(line, event)` for each line of `report` that reads as JSON, in order, with
// the line's "event" ("" when it names none). Other lines (a run's plain output) are passed
// over. Returns the lines that are not report lines (not JSON, or naming no event), for the
// callers whose output must be the report and nothing else.
template <typename Visit>
std::vector<std::string> ForEachReportLine(const std::string& report, Visit&& visit) {
  std::vector<std::string> others;
  std::istringstream lines(report);
  for (std::string text; std::getline(lines, text);) {
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded()) {
      others.push_back(text);
      continue;
    }
    const auto event = line.is_object() ? line.find("event") : line.end();
    if (event == line.end() || !event->is_string()) others.push_back(text);
    visit(line, line.value("event", std::string()));
  }
  return others;
}

}  // namespace testsupport
