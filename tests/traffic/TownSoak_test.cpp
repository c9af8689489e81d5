// The town's traffic over minutes of a race: walkers stay on the network and on the ground,
// never stand inside one another while driving, keep moving, and the lights cycle in order;
// at the circuit crossings no racer comes upon a walker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "mode/Autopilot.h"
#include "race/RaceManager.h"
#include "traffic/StopZone.h"
#include "traffic/TrafficFixture.h"
#include "traffic/TrafficLightGroup.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace {

using game::PathWalkerCar;

constexpr int kTownTrack = 3;
constexpr double kSoakSeconds = 600.0;  // ten minutes, simulated
// A driving walker stands on its path point; one back from a crash is within the 0.1 m it
// is pulled back to until it next moves.
constexpr float kOnPath = 0.15f;  // m
constexpr float kOverlap = 2.0f;  // two driving walkers closer than this stand in each other (m)
// The circuit's right-hand straight, which the outer street crosses twice, out to its barriers.
constexpr float kCircuitX = 300.0f, kBarrier = 16.2f;  // m
constexpr float kMeeting = 20.0f;                      // a racer this close to a walker on the circuit (m)
constexpr double kLongestWait = 90.0;                  // no walker stands still longer than this (s)

TEST(TownTraffic, MinutesOfRacingKeepTheTrafficOnItsNetworkAndMoving) {
  core::LogCapture quiet;
  engine::TestWorld w;
  game::Utility::I();
  w.scene().Frame(0.0f);
  game::UtilityData::raceTrack = kTownTrack;
  game::UtilityData::laps = 50;
  game::UtilityData::raceType = 0;
  core::Random::Seed(21);
  engine::SceneLoader::LoadScene(w.scene(), "TracksRacing");
  w.scene().Frame(0.02f);
  game::EnableAutopilot(w.scene());
  engine::Scene& scene = w.scene();
  const std::vector<PathWalkerCar*> start = scene.FindAllOfType<PathWalkerCar>();
  ASSERT_EQ(start.size(), 30u);
  std::vector<engine::Entity*> cars;
  for (auto* walker : start) cars.push_back(&walker->entity());
  std::map<const engine::Entity*, float> travelled;
  std::map<const engine::Entity*, core::Vec3> last;
  for (auto* car : cars) last[car] = car->transform().position();
  std::vector<const engine::Entity*> racers;
  for (auto* c : scene.FindAllOfType<game::Mox_CarControllerV3>()) {
    if (c->GetComponent<game::PathWalker>() == nullptr) racers.push_back(&c->entity());
  }
  ASSERT_FALSE(racers.empty());
  auto onCircuit = [](core::Vec3 p) { return std::abs(p.x - kCircuitX) < kBarrier; };
  std::map<const engine::Entity*, double> movedAt, longestStill;

  // Which zones of every light show green, in order of change.
  const std::vector<game::TrafficLightGroup*> lights = scene.FindAllOfType<game::TrafficLightGroup>();
  ASSERT_EQ(lights.size(), 4u);
  std::vector<std::vector<int>> sequence(lights.size());
  auto greenGroup = [](const game::TrafficLightGroup& l) {
    for (size_t g = 0; g < l.groups.size(); ++g) {
      for (const auto& zone : l.groups[g].lights) {
        if (zone && !zone->c->enabled()) return static_cast<int>(g);
      }
    }
    return -1;
  };

  int overlaps = 0, offPath = 0, belowGround = 0, meetings = 0;
  const float dt = scene.clock().fixedDeltaTime;
  while (scene.clock().timeSinceLoad < kSoakSeconds) {
    scene.Frame(dt);
    std::vector<const PathWalkerCar*> driving;
    for (auto* car : cars) {
      const core::Vec3 p = car->transform().position();
      travelled[car] += glm::length(p - last[car]);
      const double now = scene.clock().timeSinceLoad;
      if (glm::length(p - last[car]) > 1e-3f || movedAt.count(car) == 0) movedAt[car] = now;
      last[car] = p;
      if (p.y < -1.0f) ++belowGround;
      const PathWalkerCar* walker = car->GetComponent<PathWalkerCar>();
      if (walker == nullptr || walker->stop) continue;
      longestStill[car] = std::max(longestStill[car], now - movedAt[car]);
      if (onCircuit(p)) {
        for (const auto* racer : racers) {
          if (glm::length(racer->transform().position() - p) < kMeeting) ++meetings;
        }
      }
      const core::Vec3 onPath =
          walker->n->GetConnectionPoint(walker->nodeConnectionIndex, walker->t) + walker->pathOffset;
      if (walker->state != PathWalkerCar::State::CrashedContinue && glm::length(p - onPath) > kOnPath) ++offPath;
      driving.push_back(walker);
    }
    for (size_t i = 0; i < driving.size(); ++i) {
      for (size_t j = i + 1; j < driving.size(); ++j) {
        if (glm::length(driving[i]->transform().position() - driving[j]->transform().position()) < kOverlap) ++overlaps;
      }
    }
    for (size_t l = 0; l < lights.size(); ++l) {
      const int g = greenGroup(*lights[l]);
      if (sequence[l].empty() || sequence[l].back() != g) sequence[l].push_back(g);
    }
  }
  EXPECT_EQ(offPath, 0);
  EXPECT_EQ(belowGround, 0);
  EXPECT_EQ(overlaps, 0) << "frames where two driving walkers stood in each other";
  // The crossings keep the street red while racers come, so no racer meets a walker on the
  // circuit, none is wrecked there and no lane is held behind a wreck.
  EXPECT_EQ(meetings, 0) << "frames where a racer came upon a walker on the circuit";
  for (auto* car : cars) {
    if (car->GetComponent<PathWalkerCar>() == nullptr) {
      EXPECT_FALSE(onCircuit(car->transform().position())) << car->name() << " lies wrecked on the circuit";
    } else {
      EXPECT_LT(longestStill[car], kLongestWait) << car->name() << " stood still";
    }
  }
  // Every walker still on the network got somewhere: no gridlock. (A wreck left behind by a
  // hard hit stays where it lies.)
  for (auto* car : cars) {
    if (car->GetComponent<PathWalkerCar>() != nullptr) {
      EXPECT_GT(travelled[car], 500.0f) << car->name();
    }
  }
  // Every light: green group, all red, the next group, all red, and round again.
  for (size_t l = 0; l < lights.size(); ++l) {
    const int groups = static_cast<int>(lights[l]->groups.size());
    ASSERT_GE(sequence[l].size(), 6u) << lights[l]->entity().name();
    int expectGreen = sequence[l][0];
    for (size_t k = 0; k < sequence[l].size(); ++k) {
      if (k % 2 == 1) {
        EXPECT_EQ(sequence[l][k], -1) << lights[l]->entity().name() << " change " << k;
      } else {
        EXPECT_EQ(sequence[l][k], expectGreen) << lights[l]->entity().name() << " change " << k;
        // A group with no lights shows nothing: its turn reads as all red.
        do {
          expectGreen = (expectGreen + 1) % groups;
        } while (lights[l]->groups[static_cast<size_t>(expectGreen)].lights.empty());
      }
    }
  }
}

}  // namespace
