// How well the computer race driver drives the shipped tracks: a field of cars (one of
// them the autopilot's "player", the rubber band's reference; four code-built ones, or four
// or eight of the catalogue's) race two laps per seed over ten seeds. Not a speed test: the
// figures are the counters.
//   mean_kmh           mean lap speed: route length over lap time
//   lap_s_per_km       mean lap time per kilometre of route
//   respawns_per_lap   cars put back on the route (stuck or overturned), per car-lap
//   offroad_per_lap    times a car left the asphalt and kerbs, per car-lap
//   offroad_time_pct   share of driving time spent off the asphalt and kerbs
//   unfinished         cars that had not finished when the time ran out (or fell through)
//   fell_through       cars that dropped through the track (and were left out after that)
//   ground_brake_pct   share of driving time spent braking because the forward ray met the
//                      track's own surface (road, kerbs, grass) rather than a car or barrier
//   respawns_per_car   cars put back on the route over the ten races, per car
//   car_hits           car-to-car contacts begun, over the ten races
//   hard_hits          of those, closing faster than 30 km/h
//   max_closing_kmh    the fastest closing speed of a car-to-car contact
// The first argument is the cars' top speed (km/h) for code-built test cars: the driver's
// slowest cornering speed is 43 % of it (45 % x 0.95), so the figures say which tracks suit
// which cars. Argument 0 races the shipped catalogue instead, through the race controller's
// own grid and countdown, with the autopilot driving the player's car. The second argument
// is the size of the field.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "core/Random.h"
#include "data/Cars.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"
#include "race/OpponentControl.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Statistics.h"
#include "race/TrackGenerator.h"
#include "race/TrackLoader.h"
#include "race/WaypointCircuit.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestCar.h"

