// The computer race driver on a generated track, on the physics, in the test car.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "AiRaceFixture.h"
#include "core/Noise.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "data/Cars.h"
#include "data/UtilityData.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "mode/Autopilot.h"
#include "race/TrackLoader.h"
#include "support/TempStore.h"

namespace aitest {
namespace {

using game::OpponentControl;

// A 433 m lap: 60 m straights and 50 m bends.
game::TrackDescription TestTrack() { return Stadium(50.0f, 60.0f); }

// A static box obstacle on the default layer (which the driver's rays see).
engine::Entity& Block(AiRace& r, Vec3 at, Vec3 size, float yaw = 0.0f) {
  engine::Entity& e = r.w.Create("Block");
  e.transform().SetPosition(at);
  e.transform().SetRotation(core::Euler({0.0f, yaw, 0.0f}));
  auto& box = e.AddComponent<engine::BoxCollider>();
  box.size = size;
  box.Refresh();
  return e;
}

TEST(OpponentDriver, AutopilotAndOpponentLapOnTheRoadAndDriveOnAfterTheFinish) {
  AiRace r(TestTrack());
  auto& player = r.AddCar("Player", 0, true, 0.0f, false);
  auto& rival = r.AddCar("Rival", 1);
  game::EnableAutopilot(r.w.scene());
  r.w.Advance(1);
  ASSERT_NE(player.GetComponent<OpponentControl>(), nullptr) << "the autopilot takes the player's car";
  EXPECT_TRUE(player.GetComponent<OpponentControl>()->enabled());
  EXPECT_TRUE(player.entity().CompareTag("Player"));
  EXPECT_EQ(&game::EnableAutopilot(r.w.scene()), r.w.scene().FindFirstOfType<game::Autopilot>()) << "one watcher";

  r.Start();
  const double start = r.Now();
  float worst = 0.0f;
  auto& ps = AiRace::Stats(player.entity());
  auto& rs = AiRace::Stats(rival.entity());
  const bool finished = r.RunUntil(
      [&] {
        worst = std::max({worst, r.OffRoute(player.transform().position()), r.OffRoute(rival.transform().position())});
        return ps.finishedRace && rs.finishedRace;
      },
      45.0);
  ASSERT_TRUE(finished) << "player laps " << ps.lapsCompleted << ", rival laps " << rs.lapsCompleted;
  const double lapTime = r.Now() - start;
  // 433 m plus the run from the grid: over 110 km/h on average would be impossible here,
  // under 45 km/h means the driver dawdles or crashed.
  EXPECT_GT(lapTime, 14.0);
  EXPECT_LT(lapTime, 36.0);
  EXPECT_LT(worst, r.desc.width * 0.5f + r.desc.runoffWidth) << "left the road";
  EXPECT_LT(worst, r.desc.width * 0.5f + r.desc.kerbWidth) << "stayed on the asphalt and kerbs";
  EXPECT_TRUE(player.entity().CompareTag("Player"));

  // Finished cars keep driving round under the computer driver.
  float gas = 0.0f;  // the driver eases off now and then to keep its pace, but drives
  r.RunUntil(
      [&] {
        gas = std::max(gas, player.gasInput);
        return false;
      },
      3.0);
  EXPECT_GT(player.speed, 40.0f);
  EXPECT_GT(rival.speed, 40.0f);
  EXPECT_GT(gas, 0.0f);
}

TEST(Autopilot, WaitsForARaceAndFollowsThePlayerAcrossSceneLoads) {
  engine::TestWorld w;
  game::Autopilot& watcher = game::EnableAutopilot(w.scene());
  engine::Entity& menuCar = w.Create("GarageCar");
  menuCar.SetTag("Player");
  w.Advance(2);
  EXPECT_EQ(menuCar.GetComponent<OpponentControl>(), nullptr) << "no race, no race driver";

  w.scene().BeginLoad("TracksRacing");
  w.Advance(1);
  ASSERT_EQ(w.scene().FindFirstOfType<game::Autopilot>(), &watcher) << "the watcher survives loads";
  w.Add<game::RaceManager>("RaceManager");
  w.Advance(2);
  engine::Entity& car = w.Create("Car");  // spawned later, as the race controller does
  car.SetTag("Player");
  car.AddComponent<game::Statistics>();
  w.Advance(2);
  ASSERT_NE(car.GetComponent<OpponentControl>(), nullptr);
  EXPECT_TRUE(car.GetComponent<OpponentControl>()->isActiveAndEnabled());
  EXPECT_TRUE(car.CompareTag("Player"));
}

// A race of the shipped catalogue's cars through the race controller's own grid and
// countdown, with the autopilot on the player's car.
struct ShippedRace {
  struct Prepared {
    explicit Prepared(std::uint64_t seed) {
      game::UtilityData::Reset();
      game::Cars::InitializeFromDefault();
      game::GameSettings::InitializeFromDefault();
      core::Random::Seed(seed);
    }
  };

