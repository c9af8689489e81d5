// Content a race cannot be made from: the program says so at once and exits with 2.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "support/RunProgram.h"
#include "support/TempAssets.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

Json ReadJson(const fs::path& file) { return Json::parse(std::ifstream(file)); }
void WriteJson(const fs::path& file, const Json& j) { std::ofstream(file) << j.dump(1); }

// Takes every component of `type` off the object and its children.
void RemoveComponents(Json& node, const std::string& type) {
  if (auto it = node.find("components"); it != node.end() && it->is_array()) {
    Json kept = Json::array();
    for (const Json& c : *it) {
      if (c.value("type", "") != type) kept.push_back(c);
    }
    *it = kept;
  }
  if (auto it = node.find("children"); it != node.end() && it->is_array()) {
    for (Json& child : *it) RemoveComponents(child, type);
  }
}

TEST(UnusableContent, TheRaceEndsAtOnceWithItsReasonAndExitCodeTwo) {
  using Change = std::function<void(const fs::path& assets)>;
  struct Case {
    const char* what;
    Change change;
    const char* message;
  };
  const Case cases[] = {
      {"no player cars",
       [](const fs::path& a) {
         Json cars = ReadJson(a / "DataAssets/Cars.json");
         cars["playerCars"] = Json::array();
         WriteJson(a / "DataAssets/Cars.json", cars);
       },
       "The event cannot run: the car catalogue has no car for the player"},
      {"a car with no wheels",
       [](const fs::path& a) {
         // Car 0 is the one a fresh player drives.
         const fs::path file = a / "Templates/Cars/Hatchback.json";
         Json car = ReadJson(file);
         RemoveComponents(car, "Mox_WheelCollider");
         WriteJson(file, car);
       },
       "The event cannot run: the player's car Hatchback has no wheels"},
      {"tracks of two points",
       [](const fs::path& a) {
         for (const auto& entry : fs::directory_iterator(a / "Tracks")) {
           Json track = ReadJson(entry.path());
           track["points"] = {track["points"][0], track["points"][1]};
           WriteJson(entry.path(), track);
         }
       },
       "The event cannot run: there is no usable track to race on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempAssets assets;
    testsupport::TempDir saves;
    fs::copy(fs::path(VAROKETT_TEST_DATA_DIR) / ".." / "assets", assets.Path(), fs::copy_options::recursive);
    c.change(assets.Path());
    // The program reads its assets where the environment says; it inherits this test's.
    setenv("VAROKETT_ASSETS", assets.Path().c_str(), 1);
    const testsupport::ProgramRun r = testsupport::RunVarokett(
        "--headless --scene TracksRacing --time-limit 600 --report - --data-dir " + saves.Path().string());
    unsetenv("VAROKETT_ASSETS");
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // At once: not a simulated second goes by waiting for a race that cannot start.
    const size_t summary = r.out.find("\"event\":\"summary\"");
    ASSERT_NE(summary, std::string::npos) << r.out;
    const size_t lineStart = r.out.rfind('\n', summary) + 1;
    const Json line = Json::parse(r.out.substr(lineStart, r.out.find('\n', summary) - lineStart));
    EXPECT_LT(line["sim_seconds"].get<double>(), 1.0) << r.out;
  }
}

}  // namespace