namespace {

constexpr int kLaps = 2;
constexpr int kSeeds = 10;
constexpr float kDt = 0.02f;

struct CarWatch {
  game::Mox_CarControllerV3* car = nullptr;
  game::Statistics* stats = nullptr;
  game::OpponentControl* driver = nullptr;
  core::Vec3 last{0.0f};
  size_t sample = 0;  // nearest centre-line sample last frame
  bool off = false;
  bool fell = false;
  int laps = 0;
  double lapStart = 0.0;
};

struct Figures {
  double lapSeconds = 0.0;
  int laps = 0;
  int respawns = 0;
  int offroadEvents = 0;
  double offroadSeconds = 0.0;
  double drivingSeconds = 0.0;
  int unfinished = 0;
  double groundBrakeSeconds = 0.0;
  int fellThrough = 0;
  int carHits = 0;
  int hardHits = 0;
  double maxClosingKmh = 0.0;
};

// Counts the contacts a car begins with another car, and how fast they closed.
struct HitWatch : engine::Component {
  Figures* figures = nullptr;
  template <class V>
  void Visit(V&) {}
  void OnContact(const engine::Contact& c) override {
    if (figures == nullptr || c.rigidbody == nullptr) return;
    const engine::Entity& other = c.rigidbody->entity().transform().root().entity();
    // Both cars hear of the contact; the one with the lower id counts it.
    if (other.id() <= entity().id() || other.GetComponent<game::Statistics>() == nullptr) return;
    const double kmh = glm::length(c.relativeVelocity) * 3.6;
    ++figures->carHits;
    if (kmh > 30.0) ++figures->hardHits;
    figures->maxClosingKmh = std::max(figures->maxClosingKmh, kmh);
  }
};

bool IsTrackSurface(const engine::Entity* e) {
  if (e == nullptr) return false;
  const std::string& n = e->name();
  return n == "Road" || n == "Kerbs" || n == "Grass" || n == "Sand" || n == "Ground";
}

// Nearest sample to p, searching near the previous one (cars move a few metres a frame).
size_t NearestSample(const game::TrackLayout& layout, core::Vec3 p, size_t from, bool wholeLoop) {
  const size_t n = layout.samples.size();
  const int reach = wholeLoop ? static_cast<int>(n / 2) : 25;
  size_t best = from;
  float bestD = 1e30f;
  for (int k = -reach; k <= reach; ++k) {
    const size_t i = (from + n + static_cast<size_t>(k + static_cast<int>(n))) % n;
    const core::Vec3 d = p - layout.samples[i].center;
    const float dd = d.x * d.x + d.z * d.z;
    if (dd < bestD) {
      bestD = dd;
      best = i;
    }
  }
  return best;
}

void RunRace(const game::TrackDescription& desc, float topSpeed, int fieldSize, std::uint64_t seed, Figures& f) {
  core::Random::Seed(seed);
  engine::TestWorld w;
  // The layers the racing scene has when it loads: the track's surfaces on "Track", so a
  // respawned car (on "IgnoreCollision" for a while) lands on the road.
  engine::ProjectSettings::Apply(w.scene());
  auto& physics = w.scene().GetOrAddSystem<engine::PhysicsWorld>();
  game::EnsureCarServices(w.scene());
  if (game::Cars::I() == nullptr) game::Cars::InitializeFromDefault();
  w.scene().BeginConstruction();
  auto& loader = w.Add<game::TrackLoader>("Tracks");
  loader.tracks.push_back(game::BuildTrack(w.scene(), desc, 0));
  const game::Track track = loader.tracks.back();
  const game::TrackLayout layout = game::LayOutTrack(desc);
  engine::Entity& raceObject = w.Create("Race");
  auto& ranks = raceObject.AddComponent<game::RankManager>();
  auto& race = raceObject.AddComponent<game::RaceManager>();
  race.totalLaps = kLaps;
  const bool shipped = topSpeed <= 0.0f;
  if (shipped) {
    race.totalRacers = fieldSize;
    race.countdownDelay = 0.1f;
    game::EnableAutopilot(w.scene());
  }
  w.scene().EndConstruction();
  if (!shipped) race.playerCar = nullptr;  // the test cars below stand in for the catalogue's
  w.Advance(1);
  const float length = track.pathContainer->GetComponent<game::WaypointCircuit>()->length();
  float lowestRoad = 1e30f;
  for (const game::TrackSample& sample : layout.samples) lowestRoad = std::min(lowestRoad, sample.center.y);

  std::vector<CarWatch> cars;
  for (int i = 0; i < fieldSize && !shipped; ++i) {
    const engine::Transform& slot = track.spawnpointContainer->transform().GetChild(i);
    game::TestCarOptions o;
    o.name = "Car" + std::to_string(i);
    o.withVisuals = false;
    o.withParts = false;
    o.maxspeed = topSpeed;
    o.position = slot.position();
    o.yawDegrees = slot.eulerAngles().y;
    game::Mox_CarControllerV3& cc = game::BuildTestCar(w.scene(), o);
    engine::Entity& car = cc.entity();
    const bool player = i == 0;
    car.SetTag(player ? "Player" : "Opponent");
    auto& stats = car.AddComponent<game::Statistics>();
    auto& tracker = car.AddComponent<game::ProgressTracker>();
    if (player) {
      race.playerStats = engine::Ref<game::Statistics>(&stats);
      race.playerPT = engine::Ref<game::ProgressTracker>(&tracker);
      race.playerCarTransform = engine::Ref<engine::Entity>(car);
    }
    auto& driver = car.AddComponent<game::OpponentControl>();
    // Opponents take their catalogue row's pace, as the race's car set-up does.
    if (!player && game::Cars::I() != nullptr) driver.SetMaxSpeedFactor(game::Cars::I()->GetAIRacer(i).racingMaxSpeed);
    cars.push_back({&cc, &stats, &driver, cc.transform().position(), 0, false, false, 0, 0.0});
  }
  if (shipped) {
    // The controller spawns the grid and counts down; the computer driver goes on each
    // opponent with its catalogue row's pace, as the race's car set-up does.
    for (int i = 0; i < 60 * 50 && !race.raceStarted; ++i) w.Advance(1, kDt);
    const auto& slots = race.spawnpoints;
    for (game::Statistics* stats : w.scene().FindAllOfType<game::Statistics>()) {
      engine::Entity& car = stats->entity();
      auto* driver = car.GetComponent<game::OpponentControl>();
      if (driver == nullptr) {
        driver = &car.AddComponent<game::OpponentControl>();
        size_t slot = 0;
        float best = 1e30f;
        for (size_t j = 0; j < slots.size(); ++j) {
          if (!slots[j]) continue;
          const float dist = glm::length(slots[j]->transform().position() - car.transform().position());
          if (dist < best) best = dist, slot = j;
        }
        if (game::Cars::I() != nullptr)
          driver->SetMaxSpeedFactor(game::Cars::I()->GetAIRacer(static_cast<int>(slot)).racingMaxSpeed);
      }
      auto* cc = car.GetComponent<game::Mox_CarControllerV3>();
      if (cc != nullptr) cars.push_back({cc, stats, driver, car.transform().position(), 0, false, false, 0, 0.0});
    }
  } else {
    w.Advance(40);  // settle on the springs
    ranks.RefreshRacerCount();
    race.StartRace();
  }
  for (CarWatch& c : cars) c.car->entity().AddComponent<HitWatch>().figures = &f;
  const double start = w.scene().clock().timeSinceLoad;
  for (CarWatch& c : cars) {
    c.last = c.car->transform().position();
    c.sample = NearestSample(layout, c.last, 0, true);
    c.lapStart = start;
  }

  const double limit = static_cast<double>(length) * kLaps / 12.0 + 60.0;  // below 43 km/h average is a failure
  for (double t = 0.0; t < limit; t += kDt) {
    w.Advance(1, kDt);
    const double now = w.scene().clock().timeSinceLoad;
    bool allDone = true;
    for (CarWatch& c : cars) {
      if (c.laps >= kLaps && (c.stats->finishedRace || c.fell)) continue;
      allDone = false;
      const core::Vec3 p = c.car->transform().position();
      if (p.y < lowestRoad - 20.0f) {
        // Fell through the world: counted once, then left out of the figures.
        ++f.fellThrough;
        c.fell = true;
        c.laps = kLaps;
        continue;
      }
      const core::Vec3 jump = p - c.last;
      if (jump.x * jump.x + jump.z * jump.z > 9.0f) {
        ++f.respawns;
        c.sample = NearestSample(layout, p, c.sample, true);
      } else {
        c.sample = NearestSample(layout, p, c.sample, false);
      }
      c.last = p;
      const game::TrackSample& s = layout.samples[c.sample];
      const core::Vec3 d = p - s.center;
      const bool off = std::sqrt(d.x * d.x + d.z * d.z) > s.halfWidth + desc.kerbWidth;
      if (off && !c.off) ++f.offroadEvents;
      c.off = off;
      if (off) f.offroadSeconds += kDt;
      f.drivingSeconds += kDt;
      if (c.driver->shouldBrake) {
        engine::RaycastHit hit;
        const engine::Transform& t = c.car->transform();
        if (physics.Raycast(c.driver->rayStart, t.forward(), hit, c.driver->forward_rayDistance,
                            static_cast<engine::LayerMask>(c.driver->layers), engine::QueryTriggers::Ignore) &&
            IsTrackSurface(hit.entity())) {
          f.groundBrakeSeconds += kDt;
        }
      }
      while (c.laps < c.stats->lapsCompleted) {
        ++c.laps;
        ++f.laps;
        f.lapSeconds += now - c.lapStart;
        c.lapStart = now;
      }
    }
    if (allDone) break;
  }
  for (const CarWatch& c : cars) {
    if (c.laps < kLaps || c.fell) ++f.unfinished;
  }
}

void BM_OpponentLaps(benchmark::State& state, const std::string& trackPath) {
  auto desc = engine::Resources::Load<game::TrackDescription>(trackPath);
  if (!desc) {
    state.SkipWithError(("no track " + trackPath).c_str());
    return;
  }
  const float length = game::LayOutTrack(*desc).length;
  Figures f;
  for (auto _ : state) {
    for (int s = 1; s <= kSeeds; ++s) {
      RunRace(*desc, static_cast<float>(state.range(0)), static_cast<int>(state.range(1)),
              static_cast<std::uint64_t>(s), f);
    }
  }
  const double laps = std::max(1, f.laps);
  const double lapTime = f.lapSeconds / laps;
  state.counters["mean_kmh"] = lapTime > 0.0 ? length / lapTime * 3.6 : 0.0;
  state.counters["lap_s_per_km"] = lapTime / (length / 1000.0);
  state.counters["respawns_per_lap"] = f.respawns / laps;
  state.counters["offroad_per_lap"] = f.offroadEvents / laps;
  state.counters["offroad_time_pct"] = f.drivingSeconds > 0.0 ? 100.0 * f.offroadSeconds / f.drivingSeconds : 0.0;
  state.counters["laps"] = f.laps;
  state.counters["unfinished"] = f.unfinished;
  state.counters["route_m"] = length;
  state.counters["fell_through"] = f.fellThrough;
  state.counters["ground_brake_pct"] = f.drivingSeconds > 0.0 ? 100.0 * f.groundBrakeSeconds / f.drivingSeconds : 0.0;
  state.counters["respawns_per_car"] = static_cast<double>(f.respawns) / static_cast<double>(state.range(1));
  state.counters["car_hits"] = f.carHits;
  state.counters["hard_hits"] = f.hardHits;
  state.counters["max_closing_kmh"] = f.maxClosingKmh;
}

BENCHMARK_CAPTURE(BM_OpponentLaps, Oval, std::string("Tracks/Oval"))
    ->Name("Race/OpponentLaps/Oval")
    ->Args({0, 8})
    ->Args({0, 4})
    ->Args({220, 4})
    ->Args({160, 4})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_OpponentLaps, Twisty, std::string("Tracks/Twisty"))
    ->Name("Race/OpponentLaps/Twisty")
    ->Args({0, 8})
    ->Args({0, 4})
    ->Args({220, 4})
    ->Args({160, 4})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_OpponentLaps, Hills, std::string("Tracks/Hills"))
    ->Name("Race/OpponentLaps/Hills")
    ->Args({0, 8})
    ->Args({0, 4})
    ->Args({220, 4})
    ->Args({160, 4})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The driver's nine rays for one car standing on the Oval's grid among three others:
