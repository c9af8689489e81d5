// The options screen driven through the program as a player would: choices made in one run
// are what the next run shows and applies.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"

namespace {

// The texts of the last "Settings" screen line of a report.
std::string LastSettingsScreen(const std::string& report) {
  std::string last;
  testsupport::ForEachReportLine(report, [&last](const nlohmann::json& j, const std::string& event) {
    if (event == "screen" && j.value("name", "") == "Settings") last = j["texts"].dump();
  });
  return last;
}

std::string RunMenu(const testsupport::TempDir& dir, const std::string& script) {
  const testsupport::ScratchFile input, report;
  std::ofstream(input.path()) << script;
  const testsupport::ProgramRun r =
      testsupport::RunVarokett("--headless --scene MainMenu --time-limit 3 --input " + input.path() + " --report " +
                               report.path() + " --data-dir " + dir.Path().string());
  EXPECT_EQ(r.exitCode, 3) << r.err;
  return report.Read();
}

TEST(OptionsWalk, ChoicesMadeInOneRunAreShownAndKeptInTheNext) {
  const testsupport::TempDir dir;
  // Steering right, graphics left, music right (wraps to off), the language there and back;
  // the second run leaves the screen with the back key.
  const std::string first = RunMenu(dir, R"({"t": 0.5, "click": "设置"}
{"t": 1.0, "click": "MenuUI/Settings/Box/Steering/Right"}
{"t": 1.2, "click": "MenuUI/Settings/Box/Graphics/Left"}
{"t": 1.4, "click": "MenuUI/Settings/Box/Music/Right"}
{"t": 1.6, "click": "MenuUI/Settings/Box/Language/Right"}
{"t": 1.8, "click": "MenuUI/Settings/Box/Language/Right"}
)");
  const std::string shown = LastSettingsScreen(first);
  EXPECT_NE(shown.find("方向盘"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"低\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("\"关\""), std::string::npos) << shown;

  const std::string second = RunMenu(dir, R"({"t": 0.5, "click": "设置"}
{"t": 2.5, "key": "Escape"}
)");
  EXPECT_EQ(LastSettingsScreen(second), shown) << "the next run shows the same choices";
  EXPECT_NE(second.find("\"name\":\"MainMenu\""), std::string::npos);

  auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dir.Path()));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetInt("Steering"), 1);
  EXPECT_EQ(store->GetInt("Graphics"), 0);
  EXPECT_EQ(store->GetInt("Music"), 0);
  EXPECT_EQ(store->GetString("lang"), "zh") << "switched there and back";
}

}  // namespace
