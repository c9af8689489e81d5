#include "app/Program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/AudioDevice.h"
#include "engine/GraphicsDevice.h"
#include "engine/Input.h"
#include "engine/RenderDemo.h"
#include "engine/Renderer.h"
#include "engine/SavedSettings.h"
#include "engine/SceneLoader.h"
#include "engine/Scene.h"
#include "engine/Screenshot.h"
#include "race/Autopilot.h"
#include "race/GameManagerBase.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestDriveScene.h"

namespace app {
namespace {

// Headless runs with no limit of their own stop here, so a stuck event cannot run forever.
constexpr double kDefaultHeadlessTimeLimit = 1200.0;

using SceneBuilder = std::function<void(engine::Scene&, const ProgramOptions&)>;

// Scenes the program builds in code; the others come from the scene list's files.
const std::map<std::string, SceneBuilder>& CodeScenes() {
  static const std::map<std::string, SceneBuilder> scenes = {
      {"Empty", [](engine::Scene&, const ProgramOptions&) {}},
      {"RenderDemo", [](engine::Scene& s, const ProgramOptions&) { engine::BuildRenderDemo(s); }},
      // The garage preview: --car picks the catalogue car, shown in its saved paint and wheels.
      {"TestDrive", [](engine::Scene& s, const ProgramOptions& o) { game::BuildTestDrive(s, o.car.value_or(-1)); }},
  };
  return scenes;
}

bool LoadFirstScene(engine::Scene& scene, const ProgramOptions& options) {
  const std::string& name = options.scene;
  if (auto it = CodeScenes().find(name); it != CodeScenes().end()) {
    scene.BeginLoad(name);
    it->second(scene, options);
    return true;
  }
  std::string first = name;
  if (first.empty()) {
    const std::vector<std::string> names = engine::SceneList::Names();
    if (names.empty()) return false;
    first = names.front();
  }
  if (engine::SceneList::IndexOf(first) < 0) {
    core::Log::Error("Unknown scene \"" + first + "\"");
    return false;
  }
  return engine::SceneLoader::LoadScene(scene, first);
}

struct ReportSink {
  std::ofstream file;
  std::ostream discard{nullptr};
  std::unique_ptr<core::RunReport> report;
};

// `narrate`: someone is watching a headless run from a terminal, so the run keeps a report
// even when no file was asked for.
bool OpenReport(const std::string& target, ReportSink& sink, bool narrate) {
  if (target.empty()) {
    if (narrate) sink.report = std::make_unique<core::RunReport>(sink.discard);
    return true;
  }
  if (target == "-") {
    sink.report = std::make_unique<core::RunReport>(std::cout);
    return true;
  }
  sink.file.open(target, std::ios::out | std::ios::trunc);
  if (!sink.file) {
    core::Log::Error("Cannot write the report file " + target);
    return false;
  }
  sink.report = std::make_unique<core::RunReport>(sink.file);
  return true;
}

// The race choices a menu would have made travel in UtilityData; the car is saved.
void ApplyChoices(const ProgramOptions& o) {
  if (o.track) {
    game::UtilityData::raceTrack = *o.track;
    game::UtilityData::demoTrack = *o.track;
  }
  if (o.raceType) game::UtilityData::raceType = *o.raceType;
  if (o.laps) game::UtilityData::laps = *o.laps;
  if (o.difficulty) game::UtilityData::difficulty = *o.difficulty;
  if (o.car) game::Serialization::SetInt(game::SaveKeys::kSelectedCarID, *o.car);
}

std::unique_ptr<engine::SavedSettings> OpenSaves(const ProgramOptions& o) {
  std::optional<std::filesystem::path> dir;
  if (!o.dataDir.empty()) dir = o.dataDir;
  auto store = engine::SavedSettings::Open(engine::SavedSettings::FileIn(engine::SavedSettings::ResolveDataDir(dir)));
  if (store) engine::SavedSettings::SetCurrent(store.get());
  return store;
}

std::string TimeText(const nlohmann::ordered_json& line) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", line.value("time", 0.0));
  return buf;
}

// Plain words for a person watching a headless race in a terminal.
void Narrate(const nlohmann::ordered_json& line) {
  const std::string event = line.value("event", "");
  const std::string racer = line.value("racer", "");
  if (event == "countdown") {
    std::cout << "Countdown: " << line.value("text", "") << std::endl;
  } else if (event == "start") {
    std::cout << "The race is on." << std::endl;
  } else if (event == "lap") {
    std::cout << racer << " completed lap " << line.value("lap", 0) << " in " << TimeText(line) << std::endl;
  } else if (event == "knockout") {
    std::cout << racer << " is knocked out." << std::endl;
  } else if (event == "finish") {
    std::cout << racer << " finished in place " << line.value("place", 0) << " after " << TimeText(line)
              << std::endl;
  } else if (event == "player_end") {
    std::cout << "Your race is over: place " << line.value("place", 0) << ", time " << TimeText(line) << ", reward "
              << line.value("reward", 0) << " coins; you now have " << line.value("coins", 0) << " coins."
              << std::endl;
  }
}

// Until the race sets up the player controls itself, this hands the player's car to them
// once it spawns in a windowed race.
class KeyboardDriverWatcher : public engine::Component {
 public:
  // The car is driven through the driving HUD (touch, mouse, keyboard, gamepad): it gets
  // its player driver, and the HUD is made for it if the scene has none yet.
  void OnFrame() override {
    game::GameManagerBase* mode = game::GameManagerBase::I();
    engine::Entity* car = mode != nullptr ? mode->playerCarTransform.get() : nullptr;
    auto* controller = car != nullptr ? car->GetComponent<game::Mox_CarControllerV3>() : nullptr;
    if (controller == nullptr || car == handled_.get()) return;
    handled_ = car;
    game::EnsureCarPlayer(*car);
    game::MobileControls* hud = game::MobileControls::I();
    if (hud == nullptr) hud = game::MobileControls::Spawn(scene());
    if (hud != nullptr && hud->car.get() != controller) hud->Setup(controller);
  }

