// The guard at a circuit crossing: its rule on the lights' times, what it counts as a racer
// on the approach, and the lights it drives as a racer comes and goes.
#include "traffic/CrossingGuard.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "traffic/StopZone.h"
#include "traffic/TrafficFixture.h"
#include "traffic/TrafficLightGroup.h"

namespace {

using game::CrossingGuard;
using game::PathWalkerCar;
using game::StopZone;
using game::TrafficLightGroup;
using namespace traffic_test;

constexpr int kStreet = 0, kRace = 1;
constexpr int kCarLayer = 8;
constexpr float kStreetGreen = 10.0f, kRaceTurn = 12.0f, kAllRed = 3.0f;

// The crossing's lights as the town has them: the street's short green, the race's long turn.
TrafficLightGroup& MakeCrossingLights(engine::TestWorld& w, StopZone* streetZone) {
  auto& lights = w.Add<TrafficLightGroup>("Lights");
  lights.switchTime = kAllRed;
  lights.groups.resize(2);
  lights.groups[kStreet].activeFor = kStreetGreen;
  if (streetZone != nullptr) lights.groups[kStreet].lights.emplace_back(streetZone);
  lights.groups[kRace].activeFor = kRaceTurn;
  return lights;
}

// ---- the rule --------------------------------------------------------------------

struct HoldCase {
  const char* what;
  int active;
  double elapsed;  // since the active group turned green (s)
  bool racerNear;
  double elapsedAfter;
};

void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.what; }

class GuardRule : public ::testing::TestWithParam<HoldCase> {};

