// A race's set-up: the racing scene loaded (tracks generated), 8 cars on the grid, countdown started.
#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "core/Random.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/SceneLoader.h"
#include "engine/TestWorld.h"
#include "race/RaceManager.h"

namespace {

void Race_Setup(benchmark::State& state) {
  core::LogCapture quiet;
  for (auto _ : state) {
    engine::TestWorld world;
    game::Utility::I();
    world.scene().Frame(0.0f);
    game::UtilityData::difficulty = 2;
    core::Random::Seed(1);
    engine::SceneLoader::LoadScene(world.scene(), "TracksRacing");
    world.scene().Frame(0.02f);
    game::RaceManager* race = game::RaceManager::I();
    if (race == nullptr) {
      state.SkipWithError("no race controller");
      break;
    }
    state.counters["cars"] = race->totalRacers;
  }
}
BENCHMARK(Race_Setup)->Name("Race/Setup")->Unit(benchmark::kMillisecond);

}  // namespace
