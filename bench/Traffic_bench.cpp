// Ambient traffic's cost: the 8-car race on the town track with N kinematic walkers on its
// streets, against the same race with none (N = 0), both in this one program. The countdown
// and the first seconds run untimed; then 30 simulated seconds of racing are timed. Counters:
//   us_per_step       wall microseconds per frame (one physics step each)
//   allocs_per_frame  heap allocations per frame over the timed stretch
//   walkers           walkers still on the network at the end
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <ostream>

#include "AllocationCounter.h"
#include "RacingScene.h"
#include "core/Log.h"
#include "core/RunReport.h"
#include "mode/Autopilot.h"
#include "traffic/PathWalkerCar.h"
#include "traffic/TrafficSpawner.h"

namespace {

constexpr int kTownTrack = 3;     // index of the town in the racing scene's track list
constexpr double kWarmUp = 10.0;  // simulated seconds before timing: countdown and start
constexpr double kTimed = 30.0;   // simulated seconds timed

void Traffic_Walkers(benchmark::State& state) {
  core::LogCapture quiet;
  const int walkers = static_cast<int>(state.range(0));
  double wallSeconds = 0.0;
  long long frames = 0;
  std::size_t allocations = 0;
  int left = 0;
  std::unique_ptr<engine::TestWorld> world;
  for (auto _ : state) {
    state.PauseTiming();
    world.reset();
    world = std::make_unique<engine::TestWorld>();
    std::ostream discard(nullptr);
    core::RunReport report(discard);
    bench::RaceChoice choice;
    choice.track = kTownTrack;
    choice.laps = 3;
    game::RaceManager* race = bench::LoadRacingScene(*world, choice);
    engine::Scene& scene = world->scene();
    auto* spawner = scene.FindFirstOfType<game::TrafficSpawner>();
    if (race == nullptr || race->totalRacers != 8 || spawner == nullptr) {
      state.SkipWithError("the town track did not load with its grid and its traffic");
      return;
    }
    // The track's own traffic goes; the benchmark's kinematic walkers take its place.
    for (auto* w : scene.FindAllOfType<game::PathWalker>()) scene.DestroyNow(w->entity());
    spawner->vehicles.clear();
    for (const char* kinematic : {"Traffic/Taxi", "Traffic/Van", "Traffic/Hatchback"})
      spawner->vehicles.emplace_back(kinematic);
    spawner->amount = walkers;
    spawner->Spawn();
    game::EnableAutopilot(scene);
    const float dt = scene.clock().fixedDeltaTime;
    while (scene.clock().timeSinceLoad < kWarmUp) scene.Frame(dt);
    const double end = scene.clock().timeSinceLoad + kTimed;
    const std::size_t allocStart = bench::Allocations();
    state.ResumeTiming();
    const auto wallStart = std::chrono::steady_clock::now();
    while (scene.clock().timeSinceLoad < end) {
      scene.Frame(dt);
      ++frames;
    }
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    allocations += bench::Allocations() - allocStart;
    left = static_cast<int>(scene.FindAllOfType<game::PathWalkerCar>().size());
  }
  state.counters["us_per_step"] = frames > 0 ? 1e6 * wallSeconds / static_cast<double>(frames) : 0.0;
  state.counters["allocs_per_frame"] =
      frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["walkers"] = left;
}
BENCHMARK(Traffic_Walkers)->Name("Traffic/Walkers")->Arg(0)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
