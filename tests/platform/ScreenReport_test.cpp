// When a screen's texts reach the run report: on showing, on every change, or (for a
// counter that counts every frame) once the texts hold still.
#include "platform/ScreenReport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/RunReport.h"
#include "engine/input/Input.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIFocusGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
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

// A tool driving the real window reads where to click from the screen line, and where the
// keyboard and pad focus stands from the focus lines: window points from the top left.
TEST(ScreenReport, ButtonsAndTheFocusAreReportedWhereAWindowShowsThem) {
  std::ostringstream out;
  const core::RunReport report(out);
  engine::TestWorld world;
  engine::Entity& canvas = world.Create("Canvas");
  canvas.AddComponent<engine::UICanvas>();
  engine::Entity& menu = world.Create("Menu", &canvas.transform());
  menu.AddComponent<engine::UIRect>().Stretch();
  menu.AddComponent<game::ScreenReport>();
  menu.AddComponent<engine::UIFocusGroup>();
  auto button = [&](const char* name, core::Vec2 centre, engine::Entity& parent) -> engine::UIButton& {
    engine::Entity& e = world.Create(name, &parent.transform());
    e.AddComponent<engine::UIRect>().Place({0, 0}, centre, {200, 80});
    e.AddComponent<engine::UIImage>();
    return e.AddComponent<engine::UIButton>();
  };
  engine::UIButton& play = button("Play", {400, 600}, menu);
  world.Create("Label", &play.entity().transform()).AddComponent<engine::UIText>().text = "开始";
  button("Side", {900, 300}, menu);                         // no text: its name
  button("Locked", {400, 300}, menu).interactable = false;  // not pressable: not offered
  engine::Entity& panel = world.Create("Panel", &menu.transform());
  panel.AddComponent<engine::UIRect>().Stretch();
  panel.AddComponent<game::ScreenReport>();
  button("Inner", {100, 100}, panel);  // the nested screen's own
  world.Advance(1);
  world.scene().GetOrAddSystem<engine::Input>().InjectKey(engine::Key::RightArrow, true);
  world.Advance(2);

  std::vector<nlohmann::json> focus;
  nlohmann::json buttons;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    const auto j = nlohmann::json::parse(line);
    if (j["event"] == "focus") focus.push_back(j);
    if (j["event"] == "screen" && j["name"] == "Menu") buttons = j["buttons"];
  }
  EXPECT_EQ(buttons,
            nlohmann::json::parse(R"([{"text": "开始", "at": [400, 120]}, {"text": "Side", "at": [900, 420]}])"));
  ASSERT_EQ(focus.size(), 2u) << "the first focus, then the arrow's";
  EXPECT_EQ(focus[0]["text"], "开始");
  EXPECT_EQ(focus[0]["at"], nlohmann::json::parse("[400, 120]"));
  EXPECT_EQ(focus[1]["text"], "Side");
  EXPECT_EQ(focus[1]["at"], nlohmann::json::parse("[900, 420]"));
}

}  // namespace
