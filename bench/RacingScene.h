#pragma once
// The racing scene loaded headless for the race benchmarks, as the menus would leave it:
// the shell's data assets first, then TracksRacing with the chosen track, laps and difficulty.
#include <cstdint>

#include "core/Random.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "race/RaceManager.h"

namespace bench {

struct RaceChoice {
  int track = 0;       // index in the racing scene's track list (0 is the Oval)
  int laps = 1;        // laps of the race
  int difficulty = 2;  // the hardest level: 7 opponents, 8 cars on the grid
  int raceType = 0;    // Circuit
  std::uint64_t seed = 1;
};

// Loads the scene and runs its first frame (grid spawned, countdown started); null when the
// scene has no race controller.
inline game::RaceManager* LoadRacingScene(engine::TestWorld& world, const RaceChoice& c) {
  game::Utility::I();
  world.scene().Frame(0.0f);
  game::UtilityData::raceTrack = c.track;
  game::UtilityData::laps = c.laps;
  game::UtilityData::difficulty = c.difficulty;
  game::UtilityData::raceType = c.raceType;
  core::Random::Seed(c.seed);
  engine::SceneLoader::LoadScene(world.scene(), "TracksRacing");
  world.scene().Frame(0.02f);
  return game::RaceManager::I();
}

}  // namespace bench
