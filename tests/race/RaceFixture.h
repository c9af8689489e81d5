#pragma once
// A small race for the progress and standings tests: a circular route of waypoints with a
// finish-line trigger, time checkpoints and speed traps, the race controller, the standings
// and a HUD, and cars that a test driver moves along the route (no computer driver).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/RunReport.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "race/Checkpoint.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TrackGenerator.h"
#include "race/UIRacingMode.h"
#include "race/WaypointCircuit.h"
#include "support/TempStore.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace racetest {

using core::Vec3;
using engine::Entity;
using game::RaceManager;
using RaceType = game::RaceManager::RaceType;

inline constexpr float kRadius = 40.0f;  // route circle (m)
inline constexpr int kWaypoints = 10;

// Moves its car along the route every physics step, as a driver would, and tells the
// car's controller the speed. Stops by itself when something else moves the car (a respawn).
// It holds the wheel: a driver component the race hands the car to (the computer driver of
// a finished car, the player's controls) is switched off again, so the tests see the rules
// and not a driver's steering.
struct RouteDriver : engine::Component {
  static constexpr int kHookOrder = -1000;

  game::WaypointCircuit* circuit = nullptr;
  float distance = 0.0f;  // along the route (m)
  float speed = 0.0f;     // m/s along the route; negative drives backwards
  float lateral = 0.0f;   // offset to the right of the route (m)
  bool faceBackwards = false;
  float roll = 0.0f;    // degrees about the car's forward axis
  float height = 0.0f;  // above the route (m)
  float stopAt = 1e9f;  // parks the car once it reaches this distance (m)
  bool driving = true;
  bool respawned = false;
  Vec3 placed{0.0f};

  template <class V>
  void Visit(V&) {}

  void Place() {
    const game::RoutePoint p = circuit->GetRoutePoint(distance);
    const Vec3 right = glm::normalize(glm::cross(core::kVecUp, p.direction));
    placed = p.position + right * lateral + core::kVecUp * height;
    const core::Quat facing = core::Facing(faceBackwards ? -p.direction : p.direction);
    transform().SetPositionAndRotation(placed, facing * core::Euler(Vec3(0.0f, 0.0f, roll)));
    if (auto* c = GetComponent<game::Mox_CarControllerV3>()) c->speed = std::fabs(speed) * 3.6f;
  }

  void HoldTheWheel() {
    for (const auto& c : entity().components()) {
      if (c->alive() && c->enabled() && (c->type().name == "OpponentControl" || c->type().name == "CarPlayer")) {
        c->SetEnabled(false);
      }
    }
  }
  // Whether the race handed the car to the named driver (it exists, switched off or not).
  bool HandedTo(std::string_view typeName) const {
    for (const auto& c : entity().components()) {
      if (c->alive() && c->type().name == typeName) return true;
    }
    return false;
  }

  void OnFrame() override { HoldTheWheel(); }
  void OnPhysicsStep() override {
    HoldTheWheel();
    if (!driving || circuit == nullptr) return;
    if (glm::length(transform().position() - placed) > 1.0f) {
      driving = false;
      respawned = true;
      return;
    }
    distance += speed * clock().deltaTime;
    if (speed > 0.0f && distance >= stopAt) {
      distance = stopAt;
      speed = 0.0f;
    }
    Place();
  }
};

// Every contact and trigger entry a car sees, by the other object's root name.
struct Touches : engine::Component {
  std::vector<std::string> contacts, triggers;
  template <class V>
  void Visit(V&) {}
  void OnContact(const engine::Contact& c) override {
    contacts.push_back(c.collider->entity().transform().root().entity().name());
  }
  void OnTriggerEntered(engine::Collider& other) override { triggers.push_back(other.entity().name()); }
};

struct ReportLine {
  double t = 0.0;
  nlohmann::json j;
};

class Race {
 public:
  explicit Race(RaceType type, int laps = 3, int racers = 4, bool forceWrongwayRespawn = false,
                const char* trackPath = nullptr) {
    if (trackPath != nullptr) {
      // A shipped track with its own route, finish line and checkpoints.
      auto description = engine::Resources::Load<game::TrackDescription>(trackPath);
      EXPECT_NE(description, nullptr) << trackPath;
      if (description != nullptr) track = game::BuildTrack(w.scene(), *description, 0);
      route = track.pathContainer.get();
    } else {
      // The route: a circle of waypoints, driven clockwise seen from above.
      route = &w.Create("Route");
      for (int i = 0; i < kWaypoints; ++i) {
        const float a = 2.0f * 3.14159265f * static_cast<float>(i) / kWaypoints;
        Entity& wp = w.Create("Waypoint " + std::to_string(i), &route->transform());
        wp.transform().SetPosition(Vec3(kRadius * std::sin(a), 0.0f, kRadius * std::cos(a)));
      }
      route->AddComponent<game::WaypointCircuit>();
    }
    circuit = route != nullptr ? route->GetComponent<game::WaypointCircuit>() : nullptr;

    Entity& raceObject = w.Create("RaceManager");
    race = &raceObject.AddComponent<RaceManager>();
    race->playerCar = nullptr;  // the tests put their own cars on the grid
    race->_raceType = type;
    race->totalLaps = laps;
    race->totalRacers = racers;
    race->forceWrongwayRespawn = forceWrongwayRespawn;
    race->pathContainer = engine::Ref<Entity>(route);
    ui = &w.Add<game::UIRacingMode>("RaceUI");
    ranks = &w.Add<game::RankManager>("Ranks");

    if (trackPath != nullptr) {
      checks = track.checkpointContainer.get();
      race->checkpointContainer = track.checkpointContainer;
    } else {
      checks = &w.Create("Checkpoints");
      race->checkpointContainer = engine::Ref<Entity>(checks);
      AddGate(*checks, "TimeCheckpoint 1", 0.5f, game::Checkpoint::CheckpointType::TimeCheckpoint);
      AddGate(*checks, "SpeedTrap 1", 0.25f, game::Checkpoint::CheckpointType::Speedtrap);
      AddGate(*checks, "SpeedTrap 2", 0.75f, game::Checkpoint::CheckpointType::Speedtrap);
      finish = &AddTrigger(w.Create("FinishLine"), 0.0f);
      finish->SetTag("FinishLine");
    }

    // The race controller's first frame prepares the route; with no car template it
    // spawns nothing.
    w.Advance(1);
  }

