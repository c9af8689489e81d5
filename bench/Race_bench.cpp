// A race's set-up: the racing scene loaded (tracks generated), 8 cars on the grid, countdown started.
#include <benchmark/benchmark.h>

#include "RacingScene.h"
#include "core/Log.h"

namespace {

void Race_Setup(benchmark::State& state) {
  core::LogCapture quiet;
  for (auto _ : state) {
    engine::TestWorld world;
    game::RaceManager* race = bench::LoadRacingScene(world, bench::RaceChoice{});
    if (race == nullptr) {
      state.SkipWithError("no race controller");
      break;
    }
    state.counters["cars"] = race->totalRacers;
  }
}
BENCHMARK(Race_Setup)->Name("Race/Setup")->Unit(benchmark::kMillisecond);

}  // namespace
