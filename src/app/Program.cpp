#include "app/Program.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/SavedSettings.h"
#include "engine/SceneLoader.h"
#include "engine/Scene.h"

namespace app {
namespace {

// Headless runs with no limit of their own stop here, so a stuck event cannot run forever.
constexpr double kDefaultHeadlessTimeLimit = 1200.0;

bool DisplayAvailable() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

// Scenes the program builds in code; the others come from the scene list's files.
bool LoadFirstScene(engine::Scene& scene, const std::string& name) {
  if (name == "Empty") {
    scene.BeginLoad("Empty");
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
  std::unique_ptr<core::RunReport> report;
};

bool OpenReport(const std::string& target, ReportSink& sink) {
  if (target.empty()) return true;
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

}  // namespace

int RunProgram(const ProgramOptions& options) {
  bool headless = options.headless;
  if (!headless && !DisplayAvailable()) {
    core::Log::Info("No display found; running headless");
    headless = true;
  }
  if (!headless) {
    core::Log::Info("The window backend is not available in this build; running headless");
    headless = true;
  }

  ReportSink sink;
  if (!OpenReport(options.report, sink)) return 2;

  // Without a store the game still runs; progress is simply not kept (the store logged why).
  const auto saves = OpenSaves(options);
  core::Random::Seed(options.seed.value_or(0));
  ApplyChoices(options);

  engine::Scene scene;
  scene.MakeCurrent();
  // The shell lives across scenes and loads the data assets every scene reads when it
  // first runs; one empty frame lets it, as the loading scene would before the game.
  game::Utility::I();
  scene.Frame(0.0f);
  if (!LoadFirstScene(scene, options.scene)) return 2;

  const double timeLimit = options.timeLimit.value_or(options.frames ? 0.0 : kDefaultHeadlessTimeLimit);
  const auto wallStart = std::chrono::steady_clock::now();
  bool hitTimeLimit = false;
  long long frames = 0;
  // Headless: every frame is exactly one physics step of simulated time.
  const float dt = scene.clock().fixedDeltaTime;
  while (!scene.quitRequested()) {
    if (options.frames && frames >= *options.frames) break;
    // Scene time sums float steps; allow for their rounding when comparing with the limit.
    if (timeLimit > 0.0 && scene.clock().timeSinceLoad >= timeLimit - 1e-6) {
      hitTimeLimit = true;
      break;
    }
    scene.Frame(dt);
    ++frames;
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
