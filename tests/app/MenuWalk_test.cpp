// A player's first session, driven by an input script through the real input layer: from
// a fresh data folder, agree to the consent, reach the main menu, take the daily gift,
// watch two videos, buy the cheapest locked car (which selects it), buy one upgrade level
// and a colour, then back out to the exit prompt. The report's coins and screen lines and
// the saved keys must agree with the catalogue's prices. Run headless and in a window
// under a virtual display.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/save/SavedSettings.h"
#include "support/MenuWalkScript.h"
#include "support/ReportLines.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"
#include "support/VirtualDisplay.h"

namespace {

constexpr const char* kWalk = testsupport::kFirstSessionWalk;

struct Walk {
  std::vector<int> coins;
  std::vector<std::string> screens;
  std::vector<std::string> errors;
  std::string carScreenAfterBuying;      // texts of the car screen once the van is bought
  std::vector<std::string> guideTitles;  // the first-run guide's steps as shown
};

Walk ReadReport(const std::string& report) {
  Walk w;
  testsupport::ForEachReportLine(report, [&w](const nlohmann::json& j, const std::string& event) {
    if (event == "coins") w.coins.push_back(j["coins"].get<int>());
    if (event == "error") w.errors.push_back(j["message"].get<std::string>());
    if (event != "screen") return;
    const std::string name = j["name"];
    // The first-run guide sits over the other screens; its steps are followed on their own.
    const bool guide = name.ends_with("Guide");
    if (!guide && (w.screens.empty() || w.screens.back() != name)) w.screens.push_back(name);
    if (name == "Cars" && w.coins.size() == 4) w.carScreenAfterBuying = j["texts"].dump();
    if (guide && !j["texts"].empty() &&
        (w.guideTitles.empty() || w.guideTitles.back() != j["texts"][0].get<std::string>())) {
      w.guideTitles.push_back(j["texts"][0]);
    }
  });
  return w;
}

void CheckWalk(const Walk& w, const std::filesystem::path& dataDir) {
  // 2000 to start; +1500 gift, +1500 and +1500 videos, −3500 the van, −1500 level 1, −300 colour 3.
  EXPECT_EQ(w.coins, (std::vector<int>{3500, 5000, 6500, 3000, 1500, 1200}));
  const std::vector<std::string> order = {"Consent", "Health",   "Loading", "MainMenu",  "Video",    "MainMenu",
                                          "Video",   "MainMenu", "Cars",    "Customize", "Colors",   "Upgrades",
                                          "Colors",  "Unlock",   "Colors",  "Cars",      "MainMenu", "Quit"};
  std::vector<std::string> seen;
  for (const std::string& s : w.screens) {
    if (s != "Coins") seen.push_back(s);
  }
  EXPECT_EQ(seen, order);
  // The walk's garage and tuning clicks land on the first-run guide's steps over those buttons.
  // The tuning screen's own guide follows once the menu's has run.
  EXPECT_EQ(w.guideTitles, (std::vector<std::string>{"欢迎来到Varokett！", "改装赛车", "挑选颜色", "准备出发！"}));
  EXPECT_NE(w.carScreenAfterBuying.find("面包车"), std::string::npos) << w.carScreenAfterBuying;
  EXPECT_NE(w.carScreenAfterBuying.find("开始比赛"), std::string::npos) << "a bought car can race";
  ASSERT_EQ(w.errors.size(), 1u);
  EXPECT_NE(w.errors[0].find("没有这个按钮"), std::string::npos);

  auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dataDir));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("Privacy"), "Agreement");
  EXPECT_EQ(store->GetInt("Coins"), 1200);
  EXPECT_EQ(store->GetInt("CarLocked5"), 1);
  EXPECT_EQ(store->GetInt("SelectedCarID"), 5);
  EXPECT_EQ(store->GetInt("Car_5_UpgradeLevel1"), 1);
  EXPECT_EQ(store->GetInt("Car_5_UpgradeLevel"), 1);
  EXPECT_EQ(store->GetInt("ColorLocked3"), 1);
  EXPECT_EQ(store->GetInt("Car_5_BodyColor"), 3);
  EXPECT_EQ(store->GetString("FreeMoney").substr(8), "_1_2") << "the gift and two videos today";
}

