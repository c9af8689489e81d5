// The whole game in a real window under a virtual display, played as a person would: mouse
// clicks and key presses sent through the display (xdotool), or a game controller through
// SDL's virtual joystick (the VAROKETT_VIRTUAL_PAD hook). Started with no options but its
// report, on a fresh data folder: the consent, the main menu and its daily gift, the garage
// and a car bought, the track list and the race settings, a checkpoint race driven through
// its first checkpoint and left to roll until its clock runs out, the results, back to the
// main menu and quit. Each step
// waits on the report's `screen`, `focus` and event lines, never on the clock, and checks a
// picture of the display (kept in $VAROKETT_SHOT_DIR when set).
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Screenshot.h"
#include "engine/save/SavedSettings.h"
#include "support/RunProgram.h"
#include "support/TempStore.h"
#include "support/VirtualDisplay.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Generous: a loaded machine under the sanitizers draws a software-rendered frame slowly.
constexpr std::chrono::seconds kStepTimeout{60};

bool HasXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

// The game in its window, killed at the end if it did not quit.
testsupport::BackgroundRun StartInWindow(const std::string& display, const std::filesystem::path& data,
                                         const std::string& report, const std::string& padFile) {
  std::string environment = "DISPLAY=" + display + " VAROKETT_DATA_DIR=" + data.string();
  if (!padFile.empty()) environment += " VAROKETT_VIRTUAL_PAD=" + padFile;
  return testsupport::BackgroundRun("--report " + report, environment);
}

// What a player does with their hands, one way or the other.
class Hands {
 public:
  virtual ~Hands() = default;
  virtual void Gas(bool on) = 0;
};

// Follows the report as the game writes it, line by line, and takes pictures of the display.
class Route {
 public:
  Route(const testsupport::VirtualDisplay& display, testsupport::BackgroundRun& game, std::string report,
        std::string shotPrefix)
      : display_(display), game_(game), report_(std::move(report)), shotPrefix_(std::move(shotPrefix)) {}

