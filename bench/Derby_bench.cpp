// Whole derbies headless, as the play command runs them: the demolition scene on a chosen
// arena, the player's car on autopilot, every frame one physics step, until the derby says
// it is over (one car left, or the fight-on time after the player's end ran out) or 600
// simulated seconds.
//
// Derby/Full/12: one 12-car derby on the bowl. Loading is not timed. Counters:
//   sim_per_wall   simulated seconds per wall-clock second of the derby loop (goal: 200)
//   sim_s          simulated seconds the derby took, countdown included
//   ended          1 when it ended by itself
// Derby/AI/<arena>: ten seeded 6-car derbies, figures of the derby driver. Counters:
//   first_hit_s    mean seconds from the release to the first hit
//   wrecks_per_min wrecks per minute of derby
//   stuck_share    share of running car-time spent below 1 m/s
//   player_wins    share of derbies the player's autopilot won
//   length_s       mean seconds from the release to the end
//   one_to_five    share of derbies that lasted between 1 and 5 minutes
//   ended          share of derbies that ended by themselves
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "demolition/GameManager.h"
#include "engine/data/SceneLoader.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"

namespace {

constexpr double kTimeLimit = 600.0;  // simulated seconds

struct DerbyFigures {
  double simSeconds = 0.0;   // whole run
  double wallSeconds = 0.0;  // the derby loop
  double startTime = -1.0;   // release
  double firstHit = -1.0;    // first hit
  double endTime = -1.0;     // the event's end
  int wrecks = 0;
  int playerPlace = 0;
  double stuckCarSeconds = 0.0, carSeconds = 0.0;
  bool ended = false;
};

// A difficulty level with `opponents` computer cars, the catalogue's drivers repeated under
// new names where it has too few.
int AddLevel(int opponents) {
  auto& levels = game::GameSettings::I()->difficulties;
  levels.push_back({opponents, {1000.0f, 600.0f, 300.0f}});
  auto& racers = game::Cars::I()->aiRacers;
  for (size_t k = racers.size(); k < static_cast<size_t>(opponents); ++k) {
    game::AIRacer r = racers[k % racers.size()];
    r.name = "Driver " + std::to_string(k + 1);
    racers.push_back(r);
  }
  return static_cast<int>(levels.size()) - 1;
}

// The timed loop on its own (callgrind --toggle-collect='*DriveDerby*'), sampling how long
// running cars sit still when `watch` is set.
[[gnu::noinline]] void DriveDerby(engine::Scene& scene, const core::RunReport& report, bool watch, DerbyFigures& f) {
  const float dt = scene.clock().fixedDeltaTime;
  while (!report.eventEnded() && scene.clock().timeSinceLoad < kTimeLimit) {
    scene.Frame(dt);
    if (!watch) continue;
    const game::GameManager* gm = game::GameManager::I();
    if (gm == nullptr || (!gm->playing && !gm->gameOver)) continue;
    for (const auto& car : gm->activeCars) {
      const auto* body = car ? car->GetComponent<engine::Rigidbody>() : nullptr;
      if (body == nullptr) continue;
      f.carSeconds += dt;
      if (glm::length(body->velocity()) < 1.0f) f.stuckCarSeconds += dt;
    }
  }
}

DerbyFigures RunDerby(int arena, int opponents, std::uint64_t seed, bool watch) {
  core::LogCapture quiet;
  DerbyFigures f;
  auto world = std::make_unique<engine::TestWorld>();
  std::ostream discard(nullptr);
  core::RunReport report(discard);
  report.observer = [&f](const nlohmann::ordered_json& line) {
    const std::string event = line.value("event", "");
    const double t = line.value("t", 0.0);
    if (event == "start") f.startTime = t;
    if (event == "hit" && f.firstHit < 0.0) f.firstHit = t;
    if (event == "wreck") ++f.wrecks;
    if (event == "player_end") f.playerPlace = line.value("place", 0);
  };
  game::Utility::I();
  world->scene().Frame(0.0f);
  game::UtilityData::Reset();
  game::UtilityData::demoTrack = arena;
  game::UtilityData::difficulty = AddLevel(opponents);
  core::Random::Seed(seed);
  engine::SceneLoader::LoadScene(world->scene(), "TracksDemolition");
  game::EnableAutopilot(world->scene());
  world->scene().Frame(0.02f);
  const auto wallStart = std::chrono::steady_clock::now();
  DriveDerby(world->scene(), report, watch, f);
  f.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  f.simSeconds = world->scene().clock().timeSinceLoad;
  f.ended = report.eventEnded();
  f.endTime = f.simSeconds;
  game::UtilityData::Reset();
  game::GameSettings::InitializeFromDefault();  // the added level goes
  game::Cars::InitializeFromDefault();
  return f;
}

void Derby_Full(benchmark::State& state) {
  const int cars = static_cast<int>(state.range(0));
  double sim = 0.0, wall = 0.0;
  bool allEnded = true;
  for (auto _ : state) {
    const DerbyFigures f = RunDerby(0, cars - 1, 1, false);
    state.SetIterationTime(f.wallSeconds);
    sim += f.simSeconds;
    wall += f.wallSeconds;
    allEnded = allEnded && f.ended;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["sim_per_wall"] = wall > 0.0 ? sim / wall : 0.0;
  state.counters["sim_s"] = sim / runs;
  state.counters["ended"] = allEnded ? 1.0 : 0.0;
}
BENCHMARK(Derby_Full)->Name("Derby/Full")->Arg(12)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

void Derby_AI(benchmark::State& state) {
  const int arena = static_cast<int>(state.range(0));
  constexpr int kDerbies = 10;
  double firstHit = 0.0, minutes = 0.0, stuck = 0.0, carTime = 0.0, length = 0.0;
  int hits = 0, wrecks = 0, wins = 0, ended = 0, derbies = 0, fun = 0;
  for (auto _ : state) {
    for (int seed = 1; seed <= kDerbies; ++seed) {
      const DerbyFigures f = RunDerby(arena, 5, static_cast<std::uint64_t>(seed), true);
      ++derbies;
      if (f.firstHit >= 0.0) {
        firstHit += f.firstHit - f.startTime;
        ++hits;
      }
      const double fought = f.endTime - f.startTime;
      minutes += fought / 60.0;
      length += fought;
      fun += fought >= 60.0 && fought <= 300.0 ? 1 : 0;
      wrecks += f.wrecks;
      stuck += f.stuckCarSeconds;
      carTime += f.carSeconds;
      wins += f.playerPlace == 1 ? 1 : 0;
      ended += f.ended ? 1 : 0;
    }
  }
  state.counters["first_hit_s"] = hits > 0 ? firstHit / hits : -1.0;
  state.counters["wrecks_per_min"] = minutes > 0.0 ? wrecks / minutes : 0.0;
  state.counters["stuck_share"] = carTime > 0.0 ? stuck / carTime : 0.0;
  state.counters["player_wins"] = derbies > 0 ? static_cast<double>(wins) / derbies : 0.0;
  state.counters["length_s"] = derbies > 0 ? length / derbies : 0.0;
  state.counters["ended"] = derbies > 0 ? static_cast<double>(ended) / derbies : 0.0;
  state.counters["one_to_five"] = derbies > 0 ? static_cast<double>(fun) / derbies : 0.0;
}
BENCHMARK(Derby_AI)->Name("Derby/AI/Bowl")->Arg(0)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(Derby_AI)->Name("Derby/AI/FigureEight")->Arg(1)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
