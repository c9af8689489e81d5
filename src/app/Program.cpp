#include "app/Program.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "app/RenderDemo.h"
#include "app/RunEnd.h"
#include "app/SavedReplay.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "demolition/GameManager.h"
#include "engine/audio/AudioDevice.h"
#include "engine/data/SceneLoader.h"
#include "engine/host/StopSignals.h"
#include "engine/input/Input.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/save/SavedSettings.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Scene.h"
#include "engine/testing/InputScript.h"
#include "mode/Autopilot.h"
#include "mode/GameManagerBase.h"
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

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

struct ReportSink {
  std::ofstream file;
  std::unique_ptr<core::RunReport> report;
};

bool OpenReport(const std::string& target, ReportSink& sink) {
  if (target.empty()) return true;
  if (target == "-") {
    sink.report = std::make_unique<core::RunReport>(std::cout);
    return true;
  }
  errno = 0;
  sink.file.open(target, std::ios::out | std::ios::trunc);
  if (!sink.file) {
    core::Log::Error("Cannot write the report file " + target + ": " + ErrorText(errno != 0 ? errno : EIO));
    return false;
  }
  sink.report = std::make_unique<core::RunReport>(sink.file);
  return true;
}

// The race choices a menu would have made travel in UtilityData.
void ApplyChoices(const ProgramOptions& o) {
  if (o.track) {
    game::UtilityData::raceTrack = *o.track;
    game::UtilityData::demoTrack = *o.track;
  }
  if (o.raceType) game::UtilityData::raceType = *o.raceType;
  if (o.laps) game::UtilityData::laps = *o.laps;
  if (o.difficulty) game::UtilityData::difficulty = *o.difficulty;
}

// --car is saved as the selected car, so an id the catalogue does not have would fail every
// later run too: it is refused before anything is saved. Needs the loaded catalogue.
bool SelectCar(const ProgramOptions& o) {
  if (!o.car) return true;
  std::string ids;
  if (const game::Cars* cars = game::Cars::I()) {
    for (const game::PlayerCar& car : cars->playerCars) {
      if (car.saveID() == *o.car) {
        game::Cars::SetSelectedCarID(*o.car);
        return true;
      }
      if (car.saveID() >= 0) ids += (ids.empty() ? "" : ", ") + std::to_string(car.saveID());
    }
  }
  std::cerr << "--car: " << *o.car << " is not a car in the catalogue ("
            << (ids.empty() ? "it has none" : "the cars are " + ids) << ")\n";
  return false;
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

// A number of the line with `decimals` places ("?" when it has none).
std::string NumberText(const nlohmann::ordered_json& line, const char* key, int decimals) {
  const auto it = line.find(key);
  if (it == line.end() || !it->is_number()) return "?";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, it->get<double>());
  return buf;
}

// Plain words for a person watching a headless race or derby in a terminal.
class Narrator {
 public:
  void operator()(const nlohmann::ordered_json& line) {
    const std::string event = line.value("event", "");
    const std::string racer = line.value("racer", "");
    const bool derby = game::GameManager::I() != nullptr;
    if (event == "countdown") {
      std::cout << "Countdown: " << line.value("text", "") << std::endl;
    } else if (event == "start") {
      std::cout << (derby ? "The derby is on: ram them until yours is the last car running." : "The race is on.")
                << std::endl;
    } else if (event == "lap") {
      std::cout << racer << " completed lap " << line.value("lap", 0) << " in " << TimeText(line) << std::endl;
    } else if (event == "knockout") {
      std::cout << racer << " is knocked out." << std::endl;
    } else if (event == "finish") {
      std::cout << racer << " finished in place " << line.value("place", 0) << " after " << TimeText(line) << std::endl;
    } else if (event == "hit") {
      std::cout << racer << " took " << NumberText(line, "damage", 1) << " damage from " << line.value("other", "")
                << ", " << NumberText(line, "health", 0) << " health left." << std::endl;
    } else if (event == "wreck") {
      std::cout << racer << " is wrecked." << std::endl;
    } else if (event == "player_end") {
      if (derby) {
        std::cout << "Your derby is over: place " << line.value("place", 0) << " after " << TimeText(line)
                  << ", reward " << line.value("reward", 0) << " coins; you now have " << line.value("coins", 0)
                  << " coins." << std::endl;
      } else {
        std::cout << "Your race is over: place " << line.value("place", 0) << ", time " << TimeText(line) << ", reward "
                  << line.value("reward", 0) << " coins; you now have " << line.value("coins", 0) << " coins."
                  << std::endl;
      }
    } else if (event == "standings" && derby && !winnerTold_) {
      for (const auto& r : line.value("racers", nlohmann::ordered_json::array())) {
        if (r.value("place", 0) != 1) continue;
        winnerTold_ = true;
        std::cout << r.value("name", "") << " is the last car running and wins the derby." << std::endl;
      }
    }
  }

 private:
  bool winnerTold_ = false;
};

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

// Whether the report has lost a line; says so the first time.
bool ReportLost(const ReportSink& sink, const std::string& target, bool& said) {
  if (!sink.report || sink.report->writeError() == 0) return false;
  if (!said) {
    said = true;
    const std::string where = target == "-" ? "to standard output" : "file " + target;
    core::Log::Error("Cannot write the report " + where + ": " + ErrorText(sink.report->writeError()));
  }
  return true;
}

// Completes "the run stopped ..." for a picture that was never taken.
const char* StopReason(RunStop stop) {
  switch (stop) {
    case RunStop::Signal: return "on a signal";
    case RunStop::OutputFailed: return "on a failed write";
    case RunStop::TimeLimit: return "at its time limit";
    case RunStop::FrameLimit: return "at its frame limit";
    case RunStop::EventEnded: return "with its event";
    case RunStop::ShotTaken:
    case RunStop::Running: break;
  }
  return "when the game quit";
}