std::string WriteScript(const testsupport::ScratchFile& file) {
  std::ofstream(file.path()) << kWalk;
  return file.path();
}

TEST(MenuWalk, HeadlessFromAFreshDataFolder) {
  const testsupport::TempDir dir;
  const testsupport::ScratchFile script, report;
  const testsupport::ProgramRun r =
      testsupport::RunVarokett("--headless --time-limit 26 --input " + WriteScript(script) + " --report " +
                               report.path() + " --data-dir " + dir.Path().string());
  EXPECT_EQ(r.exitCode, 3) << r.err;
  CheckWalk(ReadReport(report.Read()), dir.Path());
}

// Every character of the text is outside the Chinese, Japanese and Korean ranges.
bool NoChinese(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (static_cast<unsigned char>(utf8[i]) == 0xE3 ||
        (static_cast<unsigned char>(utf8[i]) >= 0xE4 && static_cast<unsigned char>(utf8[i]) <= 0xE9)) {
      return false;
    }
  }
  return true;
}

TEST(MenuWalk, EnglishPlayersSeeTheMenusTheGuideAndTheCarNamesInEnglish) {
  const testsupport::TempDir dir;
  {
    auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(dir.Path()));
    ASSERT_TRUE(store);
    store->SetString("lang", "en");
  }
  const testsupport::ScratchFile script, report;
  std::ofstream(script.path()) << R"({"t": 1.0, "click": "Garage"}
{"t": 1.5, "click": "Tune"}
{"t": 2.0, "click": "Wheels"}
)";
  const testsupport::ProgramRun r =
      testsupport::RunVarokett("--headless --scene MainMenu --time-limit 3 --input " + script.path() + " --report " +
                               report.path() + " --data-dir " + dir.Path().string());
  EXPECT_EQ(r.exitCode, 3) << r.err;
  std::map<std::string, std::string> texts;  // screen → its texts as last shown
  testsupport::ForEachReportLine(report.Read(), [&texts](const nlohmann::json& j, const std::string& event) {
    if (event == "screen" && !j["texts"].empty()) texts[j["name"]] = j["texts"].dump();
    if (event == "error") ADD_FAILURE() << j.dump();
  });
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"MainMenu", {"Race", "Garage", "Test drive", "Quit", "Free coins", "Daily gift", "Player", "Rename"}},
      {"Cars", {"Hatchback", "Race", "Tune", "Back"}},
      {"Customize", {"Colours", "Wheels", "Upgrades", "Number", "Back"}},
      {"Guide", {"Tune your car", "Change colours and wheels, buy upgrades and nitro here."}},
      {"CustomizeGuide", {"Pick a colour"}},
  };
  for (const auto& [screen, words] : expected) {
    const std::string& shown = texts[screen];
    for (const char* word : words) EXPECT_NE(shown.find(word), std::string::npos) << screen << ": " << shown;
    EXPECT_TRUE(NoChinese(shown)) << screen << ": " << shown;
  }
}

TEST(MenuWalk, InAWindowUnderAVirtualDisplay) {
  const testsupport::VirtualDisplay display;
  ASSERT_TRUE(display.ready()) << "Xvfb (the xvfb package) is needed for this test";
  const testsupport::TempDir dir;
  const testsupport::ScratchFile script, report, err;
  const std::string command = "env DISPLAY=" + display.name() + " " + std::string(VAROKETT_BINARY) +
                              " --time-limit 27 --input " + WriteScript(script) + " --report " + report.path() +
                              " --data-dir " + dir.Path().string() + " >/dev/null 2>" + err.path();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << err.Read();
  const Walk w = ReadReport(report.Read());
  ASSERT_FALSE(w.screens.empty()) << err.Read();
  CheckWalk(w, dir.Path());
}

}  // namespace
