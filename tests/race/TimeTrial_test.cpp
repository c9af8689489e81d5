// The time trial: the lead-in lap to the line, the ghost of the best lap and its playback
// as a car that touches nothing.
#include <gtest/gtest.h>

#include "engine/physics/Collider.h"
#include "race/GhostVehicle.h"
#include "race/RaceFixture.h"
#include "race/Spawnpoints.h"
#include "race/TimeTrialConfig.h"

namespace {

using namespace racetest;

int EnabledColliders(Entity& root) {
  std::vector<engine::Collider*> found;
  root.GetComponents<engine::Collider>(found);
  for (engine::Transform* t : game::DescendantsInOrder(root.transform()))
    t->entity().GetComponents<engine::Collider>(found);
  int n = 0;
  for (auto* c : found) n += c->isActiveAndEnabled() ? 1 : 0;
  return n;
}

TEST(TimeTrial, BestLapGhostIsKeptAndNeverTouchesThePlayer) {
  Race r(RaceType::TimeTrial, 3, 4);
  EXPECT_EQ(r.race->totalRacers, 1);
  // Two physics steps per frame: a ghost made inside a step must already be out of reach
  // in the step after it.
  r.frame = 0.04f;
  Entity& car = r.AddCar("Player", true, 60.0f);
  car.AddComponent<game::TimeTrialConfig>();
  auto& touches = car.AddComponent<Touches>();
  r.ranks->RefreshRacerCount();
  game::Statistics& s = Race::Stats(car);
  RouteDriver& d = Race::Driver(car);
  d.speed = 30.0f;

  // The lead-in: the car drives itself to the line, where the trial starts.
  r.Run(0.1);
  EXPECT_TRUE(r.messages.count("Auto Drive..."));
  EXPECT_FALSE(r.race->raceStarted);
  ASSERT_TRUE(r.RunUntil([&] { return r.race->raceStarted; }, 5.0));
  r.Run(0.1);
  EXPECT_EQ(r.ui->txtCountdown, "GO!");
  auto* recorder = car.GetComponent<game::GhostVehicle>();
  ASSERT_NE(recorder, nullptr);
  EXPECT_TRUE(recorder->record);
  EXPECT_EQ(s.lapsCompleted, 0) << "the lead-in is no lap";
  r.Run(1.0);
  EXPECT_EQ(car.GetComponent<game::TimeTrialConfig>(), nullptr) << "the lead-in part leaves once the trial runs";
  EXPECT_TRUE(r.ui->txtCountdown.empty());

  struct Lap {
    float speed;  // m/s
    bool newBest;
  };
  const Lap laps[] = {{30.0f, true}, {40.0f, true}, {25.0f, false}};
  const float lapLength = r.Lap();
  float best = 0.0f;
  size_t bestSamples = 0;
  std::vector<engine::Ref<Entity>> ghosts;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i + 1);
    ASSERT_TRUE(r.RunUntil([&] { return s.lapsCompleted == i + 1; }, 20.0));
    d.speed = i < 2 ? laps[i + 1].speed : 0.0f;
    const size_t recorded = static_cast<size_t>(std::lround(lapLength / laps[i].speed / 0.02f));
    if (laps[i].newBest) {
      best = lapLength / laps[i].speed;
      bestSamples = recorded;
    }
    EXPECT_NEAR(s.currentBestTime, best, 0.1f);
    Entity* ghost = r.race->activeGhostCar.get();
    ASSERT_NE(ghost, nullptr);
    for (const auto& old : ghosts) EXPECT_NE(old.get(), ghost) << "each lap makes a new ghost";
    ghosts.emplace_back(ghost);
    EXPECT_EQ(ghost->name(), "Ghost");
    auto* playback = ghost->GetComponent<game::GhostVehicle>();
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->play);
    EXPECT_FALSE(playback->record);
    // The ghost replays the best lap so far, a slower lap leaves it as it was.
    EXPECT_NEAR(static_cast<double>(playback->vehiclePosition.size()), static_cast<double>(bestSamples), 3.0);
    EXPECT_LE(recorder->vehiclePosition.size(), 4u) << "the player's recording starts again each lap";
    EXPECT_TRUE(r.messages.count("新一圈"));

    // The ghost follows its recording and has no physics presence.
    r.Run(1.0);
    ASSERT_TRUE(r.race->activeGhostCar.get() == ghost);
    EXPECT_EQ(EnabledColliders(*ghost), 0);
    EXPECT_FALSE(ghost->GetComponent<game::Statistics>()->enabled());
    ASSERT_GT(playback->progress, 0);
    EXPECT_LT(glm::length(ghost->transform().position() -
                          playback->vehiclePosition[static_cast<size_t>(playback->progress - 1)].pos),
              0.5f);
    EXPECT_EQ(r.ranks->totalRacers, 1) << "the ghost is no racer";
  }
  for (size_t i = 0; i + 1 < ghosts.size(); ++i) EXPECT_FALSE(ghosts[i]) << "old ghosts are gone";
  EXPECT_EQ(touches.contacts.size(), 0u);
  for (const std::string& t : touches.triggers) EXPECT_NE(t, "Ghost");

  // A ghost that has played its lap goes away.
  r.Run(8.0);
  EXPECT_FALSE(r.race->activeGhostCar);
}

}  // namespace