// the per-frame cost of the sensors, and the heap allocations they make.
void Race_OpponentSensors(benchmark::State& state) {
  auto desc = engine::Resources::Load<game::TrackDescription>("Tracks/Oval");
  if (!desc) {
    state.SkipWithError("no track Tracks/Oval");
    return;
  }
  engine::TestWorld w;
  w.scene().GetOrAddSystem<engine::PhysicsWorld>();
  game::EnsureCarServices(w.scene());
  w.scene().BeginConstruction();
  const game::Track track = game::BuildTrack(w.scene(), *desc, 0);
  w.scene().EndConstruction();
  auto& race = w.Add<game::RaceManager>("RaceManager");
  race.pathContainer = track.pathContainer;
  w.Advance(1);
  std::vector<game::OpponentControl*> drivers;
  for (int i = 0; i < 4; ++i) {
    const engine::Transform& slot = track.spawnpointContainer->transform().GetChild(i);
    game::TestCarOptions o;
    o.name = "Car" + std::to_string(i);
    o.withVisuals = false;
    o.withParts = false;
    o.position = slot.position();
    o.yawDegrees = slot.eulerAngles().y;
    engine::Entity& car = game::BuildTestCar(w.scene(), o).entity();
    car.AddComponent<game::Statistics>();
    car.AddComponent<game::ProgressTracker>();
    drivers.push_back(&car.AddComponent<game::OpponentControl>());
  }
  w.Advance(20);
  for (game::OpponentControl* d : drivers) d->Sensors();  // warm up
  const std::size_t before = bench::Allocations();
  for (auto _ : state) {
    drivers[1]->Sensors();
    benchmark::DoNotOptimize(drivers[1]->avoidanceSteer);
  }
  state.counters["allocs_per_call"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(Race_OpponentSensors)->Name("Race/OpponentSensors");

}  // namespace