  ShippedRace(const game::TrackDescription& track, game::RaceManager::RaceType type, int racers, std::uint64_t seed = 3)
      : prepared(seed) {
    engine::Scene& s = world.scene();
    engine::ProjectSettings::Apply(s);
    game::EnsureCarServices(s);
    game::EnableAutopilot(s);
    s.BeginConstruction();
    auto& loader = world.Add<game::TrackLoader>("Tracks");
    loader.tracks.push_back(game::BuildTrack(s, track, 0));
    engine::Entity& raceObject = world.Create("Race");
    raceObject.AddComponent<game::RankManager>();
    race = &raceObject.AddComponent<game::RaceManager>();
    race->_raceType = type;
    race->totalRacers = racers;
    race->totalLaps = 1;
    race->countdownDelay = 0.1f;
    race->countdownFrom = 1;  // a short countdown keeps the test quick
    s.EndConstruction();
  }
  ~ShippedRace() { game::UtilityData::Reset(); }

  testsupport::TempStore store;
  Prepared prepared;
  std::ostringstream out;
  core::RunReport report{out};
  engine::TestWorld world;
  game::RaceManager* race = nullptr;
};

// The player's car is spawned after the watcher is in place, the race releases it (the
// countdown, or the time trial's lead-in lap to the line), and the computer drives it on
// from there.
struct AutopilotCase {
  game::RaceManager::RaceType type;
  const char* name;
};

void PrintTo(const AutopilotCase& c, std::ostream* os) { *os << c.name; }

class AutopilotRace : public ::testing::TestWithParam<AutopilotCase> {};

TEST_P(AutopilotRace, DrivesTheShippedPlayerCarThroughTheRace) {
  const AutopilotCase c = GetParam();
  ShippedRace r(TestTrack(), c.type, 1);
  game::RaceManager& race = *r.race;
  // A time trial has no last lap: its first timed lap is the goal.
  const bool trial = c.type == game::RaceManager::RaceType::TimeTrial;
  auto done = [&] {
    if (!trial) return race.raceCompleted;
    const game::Statistics* stats = race.playerStats.get();
    return stats != nullptr && stats->lapsCompleted >= 1;
  };
  const int frames = 60 * 50;
  for (int i = 0; i < frames && !done(); ++i) r.world.Advance(1);
  ASSERT_TRUE(race.playerCarTransform);
  engine::Entity& car = *race.playerCarTransform;
  EXPECT_TRUE(car.CompareTag("Player"));
  ASSERT_NE(car.GetComponent<OpponentControl>(), nullptr);
  EXPECT_TRUE(car.GetComponent<OpponentControl>()->isActiveAndEnabled()) << "the computer keeps the wheel";
  if (trial) {
    ASSERT_NE(race.playerStats.get(), nullptr);
    EXPECT_EQ(race.playerStats->lapsCompleted, 1) << "the autopilot never completed a timed lap";
    EXPECT_NE(r.out.str().find("\"lap\""), std::string::npos);
  } else {
    EXPECT_TRUE(race.raceCompleted) << "the autopilot never finished the lap";
    EXPECT_NE(r.out.str().find("\"player_end\""), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(RaceTypes, AutopilotRace,
                         ::testing::Values(AutopilotCase{game::RaceManager::RaceType::Circuit, "Circuit"},
                                           AutopilotCase{game::RaceManager::RaceType::TimeTrial, "TimeTrial"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The starting clock of a checkpoints race in the shipped racing scene.
float ShippedStartingClock() {
  auto scene = engine::Resources::Load<engine::TextAsset>("Scenes/TracksRacing");
  if (scene == nullptr) return 0.0f;
  float clock = game::RaceManager().initialCheckpointTime;
  const nlohmann::json j = nlohmann::json::parse(scene->text, nullptr, false);
  for (const auto& object : j.value("objects", nlohmann::json::array())) {
    for (const auto& c : object.value("components", nlohmann::json::array())) {
      if (c.value("type", "") == "RaceManager") clock = c.value("initialCheckpointTime", clock);
    }
  }
  return clock;
}

// A full grid of eight on each shipped track reaches the first time checkpoints with
// seconds left on the shipped scene's clock, the back of the grid included.
TEST(CheckpointsRace, EveryGridSlotReachesTheCheckpointsInTime) {
  const float startingClock = ShippedStartingClock();
  ASSERT_GT(startingClock, 0.0f);
  for (const char* path : {"Tracks/Oval", "Tracks/Twisty", "Tracks/Hills"}) {
    SCOPED_TRACE(path);
    auto track = engine::Resources::Load<game::TrackDescription>(path);
    ASSERT_NE(track, nullptr);
    ShippedRace r(*track, game::RaceManager::RaceType::Checkpoints, 8);
    game::RaceManager& race = *r.race;
    race.initialCheckpointTime = startingClock;
    for (int i = 0; i < 30 * 50 && !race.raceStarted; ++i) r.world.Advance(1);
    ASSERT_TRUE(race.raceStarted);
    std::vector<game::Statistics*> field = r.world.scene().FindAllOfType<game::Statistics>();
    ASSERT_EQ(field.size(), 8u);
    constexpr int kCheckpoints = 2;  // the start's clock and the first refill
    float leastLeft = 1e9f;
    auto allThrough = [&] {
      for (const game::Statistics* s : field) {
        if (!s->knockedOut && s->checkpoint < kCheckpoints) return false;
      }
      return true;
    };
    for (int i = 0; i < 40 * 50 && !allThrough(); ++i) {
      r.world.Advance(1);
      for (const game::Statistics* s : field) {
        if (s->checkpoint < kCheckpoints) leastLeft = std::min(leastLeft, s->lapTimeCounter);
      }
    }
    for (const game::Statistics* s : field) {
      EXPECT_FALSE(s->knockedOut) << s->entity().name() << " ran out of time";
      EXPECT_GE(s->checkpoint, kCheckpoints) << s->entity().name();
    }
    EXPECT_GE(leastLeft, 2.0f) << "seconds in hand at the tightest checkpoint";
  }
}

// A full field of the shipped cars races a lap of each shipped track: the computer drivers
// keep to the road (kerbs included) nearly all the time and none has to be put back.
TEST(OpponentDriver, ShippedFieldKeepsToTheRoadOfEveryTrack) {
  for (const char* path : {"Tracks/Oval", "Tracks/Twisty", "Tracks/Hills"}) {
    SCOPED_TRACE(path);
    auto track = engine::Resources::Load<game::TrackDescription>(path);
    ASSERT_NE(track, nullptr);
    const game::TrackLayout layout = game::LayOutTrack(*track);
    ShippedRace r(*track, game::RaceManager::RaceType::Circuit, 8, 1);
    game::RaceManager& race = *r.race;
    for (int i = 0; i < 30 * 50 && !race.raceStarted; ++i) r.world.Advance(1);
    ASSERT_TRUE(race.raceStarted);
    const std::vector<game::Statistics*> field = r.world.scene().FindAllOfType<game::Statistics>();
    std::vector<core::Vec3> last;
    for (const game::Statistics* s : field) last.push_back(s->transform().position());
    auto offRoad = [&](core::Vec3 p) {
      for (const game::TrackSample& s : layout.samples) {
        const core::Vec3 d = p - s.center;
        if (d.x * d.x + d.z * d.z <= (s.halfWidth + track->kerbWidth) * (s.halfWidth + track->kerbWidth)) return false;
      }
      return true;
    };
    int samples = 0, off = 0, putBack = 0;
    auto allFinished = [&] {
      return std::all_of(field.begin(), field.end(), [](const game::Statistics* s) { return s->lapsCompleted >= 1; });
    };
    for (int frame = 0; frame < 150 * 50 && !allFinished(); ++frame) {
      r.world.Advance(1);
      for (size_t i = 0; i < field.size(); ++i) {
        if (field[i]->lapsCompleted >= 1) continue;
        const core::Vec3 p = field[i]->transform().position();
        const core::Vec3 jump = p - last[i];
        if (jump.x * jump.x + jump.z * jump.z > 9.0f) ++putBack;  // a respawn moves the car at once
        last[i] = p;
        if (frame % 5 != 0) continue;
        ++samples;
        if (offRoad(p)) ++off;
      }
    }
    EXPECT_TRUE(allFinished()) << "every car completes the lap";
    ASSERT_GT(samples, 0);
    EXPECT_LT(100.0 * off / samples, 5.0) << "per cent of the driving off the road";
    EXPECT_EQ(putBack, 0) << "cars put back on the route";
  }
}

// One frame with the car standing on the straight and things placed around it.
class Sensors : public ::testing::Test {
 protected:
  Sensors() : r(TestTrack()) {
    car = &r.AddCar("Car", -1, false, 30.0f);  // on the finishing straight, on the centre line
    r.w.Advance(40);                           // settled on its wheels
    r.Start();
    driver = &AiRace::Driver(car->entity());
    driver->maxWanderDistance = 0.0f;
  }
  // A post whose near face is `distance` m from the ray origin along the ray at `angle`.
  engine::Entity& Post(float angle, float distance) {
    const engine::Transform& t = car->transform();
    const Vec3 origin = t.position() + core::kVecUp * driver->rayHeight;
    const Vec3 dir = core::FromAxisAngle(t.up(), angle) * t.forward();
    const float yaw = t.eulerAngles().y + angle;
    return Block(r, origin + dir * (distance + 0.15f), {0.3f, 2.0f, 0.3f}, yaw);
  }
  void Frame() {
    r.w.Advance(1);
    driver->Sensors();  // against the world as the last physics step left it
  }

  AiRace r;
  game::Mox_CarControllerV3* car = nullptr;
  OpponentControl* driver = nullptr;
};

TEST_F(Sensors, NothingAroundNoBrakeNoCorrection) {
  Frame();
  EXPECT_FALSE(driver->shouldBrake) << "the car's own body and the road do not count";
  EXPECT_FLOAT_EQ(driver->avoidanceSteer, 0.0f);
}

TEST_F(Sensors, SideRaysSteerAwayByHowFarTheHitIs) {
  struct Row {
    float angle, distance, steer;
  } rows[] = {
      {30.0f, 4.0f, -0.05f},  // right wide ray half way: Lerp(0, -0.1, 0.5), steer left
      {-30.0f, 4.0f, 0.05f},  // left wide ray: steer right
      {15.0f, 9.0f, -0.05f},  // a 10 m ray measured against 8 m: full half correction
      {7.0f, 4.0f, -0.025f},  // Lerp(0, -0.05, 0.5)
      {-90.0f, 2.0f, 0.05f},  // side ray: Lerp(0, 0.1, 0.5)
      {30.0f, 9.0f, 0.0f},    // beyond the wide ray's 8 m
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "angle " << row.angle << " distance " << row.distance);
    engine::Entity& post = Post(row.angle, row.distance);
    Frame();
    EXPECT_NEAR(driver->avoidanceSteer, row.steer, 0.003f);
    EXPECT_FALSE(driver->shouldBrake);
    r.w.scene().DestroyNow(post);
  }
}

TEST_F(Sensors, WallAheadBrakesWhateverTheThrottle) {
  Post(0.0f, 6.0f);
  Frame();
  EXPECT_TRUE(driver->shouldBrake);
  driver->FeedInput(1.0f, 1.0f, 0.2f);
  EXPECT_EQ(car->gasInput, 0.0f);
  EXPECT_EQ(car->brakeInput, 1.0f);
  EXPECT_NEAR(car->steerInput, 0.2f + driver->avoidanceSteer, 1e-6f);
  EXPECT_EQ(car->handbrakeInput, 0.0f);
}

TEST_F(Sensors, TriggerVolumesAreNoObstacles) {
  engine::Entity& gate = Post(0.0f, 3.0f);
  gate.GetComponent<engine::BoxCollider>()->SetTrigger(true);
  Frame();
  EXPECT_FALSE(driver->shouldBrake);
}

TEST_F(Sensors, InputsFromThrottleAndSteering) {
  Frame();
  driver->shouldBrake = false;
  driver->avoidanceSteer = 0.1f;
  struct Row {
    float motor, steer;
    int direction;
    float gas, brake, steerOut;
  } rows[] = {
      {0.7f, 0.3f, 1, 0.7f, 0.0f, 0.4f},
      {-0.6f, 0.3f, 1, 0.0f, 0.6f, 0.4f},
      {1.8f, 1.2f, 1, 1.0f, 0.0f, 1.0f},     // clamped
      {-1.5f, 0.3f, -1, 0.0f, 1.0f, -0.4f},  // reversing: the steering flips
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "motor " << row.motor << " direction " << row.direction);
    car->direction = row.direction;
    driver->FeedInput(row.motor, row.motor, row.steer);
    EXPECT_FLOAT_EQ(car->gasInput, row.gas);
    EXPECT_FLOAT_EQ(car->brakeInput, row.brake);
    EXPECT_FLOAT_EQ(car->steerInput, row.steerOut);
  }
}

TEST_F(Sensors, WantedSpeedAndSteeringFromTheTarget) {
  Frame();
  game::Statistics& stats = AiRace::Stats(car->entity());
  engine::Transform& aim = stats.target->transform();
  const engine::Transform& t = car->transform();
  // The target 30 m away, 25 degrees to the left, facing 20 degrees off the car's heading.
  aim.SetPosition(t.position() + core::FromAxisAngle(t.up(), -25.0f) * t.forward() * 30.0f);
  aim.SetRotation(t.rotation() * core::Euler({0.0f, 20.0f, 0.0f}));
  driver->speedFactor = 0.9f;
  driver->rbF = 1.0f;
  driver->cautionSpeed = 0.65f;  // 20 of 35 degrees of caution: 1 - 0.35 x 20/35 = 0.8 of top speed
  driver->NavigateCar();
  EXPECT_NEAR(driver->aproachingAngle, 20.0f, 0.5f);
  EXPECT_NEAR(driver->requiredSpeed, car->maxspeed * 0.8f * 0.95f * 0.9f, 0.5f);
  EXPECT_NEAR(driver->targetAngle, -25.0f, 0.5f);
  EXPECT_NEAR(driver->newSteer, -0.5f, 0.01f);
}

TEST_F(Sensors, RubberBandSlowsTheLeadersAndHurriesTheRest) {
  auto& player = r.AddCar("Player", 1, true, 0.0f, false);
  game::ProgressTracker& own = *car->GetComponent<game::ProgressTracker>();
  game::ProgressTracker& theirs = *player.GetComponent<game::ProgressTracker>();
  const core::Curve& curve = game::GameSettings::I()->rbCurve;
  struct Row {
    float own, player, d;
  } rows[] = {{40.0f, 20.0f, 0.6f}, {30.0f, 30.0f, 0.5f}, {10.0f, 60.0f, 0.25f}};
  for (const Row& row : rows) {
    own.raceCompletion = row.own;
    theirs.raceCompletion = row.player;
    driver->Rb();
    EXPECT_NEAR(driver->d, row.d, 1e-5f);
    EXPECT_FLOAT_EQ(driver->rbF, curve.Evaluate(row.d));
  }
  own.raceCompletion = 80.0f;
  theirs.raceCompletion = 20.0f;
  driver->Rb();
  EXPECT_LT(driver->rbF, 1.0f) << "far ahead: slower";
  own.raceCompletion = 5.0f;
  driver->Rb();
  EXPECT_GT(driver->rbF, 1.0f) << "behind: faster";
}

TEST_F(Sensors, StuckTimerCountsOnlySlowTimeAndRespawnsAtTenSeconds) {
  Frame();
  driver->SetEnabled(false);  // the test calls the check itself, one frame length at a time
  engine::Rigidbody& body = *car->GetComponent<engine::Rigidbody>();
  const float dt = r.w.scene().clock().deltaTime;
  const float mph = 1.0f / 2.237f;  // m/s
  auto slow = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) {
      body.SetVelocity(car->transform().forward() * (4.0f * mph));
      driver->CheckIfStuck();
    }
  };
  slow(9.9f);
  EXPECT_NEAR(driver->stuckTimer, 9.9f, 0.05f);
  body.SetVelocity(car->transform().forward() * (6.0f * mph));
  driver->CheckIfStuck();
  EXPECT_EQ(driver->stuckTimer, 0.0f) << "moving again: the count starts over";
  r.w.Advance(1);
  const Vec3 before = car->transform().position();
  slow(10.0f);
  EXPECT_LT(driver->stuckTimer, 0.05f) << "reset by the respawn";
  r.w.Advance(1);
  const Vec3 node = AiRace::Stats(car->entity()).lastPassedNode->transform().position();
  EXPECT_GT(glm::length(car->transform().position() - before), 1.0f);
  EXPECT_NEAR(car->transform().position().x, node.x, 0.5f);
  EXPECT_NEAR(car->transform().position().z, node.z, 0.5f);
  // Before the start nothing counts.
  r.race->raceStarted = false;
  slow(1.0f);
  EXPECT_EQ(driver->stuckTimer, 0.0f);
}

// A car thrown over a barrier shuffles back and forth, now and then faster than the stuck
// speed, and never reaches a new route node: it is put back after 20 s all the same.
TEST_F(Sensors, ShufflingWithoutReachingANewNodeRespawnsAfterTwentySeconds) {
  Frame();
  driver->SetEnabled(false);  // the test calls the check itself, one frame length at a time
  engine::Rigidbody& body = *car->GetComponent<engine::Rigidbody>();
  game::Statistics& stats = AiRace::Stats(car->entity());
  const float dt = r.w.scene().clock().deltaTime;
  const float mph = 1.0f / 2.237f;  // m/s
  auto shuffle = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / dt)); ++i) {
      const float sign = (i / 50) % 2 == 0 ? 1.0f : -1.0f;  // a second forwards, a second back
      body.SetVelocity(car->transform().forward() * (sign * 12.0f * mph));
      driver->CheckIfStuck();
    }
  };
  shuffle(19.0f);
  EXPECT_EQ(driver->stuckTimer, 0.0f) << "too fast for the stuck timer";
  EXPECT_NEAR(driver->noProgressTimer, 19.0f, 0.05f);
  ++stats.currentNodeNumber;  // a new node reached: the count starts over
  shuffle(1.0f);
  EXPECT_NEAR(driver->noProgressTimer, 1.0f - dt, 0.05f);
  r.w.Advance(1);
  const Vec3 before = car->transform().position();
  const float counted = driver->noProgressTimer;
  float shuffled = 0.0f;
  while (driver->noProgressTimer >= counted + shuffled - 0.05f && shuffled < 25.0f) {
    shuffle(dt);
    shuffled += dt;
  }
  EXPECT_NEAR(counted + shuffled, 20.0f, 0.05f) << "put back once 20 s passed without a new node";
  r.w.Advance(1);
  const Vec3 node = stats.lastPassedNode->transform().position();
  EXPECT_GT(glm::length(car->transform().position() - before), 1.0f);
  EXPECT_NEAR(car->transform().position().x, node.x, 0.5f);
  EXPECT_NEAR(car->transform().position().z, node.z, 0.5f);
}