 private:
  engine::Ref<engine::Entity> handled_;
};

engine::GraphicsBackend ChooseGraphics(bool headless, bool screenshot) {
  if (!headless) return engine::GraphicsBackend::Window;
  return screenshot ? engine::GraphicsBackend::Offscreen : engine::GraphicsBackend::Null;
}

}  // namespace

int RunProgram(const ProgramOptions& options) {
  bool headless = options.headless;
  // Asked to play on a machine with no display: the computer drives one race and the
  // terminal tells how it goes.
  bool narrate = false;
  if (!headless && !engine::DisplayAvailable()) {
    core::Log::Info("No display found; running headless");
    headless = true;
    narrate = true;
  }
  const bool screenshot = !options.screenshot.empty();

  ReportSink sink;
  if (!OpenReport(options.report, sink, narrate)) return 2;
  if (narrate && sink.report) sink.report->observer = Narrate;

  // Without a store the game still runs; progress is simply not kept (the store logged why).
  const auto saves = OpenSaves(options);
  // Headless runs repeat exactly; play sessions differ unless a seed is given.
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  core::Random::Seed(options.seed.value_or(headless ? 0 : now));
  ApplyChoices(options);

  const auto graphics = engine::CreateGraphics(ChooseGraphics(headless, screenshot), 1280, 720);
  if (!headless && graphics->backend() != engine::GraphicsBackend::Window) {
    core::Log::Info("No window could be opened; running headless");
    headless = true;
  }

  engine::Scene scene;
  scene.MakeCurrent();
  if (!headless) {
    scene.GetOrAddSystem<engine::Input>();
    scene.AddSystem<engine::AudioDevice>(scene, engine::AudioDeviceOptions{engine::AudioBackend::Hardware});
  } else {
    // Nobody sees a headless frame: none is built, and a screenshot draws only its own.
    scene.GetOrAddSystem<engine::Renderer>().drawEveryFrame = false;
  }
  // The shell lives across scenes and loads the data assets every scene reads when it
  // first runs; one empty frame lets it, as the loading scene would before the game.
  game::Utility::I();
  scene.Frame(0.0f);
  if (!LoadFirstScene(scene, options)) return 2;
  if (options.autopilot || narrate) {
    game::EnableAutopilot(scene);
  } else if (!headless) {
    engine::Entity& watcher = scene.CreateEntity("KeyboardDriver");
    watcher.KeepOnLoad();
    watcher.AddComponent<KeyboardDriverWatcher>();
  }

  const double timeLimit =
      options.timeLimit.value_or(options.frames || screenshot || !headless ? 0.0 : kDefaultHeadlessTimeLimit);
  const auto wallStart = std::chrono::steady_clock::now();
  auto last = wallStart;
  bool hitTimeLimit = false;
  bool shotTaken = false;
  long long frames = 0;
  const float fixed = scene.clock().fixedDeltaTime;
  while (!scene.quitRequested()) {
    if (options.frames && frames >= *options.frames) break;
    // Scene time sums float steps; allow for their rounding when comparing with the limit.
    if (timeLimit > 0.0 && scene.clock().timeSinceLoad >= timeLimit - 1e-6) {
      hitTimeLimit = true;
      break;
    }
    // Headless: every frame is exactly one physics step of simulated time.
    float dt = fixed;
    if (!headless) {
      const auto t = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(t - last).count();
      last = t;
    }
    scene.Frame(dt);
    ++frames;
    if (screenshot && !shotTaken && scene.clock().timeSinceLoad >= *options.at - 1e-6) {
      shotTaken = true;
      if (!engine::CaptureScreenshot(options.screenshot)) {
        core::Log::Error("Cannot write the screenshot " + options.screenshot);
        return 2;
      }
      core::Log::Info("Screenshot saved to " + options.screenshot);
      if (headless && !options.timeLimit && !options.frames) break;
    }
    if (sink.report && sink.report->eventEnded()) break;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const bool ended = sink.report && sink.report->eventEnded();
  if (sink.report) {
    sink.report->Emit("summary", {{"sim_seconds", scene.clock().timeSinceLoad},
                                  {"wall_seconds", wall},
                                  {"physics_steps", scene.clock().physicsStepCount},
                                  {"frames", frames},
                                  {"ended", ended}});
  }
  return hitTimeLimit && !ended ? 3 : 0;
}

}  // namespace app