TEST_P(GuardRule, HoldsTheStreetRedWhileARacerIsNear) {
  const HoldCase& c = GetParam();
  engine::TestWorld w;
  TrafficLightGroup& lights = MakeCrossingLights(w, nullptr);
  const double now = 500.0;
  lights.active = c.active;
  lights.groups[static_cast<size_t>(c.active)].activeSince = now - c.elapsed;
  CrossingGuard::Hold(lights, kStreet, c.racerNear, now);
  EXPECT_NEAR(now - lights.groups[static_cast<size_t>(c.active)].activeSince, c.elapsedAfter, 1e-9) << c.what;
  EXPECT_EQ(lights.active, c.active) << c.what << ": the guard never skips a group";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GuardRule,
    ::testing::Values(HoldCase{"street green, no racer", kStreet, 4.0, false, 4.0},
                      HoldCase{"street green ends at once", kStreet, 4.0, true, kStreetGreen},
                      HoldCase{"street green just begun ends too", kStreet, 0.0, true, kStreetGreen},
                      HoldCase{"all red after the street goes on", kStreet, 11.5, true, 11.5},
                      HoldCase{"race turn running", kRace, 5.0, true, 5.0},
                      HoldCase{"race turn kept from ending", kRace, 12.5, true, kRaceTurn},
                      HoldCase{"all red before the street starts again", kRace, 14.9, true, kRaceTurn},
                      HoldCase{"race turn ends once no racer is near", kRace, 14.9, false, 14.9}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- the approach ------------------------------------------------------------------

// An approach along +z: 100 m of reach before the crossing at the origin, 12 m past it.
CrossingGuard& MakeGuard(engine::TestWorld& w, TrafficLightGroup* lights) {
  auto& guard = w.Add<CrossingGuard>("Guard");
  guard.approach = {{0, 0, -100}, {0, 0, -50}, {0, 0, 0}, {0, 0, 12}};
  guard.width = 16.0f;
  guard.racers = engine::LayerBit(kCarLayer);
  if (lights != nullptr) guard.lights = engine::Ref<TrafficLightGroup>(lights);
  return guard;
}

// A car body as the racers have it: dynamic, on the cars' layer.
engine::Entity& MakeRacer(engine::TestWorld& w, core::Vec3 at) {
  engine::Entity& e = w.Create("Racer");
  e.SetLayer(kCarLayer);
  e.transform().SetPosition(at);
  auto& body = e.AddComponent<engine::Rigidbody>();
  body.useGravity = false;
  e.AddComponent<engine::BoxCollider>().size = {1.8f, 1.3f, 4.5f};
  return e;
}

struct ApproachCase {
  const char* what;
  core::Vec3 at;
  enum Kind { Racer, Walker, Wreck } kind;
  bool near;
};

void PrintTo(const ApproachCase& c, std::ostream* os) { *os << c.what; }

class Approach : public ::testing::TestWithParam<ApproachCase> {};

TEST_P(Approach, SeesRacersOnTheCircuitBeforeTheCrossing) {
  const ApproachCase& c = GetParam();
  engine::TestWorld w;
  CrossingGuard& guard = MakeGuard(w, nullptr);
  if (c.kind == ApproachCase::Walker) {
    // A traffic car that took a racer's layer is still traffic.
    PathWalkerCar& walker = MakeWalker(w, "Walker");
    walker.entity().SetLayer(kCarLayer);
    walker.transform().SetPosition(c.at);
  } else {
    engine::Entity& car = MakeRacer(w, c.at);
    if (c.kind == ApproachCase::Wreck) car.SetLayer(0);
  }
  w.Advance(1);
  EXPECT_EQ(guard.RacerOnApproach(), c.near) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Approach,
    ::testing::Values(ApproachCase{"far end of the reach", {0, 0.5f, -98}, ApproachCase::Racer, true},
                      ApproachCase{"beyond the reach", {0, 0.5f, -106}, ApproachCase::Racer, false},
                      ApproachCase{"on the crossing", {0, 0.5f, 0}, ApproachCase::Racer, true},
                      ApproachCase{"by the barrier", {-15, 0.5f, -30}, ApproachCase::Racer, true},
                      ApproachCase{"on a street beside the circuit", {25, 0.5f, -30}, ApproachCase::Racer, false},
                      ApproachCase{"gone past", {0, 0.5f, 20}, ApproachCase::Racer, false},
                      ApproachCase{"a walker on the approach", {0, 0.5f, -30}, ApproachCase::Walker, false},
                      ApproachCase{"a wreck on the approach", {0, 0.5f, -30}, ApproachCase::Wreck, false}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- the lights it drives ---------------------------------------------------------

// A racer turns up on the approach at `arrives` and has gone past at `leaves` (game time
// from the lights' start); `greenAt` lists when the street must show green, `redAt` red.
struct Timeline {
  const char* what;
  double arrives, leaves;
  std::vector<double> greenAt, redAt;
};

void PrintTo(const Timeline& c, std::ostream* os) { *os << c.what; }

class CrossingLights : public ::testing::TestWithParam<Timeline> {};

TEST_P(CrossingLights, TheStreetNeverShowsGreenWithARacerNear) {
  const Timeline& c = GetParam();
  engine::TestWorld w;
  StopZone& zone = MakeZone(w, "Zone", {40, 0, 0});
  // Made before the lights, as the town makes it, so it looks before they step.
  CrossingGuard& guard = MakeGuard(w, nullptr);
  TrafficLightGroup& lights = MakeCrossingLights(w, &zone);
  guard.lights = engine::Ref<TrafficLightGroup>(&lights);
  engine::Entity& racer = MakeRacer(w, {0, 0.5f, -500});
  w.Advance(1);
  const double start = w.scene().clock().time;
  std::vector<double> greens = c.greenAt, reds = c.redAt;
  int greenWithRacerNear = 0;
  while (w.scene().clock().time - start < 60.0) {
    const double t = w.scene().clock().time - start;
    const bool racerNear = t >= c.arrives && t < c.leaves;
    racer.transform().SetPosition({0, 0.5f, racerNear ? -40.0f : -500.0f});
    w.Advance(1, 0.05f);
    const double after = w.scene().clock().time - start;
    const bool green = !zone.c->enabled();
    if (green && racerNear) ++greenWithRacerNear;
    // Each listed time is checked at the first frame that reaches it, then struck off.
    for (double& at : greens) {
      if (at < 0 || after < at) continue;
      EXPECT_TRUE(green) << c.what << ": green at " << at;
      at = -1;
    }
    for (double& at : reds) {
      if (at < 0 || after < at) continue;
      EXPECT_FALSE(green) << c.what << ": red at " << at;
      at = -1;
    }
  }
  EXPECT_EQ(greenWithRacerNear, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, CrossingLights,
                         ::testing::Values(
                             // Street 0-10, all red to 13, race to 25, all red to 28, street again.
                             Timeline{"no racer: the lights keep their times", 1e9, 1e9, {1, 9.9, 28.1}, {10.1, 27.9}},
                             // The green ends at 4; the race's turn from 7 lasts while the racer is near, then all red.
                             Timeline{"a racer during the street green", 4, 30, {1, 3.9, 33.1}, {4.1, 20, 32.9}},
                             // The street is due green at 28 but the racer is there: no green, not for a frame.
                             Timeline{"a racer as the street is due", 27.9, 35, {38.1}, {28.1, 37.9}},
                             Timeline{"a racer in the race's turn", 15, 20, {28.1}, {24, 27.9}}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

}  // namespace