  // Reads lines until one matches; fails the test (and returns null) at the timeout or when
  // the game ends first.
  template <class Match>
  json WaitFor(const std::string& what, Match match) {
    const auto deadline = Clock::now() + kStepTimeout;
    while (Clock::now() < deadline) {
      while (std::optional<json> line = NextLine()) {
        if (match(*line)) return *line;
      }
      if (game_.Ended()) {
        // Lines written just before the end count too.
        while (std::optional<json> line = NextLine()) {
          if (match(*line)) return *line;
        }
        ADD_FAILURE() << "the game ended (status " << *game_.Ended() << ") before " << what << "\n"
                      << Recent() << game_.errors();
        return nullptr;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no " << what << " within " << kStepTimeout.count() << " s\n" << Recent();
    return nullptr;
  }

  json Screen(const std::string& name) {
    return WaitFor("\"" + name + "\" screen", [&](const json& l) { return IsScreen(l, name); });
  }
  // The screen once it shows that text.
  json Screen(const std::string& name, const std::string& text) {
    return WaitFor("\"" + name + "\" screen showing \"" + text + "\"", [&](const json& l) {
      if (!IsScreen(l, name)) return false;
      for (const json& t : l["texts"])
        if (t == text) return true;
      return false;
    });
  }
  json Event(const std::string& event) {
    return WaitFor("\"" + event + "\" line", [&](const json& l) { return l.value("event", "") == event; });
  }
  json Coins(int coins) {
    return WaitFor("coins at " + std::to_string(coins),
                   [&](const json& l) { return l.value("event", "") == "coins" && l.value("coins", -1) == coins; });
  }
  const json& focus() const { return focus_; }
  // The game's exit status once it has quit; fails the test if it does not.
  int WaitForExit() {
    const auto deadline = Clock::now() + kStepTimeout;
    while (Clock::now() < deadline) {
      if (const std::optional<int> status = game_.Ended()) return *status;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the game did not quit within " << kStepTimeout.count() << " s";
    return -1;
  }

  // Waits until the display shows a picture that is not blank and differs from the last
  // one taken, then keeps it when a folder for pictures is given.
  void Picture(const std::string& label) {
    const auto deadline = Clock::now() + kStepTimeout;
    engine::Image shot;
    bool good = false;
    while (!good && Clock::now() < deadline) {
      shot = display_.Capture();
      good = ColoursIn(shot) >= 16 && ShareChanged(shot, last_) >= 0.01;
      if (!good) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(good) << "the display did not show the " << label << " (" << ColoursIn(shot) << " colours, "
                      << ShareChanged(shot, last_) * 100 << " % changed)";
    last_ = shot;
    if (const char* dir = std::getenv("VAROKETT_SHOT_DIR"); dir != nullptr && *dir != '\0') {
      char n[8];
      std::snprintf(n, sizeof n, "%02d", ++shots_);
      EXPECT_TRUE(engine::WritePng(std::string(dir) + "/" + shotPrefix_ + "-" + n + "-" + label + ".png", shot));
    }
  }

 private:
  static bool IsScreen(const json& l, const std::string& name) {
    return l.value("event", "") == "screen" && l.value("name", "") == name;
  }

  std::optional<json> NextLine() {
    std::ifstream in(report_, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset_));
    std::string line;
    if (!std::getline(in, line) || in.eof()) return std::nullopt;  // a line is whole once its end is written
    offset_ += line.size() + 1;
    recent_.push_back(line.substr(0, 300));
    if (recent_.size() > 12) recent_.pop_front();
    json j = json::parse(line, nullptr, false);
    if (j.is_discarded()) return json::object();
    if (j.value("event", "") == "focus") focus_ = j;
    return j;
  }

  // The last lines read, for a failure's message.
  std::string Recent() const {
    std::string text = "last report lines:\n";
    for (const std::string& l : recent_) text += "  " + l + "\n";
    return text;
  }

  static int ColoursIn(const engine::Image& image) {
    std::set<uint32_t> colours;
    for (int y = 0; y < image.height; y += 7) {
      for (int x = 0; x < image.width; x += 7) {
        const uint8_t* p = image.At(x, y);
        colours.insert(uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
      }
    }
    return static_cast<int>(colours.size());
  }

  static double ShareChanged(const engine::Image& a, const engine::Image& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 1.0;
    int changed = 0, all = 0;
    for (int y = 0; y < a.height; y += 5) {
      for (int x = 0; x < a.width; x += 5, ++all) {
        const uint8_t *p = a.At(x, y), *q = b.At(x, y);
        changed += std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 24;
      }
    }
    return static_cast<double>(changed) / all;
  }

  const testsupport::VirtualDisplay& display_;
  testsupport::BackgroundRun& game_;
  std::string report_;
  std::string shotPrefix_;
  size_t offset_ = 0;
  std::deque<std::string> recent_;
  json focus_ = json::object();
  engine::Image last_;
  int shots_ = 0;
};

std::vector<int> ButtonAt(const json& screen, const std::string& text) {
  for (const json& b : screen.value("buttons", json::array())) {
    if (b.value("text", "") == text) return b["at"].get<std::vector<int>>();
  }
  ADD_FAILURE() << "no button \"" << text << "\" on " << screen.dump();
  return {};
}

// The mouse and the keyboard, through the display.
class MouseAndKeys : public Hands {
 public:
  explicit MouseAndKeys(std::string display) : display_(std::move(display)) {}

  void Click(const json& screen, const std::string& text) {
    const std::vector<int> at = ButtonAt(screen, text);
    // The server keeps the order of the move and the click, so the click lands where it moved.
    if (at.size() == 2) Xdo("mousemove " + std::to_string(at[0]) + " " + std::to_string(at[1]) + " click 1");
  }
  void Gas(bool on) override { Xdo(std::string(on ? "keydown" : "keyup") + " Up"); }

 private:
  void Xdo(const std::string& args) const {
    const std::string command = "env DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::string display_;
};

// A game controller: the D-pad walks the menus' focus to a button and A presses it.
class Gamepad : public Hands {
 public:
  explicit Gamepad(const std::string& file) : pad_(file, std::ios::app) {}

  // Steps the focus towards the button, reading where it stands from the report.
  void Press(Route& route, const json& screen, const std::string& text) {
    const std::vector<int> target = ButtonAt(screen, text);
    if (target.size() != 2) return;
    for (int moves = 0; moves < 12; ++moves) {
      const json focus = route.focus();
      const std::vector<int> at = focus.value("at", std::vector<int>{});
      if (at.size() != 2) break;
      if (focus.value("text", "") == text && at == target) {
        Tap("A");
        return;
      }
      const int dx = target[0] - at[0], dy = target[1] - at[1];
      Tap(std::abs(dx) > std::abs(dy) ? (dx > 0 ? "DpadRight" : "DpadLeft") : (dy > 0 ? "DpadDown" : "DpadUp"));
      if (route
              .WaitFor("the focus to move from \"" + focus.value("text", "") + "\"",
                       [&](const json& l) { return l.value("event", "") == "focus" && l != focus; })
              .is_null())
        return;
    }
    ADD_FAILURE() << "the focus did not reach \"" << text << "\"; it is on " << route.focus().dump();
  }
  void Gas(bool on) override { Send(std::string("RightTrigger ") + (on ? "1" : "0")); }

 private:
  void Tap(const std::string& button) { Send(button + " 1\n" + button + " 0"); }
  void Send(const std::string& lines) { pad_ << lines << "\n" << std::flush; }
  std::ofstream pad_;
};

// The route itself, the same for both pairs of hands.
// `coins` is the balance the race's end leaves.
template <class H>
void PlayTheRoute(Route& route, H& hands, int& coins) {
  auto press = [&](const json& screen, const std::string& text) {
    if constexpr (std::is_same_v<H, MouseAndKeys>) {
      hands.Click(screen, text);
    } else {
      hands.Press(route, screen, text);
    }
  };
  const json consent = route.Screen("Consent");
  ASSERT_FALSE(consent.is_null());
  route.Picture("consent");
  press(consent, "同意");

  json menu = route.Screen("MainMenu");
  ASSERT_FALSE(menu.is_null());
  route.Picture("main-menu");
  press(menu, "每日礼包");
  ASSERT_FALSE(route.Coins(3500).is_null()) << "the daily gift";

  press(menu, "车库");
  json cars = route.Screen("Cars");
  ASSERT_FALSE(cars.is_null());
  route.Picture("garage");
  for (const char* index : {"2/12", "3/12"}) {
    press(cars, ">");
    cars = route.Screen("Cars", index);
    ASSERT_FALSE(cars.is_null());
  }
  press(cars, "购买");
  ASSERT_FALSE(route.Coins(0).is_null()) << "the van bought for 3500";
  cars = route.Screen("Cars", "开始比赛");
  ASSERT_FALSE(cars.is_null()) << "a bought car can race";
  ASSERT_FALSE(route.Screen("Coins").is_null()) << "the coin counter settles";
  route.Picture("car-bought");

  // The race button leads to the track list and the race settings: the first track, a
  // checkpoint race, whose clock runs out for a car that only goes straight on.
  press(cars, "开始比赛");
  const json tracks = route.Screen("Tracks");
  ASSERT_FALSE(tracks.is_null());
  route.Picture("track-selection");
  const std::string firstTrack = tracks["buttons"].at(0).value("text", "");
  press(tracks, firstTrack);
  press(tracks, "下一步");
  json settings = route.Screen("RaceSettings");
  ASSERT_FALSE(settings.is_null());
  route.Picture("race-settings");
  for (const char* type : {"圈数淘汰赛", "测速赛", "检查点赛"}) {
    press(settings, ">");  // the race type's, the first of the screen's
    settings = route.Screen("RaceSettings", type);
    ASSERT_FALSE(settings.is_null());
  }
  press(settings, "开始");

  ASSERT_FALSE(route.Screen("RaceHud").is_null());
  ASSERT_FALSE(route.Event("start").is_null());
  hands.Gas(true);
  const json checkpoint = route.WaitFor("the player's car through the first checkpoint", [](const json& l) {
    return l.value("event", "") == "checkpoint" && l.value("racer", "") == "你";
  });
  ASSERT_FALSE(checkpoint.is_null()) << "driven by the " << (std::is_same_v<H, MouseAndKeys> ? "keys" : "pad");
  route.Picture("racing");
  hands.Gas(false);  // the car rolls to a stop and the clock runs out
  const json end = route.Event("player_end");
  ASSERT_FALSE(end.is_null());
  coins = end.value("coins", -1);
  const json results = route.Screen("RaceCompleted");
  ASSERT_FALSE(results.is_null());
  route.Picture("results");
  press(results, "返回");

  menu = route.Screen("MainMenu");
  ASSERT_FALSE(menu.is_null());
  route.Picture("back-in-menu");
  press(menu, "退出");
  const json quit = route.Screen("Quit");
  ASSERT_FALSE(quit.is_null());
  route.Picture("quit-prompt");
  press(quit, "退出");
  route.WaitForExit();
}

// Mesa's software driver leaves a few blocks behind, and it is unloaded when the window closes,
// so the leak checker can no longer name it (the suppressions list names it). Any other leak
// has a frame in the game's code.
bool OnlyLeaksOfUnloadedLibraries(const std::string& errors) {
  if (errors.find("ERROR: LeakSanitizer") == std::string::npos) return false;
  if (errors.find("ERROR: AddressSanitizer") != std::string::npos || errors.find("runtime error") != std::string::npos)
    return false;
  // Frames of the game's code name its functions, or the program where they are not known.
  for (const char* ours : {"game::", "engine::", "core::", "app::", VAROKETT_BINARY}) {
    if (errors.find(ours) != std::string::npos) return false;
  }
  return true;
}

void CheckRouteEnd(testsupport::BackgroundRun& game, const std::string& report, const std::filesystem::path& data,
                   int coins) {
  const int status = game.Ended().value_or(-1);
  if (status != 0 && !(status == 1 && OnlyLeaksOfUnloadedLibraries(game.errors())))
    ADD_FAILURE() << "exit status " << status << "\n" << game.errors();
  std::ifstream in(report);
  std::string line, last;
  while (std::getline(in, line)) last = line;
  const json summary = json::parse(last, nullptr, false);
  EXPECT_EQ(summary.value("event", ""), "summary") << last;

  auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(data));
  ASSERT_TRUE(store);
  EXPECT_EQ(store->GetString("Privacy"), "Agreement");
  EXPECT_EQ(store->GetInt("Coins"), coins) << "the van took all 3500; the race paid its reward";
  EXPECT_EQ(store->GetInt("CarLocked5"), 1);
  EXPECT_EQ(store->GetInt("SelectedCarID"), 5);
}

class WindowRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasXdotool()) GTEST_SKIP() << "xdotool (tools/install-deps.sh installs it) is needed";
    ASSERT_TRUE(display_.ready()) << "Xvfb (the xvfb package) is needed for this test";
  }
  testsupport::VirtualDisplay display_;
  testsupport::TempDir data_;
  testsupport::ScratchFile report_;
};

TEST_F(WindowRoute, MouseAndKeysThroughTheDisplay) {
  testsupport::BackgroundRun game = StartInWindow(display_.name(), data_.Path(), report_.path(), "");
  Route route(display_, game, report_.path(), "window-keys");
  MouseAndKeys hands(display_.name());
  int coins = -1;
  PlayTheRoute(route, hands, coins);
  CheckRouteEnd(game, report_.path(), data_.Path(), coins);
}

TEST_F(WindowRoute, AGamepadThroughSdlsVirtualJoystick) {
  const testsupport::ScratchFile pad;
  testsupport::BackgroundRun game = StartInWindow(display_.name(), data_.Path(), report_.path(), pad.path());
  Route route(display_, game, report_.path(), "window-pad");
  Gamepad hands(pad.path());
  int coins = -1;
  PlayTheRoute(route, hands, coins);
  CheckRouteEnd(game, report_.path(), data_.Path(), coins);
}

}  // namespace
