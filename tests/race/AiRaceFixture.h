#pragma once
// A race on a generated track with code-built cars on the physics, driven by the computer
// driver: the track, the race controller and standings, and cars on the grid carrying
// Statistics, ProgressTracker and OpponentControl.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "data/GameSettings.h"
#include "engine/data/ProjectSettings.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/testing/TestWorld.h"
#include "race/OpponentControl.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TrackGenerator.h"
#include "race/WaypointCircuit.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestCar.h"

namespace aitest {

using core::Vec3;

// A stadium loop: two straights of `straight` metres joined by half circles.
inline game::TrackDescription Stadium(float radius, float straight, int pointsPerEnd = 8) {
  game::TrackDescription d;
  d.name = "stadium";
  d.trees = 0;
  d.checkpoints = 2;
  d.speedTraps = 1;
  d.gridSlots = 4;
  for (int end = 0; end < 2; ++end) {
    const float cx = end == 0 ? straight * 0.5f : -straight * 0.5f;
    for (int i = 0; i <= pointsPerEnd; ++i) {
      const float a =
          3.14159265f * (static_cast<float>(i) / static_cast<float>(pointsPerEnd) + (end == 0 ? -0.5f : 0.5f));
      d.points.push_back({{cx + radius * std::cos(a), 0.0f, radius * std::sin(a)}, 0.0f, 0.0f});
    }
  }
  return d;
}

// Puts the drivable surfaces on the "Track" layer and the barriers on "Obstacle": the
// driver's rays see barriers, cars and obstacles but not the road under them, and a car
// passing through others after a respawn still lands on the road.
inline void SortTrackLayers(engine::Scene& scene, const game::Track& track) {
  const int surface = scene.layers().NameToLayer("Track");
  const int obstacle = scene.layers().NameToLayer("Obstacle");
  for (const auto& part : track.parts) {
    for (engine::Transform* t : part->transform().children()) {
      const std::string& n = t->entity().name();
      if (n == "Road" || n == "Kerbs" || n == "Grass" || n == "Sand" || n == "Ground") t->entity().SetLayer(surface);
      if (n == "Barriers") t->entity().SetLayer(obstacle);
      if (auto* c = t->entity().GetComponent<engine::Collider>()) c->Refresh();
    }
  }
}

class AiRace {
 public:
  explicit AiRace(const game::TrackDescription& description, int laps = 1) : desc(description) {
    engine::ProjectSettings::Apply(w.scene());  // the project's layer names and collision pairs, as a loaded scene has
    w.scene().GetOrAddSystem<engine::PhysicsWorld>();
    game::EnsureCarServices(w.scene());
    w.scene().BeginConstruction();
    track = game::BuildTrack(w.scene(), description, 0);
    w.scene().EndConstruction();
    SortTrackLayers(w.scene(), track);
    layout = game::LayOutTrack(description);
    race = &w.Add<game::RaceManager>("RaceManager");
    race->totalLaps = laps;
    race->pathContainer = track.pathContainer;
    ranks = &w.Add<game::RankManager>("Ranks");
    circuit = track.pathContainer->GetComponent<game::WaypointCircuit>();
    // The controller's first frame prepares the route; with no car template it spawns
    // nothing (and says so), and the tests put their own cars on the grid.
    w.Advance(1);
  }

  // A racer at grid slot `slot` (0-based), or `behind` metres before the line on the
  // route when slot < 0.
  game::Mox_CarControllerV3& AddCar(const std::string& name, int slot, bool player = false, float behind = 12.0f,
                                    bool withDriver = true) {
    game::TestCarOptions o;
    o.name = name;
    o.maxspeed = carTopSpeed;
    o.withVisuals = false;
    o.withParts = false;
    if (slot >= 0) {
      const engine::Transform& at = track.spawnpointContainer->transform().GetChild(slot);
      o.position = at.position();
      o.yawDegrees = at.eulerAngles().y;
    } else {
      const game::RoutePoint p = circuit->GetRoutePoint(circuit->length() - behind);
      o.position = p.position + Vec3(0.0f, 0.1f, 0.0f);
      o.yawDegrees = glm::degrees(std::atan2(p.direction.x, p.direction.z));
    }
    game::Mox_CarControllerV3& cc = game::BuildTestCar(w.scene(), o);
    engine::Entity& car = cc.entity();
    car.SetTag(player ? "Player" : "Opponent");
    car.AddComponent<game::Statistics>();
    auto& tracker = car.AddComponent<game::ProgressTracker>();
    if (player) {
      race->playerStats = engine::Ref<game::Statistics>(car.GetComponent<game::Statistics>());
      race->playerPT = engine::Ref<game::ProgressTracker>(&tracker);
      race->playerCarTransform = engine::Ref<engine::Entity>(car);
    }
    if (withDriver) car.AddComponent<game::OpponentControl>();
    return cc;
  }

  void Start() {
    ranks->RefreshRacerCount();
    race->StartRace();
  }

  // Distance from the route's centre line, across the road (m).
  float OffRoute(Vec3 p) const {
    float best = 1e9f;
    for (const game::TrackSample& s : layout.samples) {
      const Vec3 d = p - s.center;
      best = std::min(best, std::sqrt(d.x * d.x + d.z * d.z));
    }
    return best;
  }
  // The road's half width plus kerb and run-off: beyond it is the barrier.
  float Corridor() const { return desc.width * 0.5f + desc.kerbWidth + desc.runoffWidth; }

  template <class F>
  bool RunUntil(F&& done, double limit, float frame = 0.02f) {
    const int frames = static_cast<int>(std::lround(limit / frame));
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      w.Advance(1, frame);
    }
    return done();
  }
  double Now() { return w.scene().clock().timeSinceLoad; }

  static game::Statistics& Stats(engine::Entity& car) { return *car.GetComponent<game::Statistics>(); }
  static game::OpponentControl& Driver(engine::Entity& car) { return *car.GetComponent<game::OpponentControl>(); }

  // A brisk road car: the driver's slowest cornering speed (65 % of this) suits the
  // test track's 50 m bends.
  float carTopSpeed = 140.0f;  // km/h
  game::TrackDescription desc;
  engine::TestWorld w;
  game::Track track;
  game::TrackLayout layout;
  game::RaceManager* race = nullptr;
  game::RankManager* ranks = nullptr;
  game::WaypointCircuit* circuit = nullptr;
};

}  // namespace aitest