engine::GraphicsBackend ChooseGraphics(bool headless, bool screenshot) {
  if (!headless) return engine::GraphicsBackend::Window;
  return screenshot ? engine::GraphicsBackend::Offscreen : engine::GraphicsBackend::Null;
}

}  // namespace

int RunProgram(const ProgramOptions& options) {
  // First, so the window library keeps these handlers rather than installing its own.
  engine::CatchStopSignals();
  for (const std::string& refusal : engine::ComponentRegistry::Refusals()) core::Log::Error(refusal);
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
  if (!OpenReport(options.report, sink)) return kExitUsage;

  // Without a store the game still runs; progress is simply not kept (the store logged why).
  const auto saves = OpenSaves(options);
  // Headless runs repeat exactly; play sessions differ unless a seed is given.
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  core::Random::Seed(options.seed.value_or(headless ? 0 : now));

  const auto graphics = engine::CreateGraphics(ChooseGraphics(headless, screenshot), 1280, 720);
  if (!headless && graphics->backend() != engine::GraphicsBackend::Window) {
    core::Log::Info("No window could be opened; running headless");
    headless = true;
  }
  // The event's end reaches the runner through the report: a headless run keeps one, writing
  // nothing, when no file was asked for.
  if (headless && !sink.report) sink.report = std::make_unique<core::RunReport>();
  if (narrate) sink.report->observer = Narrator();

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
  if (!SelectCar(options)) return kExitUsage;
  ApplyChoices(options);
  // A run on a machine with no display watches a race, not the start-up screens.
  ProgramOptions first = options;
  if (narrate && first.scene.empty()) first.scene = "TracksRacing";
  if (!options.replay.empty()) {
    std::string why;
    if (!LoadSavedReplay(scene, options.replay, why)) {
      std::cerr << "Cannot play the replay " << options.replay << ": " << why << "\n";
      return kExitUsage;
    }
  } else if (!LoadFirstScene(scene, first)) {
    return kExitUsage;
  }
  if (!options.replay.empty()) {
    // Nobody drives in a replay.
  } else if (options.autopilot || narrate) {
    game::EnableAutopilot(scene);
  } else if (!headless) {
    engine::Entity& watcher = scene.CreateEntity("KeyboardDriver");
    watcher.KeepOnLoad();
    watcher.AddComponent<KeyboardDriverWatcher>();
  }

  engine::Ref<engine::InputScriptPlayer> script;
  if (!options.input.empty()) {
    std::ifstream in(options.input);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::cerr << "--input: cannot read " << options.input << "\n";
      return kExitUsage;
    }
    engine::Entity& player = scene.CreateEntity("InputScript");
    player.KeepOnLoad();
    script = &player.AddComponent<engine::InputScriptPlayer>();
    script->SetScript(engine::ParseInputScript(text));
  }

  RunLimits limits;
  limits.headless = headless;
  limits.timeLimit = options.timeLimit.value_or(options.frames || !headless ? 0.0 : kDefaultHeadlessTimeLimit);
  limits.frames = options.frames;
  limits.screenshot = screenshot;
  limits.stopAtShot = headless && screenshot && !options.timeLimit && !options.frames;
  RunProgress progress;
  RunStop stop = RunStop::Running;
  bool reportLostSaid = false;
  const auto wallStart = std::chrono::steady_clock::now();
  auto last = wallStart;
  const float fixed = scene.clock().fixedDeltaTime;
  while (!scene.quitRequested()) {
    progress.simSeconds = scene.clock().timeSinceLoad;
    progress.eventEnded = sink.report && sink.report->eventEnded();
    progress.scriptPending = script && !script->finished();
    progress.signal = engine::CaughtStopSignal();
    stop = CheckRunStop(limits, progress);
    if (stop != RunStop::Running) break;
    // Headless: every frame is exactly one physics step of simulated time.
    float dt = fixed;
    if (!headless) {
      const auto t = std::chrono::steady_clock::now();
      dt = std::chrono::duration<float>(t - last).count();
      last = t;
    }
    scene.Frame(dt);
    ++progress.frames;
    // The content cannot make the event (the scene said why): waiting would change nothing.
    if (!scene.unusableReason().empty()) break;
    if (screenshot && progress.shot == Shot::Pending && scene.clock().timeSinceLoad >= *options.at - 1e-6) {
      progress.shot = Shot::Taken;
      // The screenshot says why it failed.
      if (!engine::CaptureScreenshot(options.screenshot)) progress.outputFailed = true;
    }
    if (ReportLost(sink, options.report, reportLostSaid)) progress.outputFailed = true;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  progress.eventEnded = sink.report && sink.report->eventEnded();
  if (sink.report) {
    sink.report->Emit("summary", {{"sim_seconds", scene.clock().timeSinceLoad},
                                  {"wall_seconds", wall},
                                  {"physics_steps", scene.clock().physicsStepCount},
                                  {"frames", progress.frames},
                                  {"ended", progress.eventEnded}});
    if (ReportLost(sink, options.report, reportLostSaid)) progress.outputFailed = true;
  }
  if (screenshot && progress.shot == Shot::Pending) {
    char at[96];
    std::snprintf(at, sizeof at, "the run stopped %s at %.2f s, before --at %g s", StopReason(stop),
                  scene.clock().timeSinceLoad, *options.at);
    core::Log::Error("No screenshot was saved to " + options.screenshot + ": " + at);
  }
  if (!scene.unusableReason().empty()) return kExitUsage;
  return RunExitCode(limits, stop, progress);
}

}  // namespace app
