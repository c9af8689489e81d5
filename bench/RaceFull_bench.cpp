// A whole race headless, as the play command runs it with no display: the racing scene on the
// Oval, 8 cars (the hardest level's grid), 3 laps, the player's car on autopilot, every frame
// one physics step, until the race controller says the event is over (every car finished, or
// the grace time after the player's finish ran out). Loading the scene is not timed (see
// Race/Setup). Counters:
//   sim_per_wall      simulated seconds per wall-clock second of the race loop (goal: 200)
//   sim_s             simulated seconds the race took, countdown included
//   ended             1 when the event ended by itself before the time limit
//   allocs_per_frame  heap allocations per frame over the race loop
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <ostream>

#include "AllocationCounter.h"
#include "RacingScene.h"
#include "core/Log.h"
#include "core/RunReport.h"
#include "mode/Autopilot.h"

namespace {

constexpr double kTimeLimit = 1200.0;  // simulated seconds, as the headless program's own limit

// The timed loop on its own, so an instruction profiler can count just the race
// (valgrind --tool=callgrind --toggle-collect='*DriveRace*').
[[gnu::noinline]] long long DriveRace(engine::Scene& scene, const core::RunReport& report, float dt) {
  long long frames = 0;
  while (!report.eventEnded() && scene.clock().timeSinceLoad < kTimeLimit) {
    scene.Frame(dt);
    ++frames;
  }
  return frames;
}

void Race_Full(benchmark::State& state) {
  core::LogCapture quiet;
  const int cars = static_cast<int>(state.range(0));
  double simSeconds = 0.0, wallSeconds = 0.0;
  long long frames = 0;
  std::size_t allocations = 0;
  bool allEnded = true;
  std::unique_ptr<engine::TestWorld> world;
  for (auto _ : state) {
    state.PauseTiming();
    world.reset();  // the last race's teardown is not timed either
    world = std::make_unique<engine::TestWorld>();
    std::ostream discard(nullptr);
    core::RunReport report(discard);
    bench::RaceChoice choice;
    choice.laps = 3;
    game::RaceManager* race = bench::LoadRacingScene(*world, choice);
    if (race == nullptr || race->totalRacers != cars) {
      state.SkipWithError("the racing scene did not put the expected grid on the Oval");
      return;
    }
    game::EnableAutopilot(world->scene());
    engine::Scene& scene = world->scene();
    const float dt = scene.clock().fixedDeltaTime;
    const double simStart = scene.clock().timeSinceLoad;
    const std::size_t allocStart = bench::Allocations();
    state.ResumeTiming();
    const auto wallStart = std::chrono::steady_clock::now();
    const long long raceFrames = DriveRace(scene, report, dt);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    allocations += bench::Allocations() - allocStart;
    wallSeconds += wall;
    simSeconds += scene.clock().timeSinceLoad - simStart;
    frames += raceFrames;
    allEnded = allEnded && report.eventEnded();
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["sim_per_wall"] = wallSeconds > 0.0 ? simSeconds / wallSeconds : 0.0;
  state.counters["sim_s"] = simSeconds / runs;
  state.counters["ended"] = allEnded ? 1.0 : 0.0;
  state.counters["allocs_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(Race_Full)->Name("Race/Full")->Arg(8)->Unit(benchmark::kSecond);

}  // namespace
