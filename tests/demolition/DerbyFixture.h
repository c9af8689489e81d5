#pragma once
// A derby in a small generated bowl: the shipped cars, the shipped derby HUD, a recorder
// and a temporary store. The first frame sets the derby up; Release() runs the countdown.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "demolition/ArenaGenerator.h"
#include "demolition/GameManager.h"
#include "demolition/UIDemolitionMode.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/testing/TestWorld.h"
#include "replay/ReplayBase.h"
#include "support/TempStore.h"
#include "vehicle/CarPlayer.h"

namespace derbytest {

using engine::Entity;
using game::GameManager;

inline game::ArenaDescription SmallBowl(int spawnPoints = 10) {
  game::ArenaDescription d;
  d.name = "test bowl";
  d.floorRadii = {30.0f, 24.0f};
  d.rimWidth = 6.0f;
  d.rimHeight = 2.0f;
  d.rimSegments = 32;
  d.spawnPoints = spawnPoints;
  d.roamPoints = 12;
  return d;
}

class Derby {
 public:
  explicit Derby(int difficulty = 0, std::uint64_t seed = 7, const game::ArenaDescription& arena = SmallBowl()) {
    game::UtilityData::Reset();
    game::UtilityData::difficulty = difficulty;
    game::Cars::InitializeFromDefault();
    game::GameSettings::InitializeFromDefault();
    core::Random::Seed(seed);
    engine::Scene& s = w.scene();
    engine::ProjectSettings::Apply(s);  // the game's layers
    s.BeginConstruction();
    auto& loader = w.Add<game::TrackLoader>("Arenas");
    loader.tracks.push_back(game::BuildArena(s, arena, 0));
    Entity& derby = w.Create("Derby");
    derby.AddComponent<game::ReplayBase>();
    gm = &derby.AddComponent<GameManager>();
    auto layout = engine::Resources::Load<engine::EntityTemplate>("UI/DemolitionHud");
    EXPECT_NE(layout, nullptr);
    if (layout != nullptr) engine::Clone(*layout);
    s.EndConstruction();
    w.Advance(1);
  }
  ~Derby() { game::UtilityData::Reset(); }

  // Runs the countdown until the cars are let loose.
  void Release() {
    for (int i = 0; i < 1000 && !gm->playing; ++i) w.Advance(1);
    ASSERT_TRUE(gm->playing);
  }

  Entity* Player() const { return gm->playerCarTransform.get(); }
  std::vector<Entity*> Opponents() const {
    std::vector<Entity*> out;
    for (Entity* e : w.scene().FindAllWithTag("Opponent")) out.push_back(e);
    return out;
  }
  // The car's wreck as its controller reports it.
  void Wreck(Entity& car) { gm->DestroyedCar(car, car.GetComponent<game::CarPlayer>() != nullptr); }

  // The report lines of one event.
  std::vector<nlohmann::json> Lines(const std::string& event) const {
    std::vector<nlohmann::json> out;
    std::istringstream in(report.str());
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j.value("event", "") == event) out.push_back(j);
    }
    return out;
  }

  testsupport::TempStore store;
  std::ostringstream report;
  core::RunReport run{report};
  mutable engine::TestWorld w;
  GameManager* gm = nullptr;
};

}  // namespace derbytest