TEST(OpponentDriver, BrakesForAWallAcrossTheRoadAndIsPutBackWhenStuck) {
  AiRace r(TestTrack());
  auto& cc = r.AddCar("Car", -1, false, 50.0f);  // 50 m before the line, on the straight
  r.w.Advance(40);
  // A wall across the whole road 35 m ahead, and one just behind the car's final place
  // so it cannot back out: pinned.
  const game::RoutePoint wallAt = r.circuit->GetRoutePoint(r.circuit->length() - 15.0f);
  const float yaw = glm::degrees(std::atan2(wallAt.direction.x, wallAt.direction.z));
  Block(r, wallAt.position, {40.0f, 3.0f, 1.0f}, yaw);
  r.Start();
  auto& driver = AiRace::Driver(cc.entity());
  float peak = 0.0f;
  bool sawBrake = false;
  ASSERT_TRUE(r.RunUntil(
      [&] {
        peak = std::max(peak, cc.speed);
        if (driver.shouldBrake && !sawBrake) {
          sawBrake = true;
          EXPECT_EQ(cc.gasInput, 0.0f);
          EXPECT_EQ(cc.brakeInput, 1.0f);
        }
        return sawBrake && cc.speed < 3.0f;
      },
      15.0));
  EXPECT_GT(peak, 40.0f) << "it got going";
  // Pin it: a second wall right behind the car.
  const engine::Transform& t = cc.transform();
  Block(r, t.position() - t.forward() * 3.0f, {40.0f, 3.0f, 1.0f}, t.eulerAngles().y);
  game::Statistics& stats = AiRace::Stats(cc.entity());
  const double since = r.Now();
  // A respawn is a jump: the car stands still, then is somewhere else.
  Vec3 last = t.position();
  ASSERT_TRUE(r.RunUntil(
      [&] {
        const bool jumped = glm::length(t.position() - last) > 1.0f;
        last = t.position();
        return jumped;
      },
      12.0))
      << "never respawned";
  EXPECT_GT(r.Now() - since, 9.5) << "only after 10 s stuck";
  ASSERT_TRUE(stats.lastPassedNode);
  const Vec3 node = stats.lastPassedNode->transform().position();
  EXPECT_LT(glm::length(Vec3(t.position().x - node.x, 0.0f, t.position().z - node.z)), 1.0f) << "on the route";
  EXPECT_NEAR(core::Angle(t.forward(), stats.lastPassedNode->transform().forward()), 0.0f, 5.0f);
  EXPECT_LT(driver.stuckTimer, 0.1f);
  // Through the pass-through time and after it the car is back on the road, not under it.
  float lowest = t.position().y;
  r.RunUntil(
      [&] {
        lowest = std::min(lowest, t.position().y);
        return false;
      },
      4.0);
  EXPECT_GT(lowest, node.y - 2.0f) << "fell through the track";
  EXPECT_LT(r.OffRoute(t.position()), r.Corridor());
}

TEST(OpponentDriver, IdleUntilTheCountdownEnds) {
  AiRace r(TestTrack());
  auto& cc = r.AddCar("Car", 0);
  r.race->startCountdown = true;
  cc.gasInput = 0.0f;
  r.w.Advance(20);
  EXPECT_EQ(cc.gasInput, 0.0f);
  EXPECT_FLOAT_EQ(AiRace::Driver(cc.entity()).stuckTimer, 0.0f);
}

}  // namespace
}  // namespace aitest
