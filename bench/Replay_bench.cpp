// The replay recorder: the cost of one recorded step, and what a long headless event holds.
//   Replay/Step/N           one physics step of recording N cars (the ring full, as late in an event)
//   Replay/LongEvent/type   an event of 5 simulated hours, the player on autopilot: resident
//                           memory after 20 minutes and after 5 hours (MB), and what the
//                           recording holds (MB); type 5 is the time trial, 0 a 1000-lap race
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <ostream>

#include "RacingScene.h"
#include "core/Log.h"
#include "core/RunReport.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"
#include "replay/ReplayBase.h"

namespace {

double ResidentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void Replay_Step(benchmark::State& state) {
  engine::TestWorld world;
  auto& replay = world.Add<game::ReplayBase>("Replay");
  replay.saveFinishedEvents = false;
  replay.maxRecordSeconds = 10.0f;
  std::vector<engine::Entity*> wheels;
  for (int c = 0; c < state.range(0); ++c) {
    engine::Entity& car = world.Create("Car");
    std::array<engine::Entity*, 4> w{};
    for (auto& e : w) e = &world.Create("Wheel", &car.transform());
    replay.AddCar(car, w);
  }
  replay.CaptureStart();
  for (int i = 0; i < 600; ++i) replay.OnPhysicsStep();  // fill the ring
  for (auto _ : state) replay.OnPhysicsStep();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(Replay_Step)->Name("Replay/Step")->Arg(4)->Arg(12);

void Replay_LongEvent(benchmark::State& state) {
  constexpr double kEarly = 1200.0;
  constexpr double kLong = 5.0 * 3600.0;
  core::LogCapture quiet;
  for (auto _ : state) {
    auto world = std::make_unique<engine::TestWorld>();
    std::ostream discard(nullptr);
    core::RunReport report(discard);
    bench::RaceChoice choice;
    choice.raceType = static_cast<int>(state.range(0));
    choice.laps = 1000;
    choice.difficulty = 0;
    if (bench::LoadRacingScene(*world, choice) == nullptr) {
      state.SkipWithError("the racing scene did not load");
      return;
    }
    game::EnableAutopilot(world->scene());
    engine::Scene& scene = world->scene();
    double early = 0.0;
    while (scene.clock().timeSinceLoad < kLong && !report.eventEnded()) {
      scene.Frame(scene.clock().fixedDeltaTime);
      if (early == 0.0 && scene.clock().timeSinceLoad >= kEarly) early = ResidentMegabytes();
    }
    state.counters["rss_mb_20min"] = early;
    state.counters["rss_mb_5h"] = ResidentMegabytes();
    state.counters["sim_h"] = scene.clock().timeSinceLoad / 3600.0;
    const game::ReplayBase* replay = game::ReplayBase::I();
    state.counters["recording_mb"] =
        replay != nullptr ? static_cast<double>(replay->bytesHeld()) / (1024.0 * 1024.0) : 0.0;
  }
}
BENCHMARK(Replay_LongEvent)->Name("Replay/LongEvent")->Arg(5)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
