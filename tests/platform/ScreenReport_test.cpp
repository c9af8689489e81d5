// When a screen's texts reach the run report: on showing, on every change, or (for a
// counter that counts every frame) once the texts hold still.
#include "platform/ScreenReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/RunReport.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIText.h"

namespace {

TEST(ScreenReport, ReportsOnShowingAndOnChangesOrOnceSettled) {
  // The text shown each frame: a count from 0 to 3, held, then a jump to 9 and held.
  const std::vector<std::string> frames = {"0", "1", "2", "3", "3", "3", "9", "9"};
  const struct {
    bool changes, settled;
    std::vector<std::string> reported;
  } cases[] = {
      {true, false, {"0", "1", "2", "3", "9"}},
      {false, false, {"0"}},
      {false, true, {"0", "3", "9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.changes) + std::to_string(c.settled));
    std::ostringstream out;
    const core::RunReport report(out);
    engine::TestWorld world;
    engine::Entity& screen = world.Create("Bar");
    auto& shown = screen.AddComponent<engine::UIText>();
    auto& r = screen.AddComponent<game::ScreenReport>();
    r.reportChanges = c.changes;
    r.reportSettled = c.settled;
    for (const std::string& f : frames) {
      shown.text = f;
      world.Advance(1);
    }
    std::vector<std::string> reported;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);) {
      const auto j = nlohmann::json::parse(line);
      if (j["event"] == "screen") reported.push_back(j["texts"].at(0).get<std::string>());
    }
    EXPECT_EQ(reported, c.reported);
  }
}

}  // namespace