  float Lap() const { return circuit->length(); }

  // A car on the grid `behind` metres before the line.
  Entity& AddCar(const std::string& name, bool player = false, float behind = 10.0f, float lateral = 0.0f) {
    Entity& car = w.Create(name);
    car.SetTag(player ? "Player" : "Opponent");
    Entity& shape = w.Create("Body", &car.transform());
    shape.AddComponent<engine::BoxCollider>().size = Vec3(1.8f, 1.2f, 4.0f);
    for (int i = 0; i < 4; ++i) w.Create("Wheel " + std::to_string(i), &car.transform()).SetTag("Wheel");
    auto& body = car.AddComponent<engine::Rigidbody>();
    body.SetUseGravity(false);
    body.SetMass(1500.0f);
    car.AddComponent<game::Mox_CarControllerV3>().SetEnabled(false);  // the driver below moves the car
    auto& driver = car.AddComponent<RouteDriver>();
    driver.circuit = circuit;
    driver.distance = Lap() - behind;
    driver.lateral = lateral;
    driver.Place();
    car.AddComponent<game::Statistics>();
    car.AddComponent<game::ProgressTracker>();
    if (player) {
      race->playerStats = engine::Ref<game::Statistics>(car.GetComponent<game::Statistics>());
      race->playerCarTransform = engine::Ref<Entity>(car);
    }
    return car;
  }

  // Refreshes the standings and releases the cars, as the countdown does.
  void Start() {
    ranks->RefreshRacerCount();
    race->StartRace();
  }

  // Advances by `seconds`, remembering every race message shown.
  void Run(double seconds) {
    const int frames = static_cast<int>(std::lround(seconds / frame));
    for (int i = 0; i < frames; ++i) {
      w.Advance(1, frame);
      if (!ui->txtRaceInfo.empty()) messages.insert(ui->txtRaceInfo);
      for (const std::string& m : ui->raceInfos) messages.insert(m);
    }
  }
  // Advances until `done` holds or `limit` seconds pass; returns whether it held.
  template <class F>
  bool RunUntil(F&& done, double limit) {
    const int frames = static_cast<int>(std::lround(limit / frame));
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      Run(frame);
    }
    return done();
  }

  std::vector<ReportLine> Events(const std::string& name) const {
    std::vector<ReportLine> out;
    std::istringstream in(reportText.str());
    for (std::string line; std::getline(in, line);) {
      const nlohmann::json j = nlohmann::json::parse(line);
      if (j.value("event", "") == name) out.push_back({j.value("t", 0.0), j});
    }
    return out;
  }

  double Now() { return w.scene().clock().timeSinceLoad; }

  static game::Statistics& Stats(Entity& car) { return *car.GetComponent<game::Statistics>(); }
  static game::ProgressTracker& Tracker(Entity& car) { return *car.GetComponent<game::ProgressTracker>(); }
  static RouteDriver& Driver(Entity& car) { return *car.GetComponent<RouteDriver>(); }

  testsupport::TempStore store;
  std::ostringstream reportText;
  core::RunReport report{reportText};
  engine::TestWorld w;
  game::Track track;
  Entity* route = nullptr;
  game::WaypointCircuit* circuit = nullptr;
  RaceManager* race = nullptr;
  game::UIRacingMode* ui = nullptr;
  game::RankManager* ranks = nullptr;
  Entity* checks = nullptr;
  Entity* finish = nullptr;
  std::set<std::string> messages;
  float frame = 0.02f;  // frame length (s); the physics step is 0.02 s

 private:
  Entity& AddTrigger(Entity& e, float fraction) {
    const game::RoutePoint p = circuit->GetRoutePoint(Lap() * fraction);
    e.transform().SetPositionAndRotation(p.position, core::Facing(p.direction));
    auto& box = e.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = Vec3(16.0f, 4.0f, 1.0f);
    return e;
  }
  void AddGate(Entity& parent, const std::string& name, float fraction, game::Checkpoint::CheckpointType type) {
    Entity& gate = w.Create(name, &parent.transform());
    AddTrigger(gate, fraction);
    gate.AddComponent<game::Checkpoint>().checkpointType = type;
  }
};

}  // namespace racetest
