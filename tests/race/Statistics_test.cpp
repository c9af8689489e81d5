// Racer progress on a small route: laps at the finish line, the checkpoint clock, speed
// traps, wrong-way driving, and overturned or fallen cars put back on the route.
#include <gtest/gtest.h>

#include "engine/data/Reflection.h"
#include "race/RaceFixture.h"

VAROKETT_COMPONENT(racetest::RouteDriver);

namespace {

using namespace racetest;

TEST(Statistics, CountsLapsOnlyAfterEveryWaypoint) {
  struct Case {
    const char* name;
    bool shortcut;  // jump from mid-lap to just before the line on the first lap
    int lapsAfter;
  };
  const Case cases[] = {{"full laps", false, 3}, {"shortcut lap", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race r(RaceType::Circuit, 3);
    Entity& car = r.AddCar("Player", true);
    game::Statistics& s = Race::Stats(car);
    RouteDriver& d = Race::Driver(car);
    d.speed = 25.0f;
    r.Start();
    // The start-line crossing is no lap.
    r.Run(1.0);
    EXPECT_EQ(s.lapsCompleted, 0);
    EXPECT_EQ(s.lap, 1);
    if (c.shortcut) {
      r.RunUntil([&] { return d.distance > r.Lap() * 1.5f; }, 20.0);
      d.distance = r.Lap() * 2.0f - 5.0f;
      d.Place();
      r.Run(1.0);
      EXPECT_EQ(s.lapsCompleted, 0) << "crossing the line after a shortcut counts no lap";
    }
    if (!c.shortcut) {
      r.RunUntil([&] { return s.finishedRace; }, 40.0);
      EXPECT_TRUE(s.finishedRace);
      EXPECT_EQ(s.lap, 3);
      const auto laps = r.Events("lap");
      ASSERT_EQ(laps.size(), 3u);
      for (size_t i = 0; i < laps.size(); ++i) {
        EXPECT_EQ(laps[i].j["lap"], static_cast<int>(i) + 1);
        EXPECT_EQ(laps[i].j["racer"], "Player");
        // Laps after the first run line to line.
        if (i > 0) {
          EXPECT_NEAR(laps[i].j["time"].get<double>(), r.Lap() / 25.0, 0.25);
        }
      }
      EXPECT_EQ(r.Events("finish").size(), 1u);
      // A finished car is handed to the computer driver.
      if (engine::ComponentRegistry::Find("OpponentControl") != nullptr) {
        EXPECT_TRUE(d.HandedTo("OpponentControl"));
      } else {
        EXPECT_TRUE(r.w.log().Contains(core::LogLevel::Warning, "No OpponentControl component type to add to Player"));
      }
      ASSERT_EQ(r.Events("player_end").size(), 1u) << "finishing lap 3 ends the race once";
      EXPECT_EQ(r.Events("player_end")[0].j["place"], 1);
      EXPECT_TRUE(r.messages.count("新一圈"));
      EXPECT_TRUE(r.messages.count("最后一圈!"));
      EXPECT_EQ(r.ui->txtTimerLast.str().rfind("上一圈: ", 0), 0u);
      // Further crossings neither count nor end the race again.
      r.Run(12.0);
      EXPECT_EQ(s.lap, 3);
      EXPECT_EQ(r.Events("player_end").size(), 1u);
    } else {
      r.Run(15.0);
      EXPECT_EQ(s.lapsCompleted, c.lapsAfter) << "the shortcut lap is lost, the lap after it counts";
    }
  }
}

TEST(Statistics, CheckpointClockRefillsOnceAndRunsOut) {
  struct Case {
    const char* name;
    float stopAt;       // where the car parks, as a fraction of the lap past the line
    bool backAndForth;  // reverse through the checkpoint and pass it again
    double knockoutAt;  // seconds after the start
    int checkpoints;
  };
  const Case cases[] = {
      {"parked on the grid", -1.0f, false, 10.0, 0},
      {"one checkpoint", 0.6f, false, 20.0, 1},
      {"checkpoint entered twice", 0.6f, true, 20.0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race r(RaceType::Checkpoints, 3);
    EXPECT_EQ(r.race->totalLaps, 1) << "a checkpoints race runs one lap";
    Entity& car = r.AddCar("Player", true);
    game::Statistics& s = Race::Stats(car);
    RouteDriver& d = Race::Driver(car);
    EXPECT_FLOAT_EQ(s.lapTimeCounter, r.race->initialCheckpointTime);
    ASSERT_EQ(s.checkpoints.size(), 1u) << "only the time checkpoints count in this race";
    if (c.stopAt > 0.0f) {
      d.speed = 30.0f;
      d.stopAt = r.Lap() * (1.0f + c.stopAt);
    }
    r.Start();
    const double start = r.Now();
    if (c.backAndForth) {
      r.RunUntil([&] { return d.speed == 0.0f; }, 10.0);
      d.speed = -15.0f;  // back through the checkpoint...
      r.Run(1.5);
      d.speed = 15.0f;  // ...and through it again
      r.Run(1.5);
    }
    ASSERT_TRUE(r.RunUntil([&] { return s.knockedOut; }, 30.0));
    EXPECT_NEAR(r.Now() - start, c.knockoutAt, 0.05);
    EXPECT_EQ(s.checkpoint, c.checkpoints);
    EXPECT_EQ(r.Events("checkpoint").size(), static_cast<size_t>(c.checkpoints));
    if (c.checkpoints > 0) {
      EXPECT_TRUE(r.messages.count("+ 00:10:00"));
    }
    const auto ko = r.Events("knockout");
    ASSERT_EQ(ko.size(), 1u);
    EXPECT_EQ(ko[0].j["racer"], "Player");
    ASSERT_EQ(r.Events("player_end").size(), 1u);
    EXPECT_EQ(r.Events("player_end")[0].j["place"], 4) << "the first of four knocked out";
    // A knocked-out racer's counters freeze.
    const float total = s.totalTimeCounter;
    r.Run(1.0);
    EXPECT_FLOAT_EQ(s.totalTimeCounter, total);
  }
}

TEST(Statistics, SpeedTrapsSumSpeedsUntilTheFinish) {
  Race r(RaceType::SpeedTrap, 1);
  // The player is faster but starts behind: the standings go by trap speeds only.
  Entity& fast = r.AddCar("Fast", true, 10.0f, -3.0f);
  Entity& slow = r.AddCar("Slow", false, -40.0f, 3.0f);
  Race::Driver(fast).speed = 25.0f;  // 90 km/h
  Race::Driver(slow).speed = 22.0f;  // 79.2 km/h
  r.Start();
  game::Statistics& f = Race::Stats(fast);
  game::Statistics& s = Race::Stats(slow);
  ASSERT_TRUE(r.RunUntil([&] { return f.speedRecord > 100.0f; }, 30.0));
  r.Run(0.6);
  EXPECT_FLOAT_EQ(f.speedRecord, 180.0f);
  EXPECT_NEAR(s.speedRecord, 158.4f, 1e-3f);
  EXPECT_GT(Race::Tracker(slow).progressDistance, Race::Tracker(fast).progressDistance + 20.0f);
  EXPECT_EQ(f.rank, 1);
  EXPECT_EQ(s.rank, 2);
  EXPECT_TRUE(r.messages.count("+ 90 码"));
  EXPECT_EQ(r.Events("checkpoint").size(), 4u);
  ASSERT_TRUE(r.RunUntil([&] { return s.finishedRace && f.finishedRace; }, 30.0));

  // After the last lap the car keeps driving; the traps no longer add and the results
  // come once, 20 seconds after the line.
  double crossed = -1.0;
  for (const auto& lap : r.Events("lap")) {
    if (lap.j["racer"] == "Fast") crossed = lap.t;
  }
  ASSERT_GE(crossed, 0.0);
  EXPECT_TRUE(r.Events("player_end").empty());
  r.Run(25.0);
  EXPECT_FLOAT_EQ(f.speedRecord, 180.0f);
  const auto end = r.Events("player_end");
  ASSERT_EQ(end.size(), 1u);
  EXPECT_EQ(end[0].j["place"], 1);
  EXPECT_NEAR(end[0].t - crossed, 20.0, 0.05);
}

TEST(Statistics, WrongWayIsDetectedAndRespawned) {
  struct Case {
    const char* name;
    float speed;  // m/s backwards along the route
    bool forceRespawn;
    bool warned;
    bool respawned;
  };
  const Case cases[] = {
      {"reversing fast, respawn forced", 10.0f, true, true, true},
      {"reversing fast, warning only", 10.0f, false, true, false},
      {"creeping backwards (3.6 km/h)", 1.0f, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race r(RaceType::Circuit, 3, 4, c.forceRespawn);
    Entity& car = r.AddCar("Player", true, r.Lap() * 0.5f);
    game::Statistics& s = Race::Stats(car);
    RouteDriver& d = Race::Driver(car);
    d.faceBackwards = true;
    d.speed = -c.speed;
    r.Start();
    r.Run(0.9);
    EXPECT_FALSE(s.goingWrongway) << "under a second is no warning";
    bool warned = false;
    r.RunUntil(
        [&] {
          warned = warned || s.goingWrongway;
          return d.respawned;
        },
        8.0);
    EXPECT_EQ(warned, c.warned);
    EXPECT_EQ(d.respawned, c.respawned);
    if (c.respawned) {
      const engine::Transform& node = s.lastPassedNode->transform();
      const Vec3 want = node.position() + Vec3(0.0f, 2.0f, 0.0f);
      EXPECT_LT(glm::length(car.transform().position() - want), 0.01f);
      EXPECT_LT(core::AngleBetween(car.transform().rotation(), node.rotation()), 0.5f);
    }
  }
}

TEST(Statistics, OverturnedCarIsPutBackAfterFiveSeconds) {
  struct Case {
    float roll;
    bool respawned;
  };
  const Case cases[] = {{180.0f, true}, {90.0f, true}, {60.0f, false}, {300.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.roll);
    Race r(RaceType::Circuit);
    Entity& car = r.AddCar("Player", true, r.Lap() * 0.5f);
    Entity& body = car.transform().Find("Body")->entity();
    body.SetLayer(8);
    RouteDriver& d = Race::Driver(car);
    d.roll = c.roll;
    d.Place();
    r.Start();
    const double start = r.Now();
    r.RunUntil([&] { return d.respawned; }, 7.0);
    EXPECT_EQ(d.respawned, c.respawned);
    if (!c.respawned) continue;
    EXPECT_NEAR(r.Now() - start, 5.0, 0.1);
    game::Statistics& s = Race::Stats(car);
    const engine::Transform& node = s.lastPassedNode->transform();
    EXPECT_LT(glm::length(car.transform().position() - (node.position() + Vec3(0.0f, 2.0f, 0.0f))), 0.01f);
    EXPECT_LT(core::AngleBetween(car.transform().rotation(), node.rotation()), 0.5f);
    // It passes through other cars for 3 seconds, then its parts get their own layers back.
    EXPECT_EQ(body.layer(), r.w.scene().layers().NameToLayer("IgnoreCollision"));
    r.Run(2.9);
    EXPECT_EQ(body.layer(), r.w.scene().layers().NameToLayer("IgnoreCollision"));
    r.Run(0.2);
    EXPECT_EQ(body.layer(), 8);
  }
}

}  // namespace

namespace {

TEST(Statistics, CarsOutsideARaceStayInert) {
  engine::TestWorld w;
  Entity& car = w.Create("Garage car");
  auto& stats = car.AddComponent<game::Statistics>();
  w.Advance(3);
  EXPECT_FALSE(stats.enabled()) << "no race controller: the component switches itself off";
  EXPECT_EQ(stats.lap, 1);
  EXPECT_TRUE(stats.totalRaceTime.empty());
}

}  // namespace

namespace {

using namespace racetest;

// The rules on the shipped tracks: their routes, finish lines, checkpoints and speed traps.
TEST(Statistics, ShippedTracksCountLapsCheckpointsAndTraps) {
  struct Case {
    const char* track;
    RaceType type;
    int laps;
  };
  const Case cases[] = {
      {"Tracks/Oval", RaceType::Circuit, 2},
      {"Tracks/Twisty", RaceType::Checkpoints, 1},
      {"Tracks/Hills", RaceType::SpeedTrap, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    Race r(c.type, c.laps, 4, false, c.track);
    ASSERT_NE(r.circuit, nullptr);
    Entity& car = r.AddCar("Player", true, 20.0f);
    RouteDriver& d = Race::Driver(car);
    d.height = 1.0f;
    d.Place();
    d.speed = 60.0f;  // 216 km/h
    r.Start();
    game::Statistics& s = Race::Stats(car);
    ASSERT_TRUE(r.RunUntil([&] { return s.finishedRace; }, (c.laps * r.Lap() + 100.0) / 60.0)) << s.lapsCompleted;
    EXPECT_EQ(s.lapsCompleted, r.race->totalLaps);
    EXPECT_FALSE(s.knockedOut);
    if (c.type == RaceType::Checkpoints) {
      EXPECT_EQ(s.checkpoint, static_cast<int>(s.checkpoints.size()));
      EXPECT_GT(s.checkpoint, 0);
    }
    if (c.type == RaceType::SpeedTrap) {
      EXPECT_NEAR(s.speedRecord, 216.0f * static_cast<float>(s.checkpoints.size()), 0.01f);
      EXPECT_GT(s.checkpoints.size(), 0u);
    }
  }
}

}  // namespace

namespace {

// A car far below the whole route went over the edge of the world and is put back at once;
// one in a dip a few metres below the road is left alone.
TEST(Statistics, CarBelowTheWorldIsPutBackOnTheRoute) {
  struct Case {
    float height;
    bool respawned;
  };
  const Case cases[] = {{-40.0f, true}, {-6.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Race r(RaceType::Circuit);
    Entity& car = r.AddCar("Player", true, r.Lap() * 0.5f);
    RouteDriver& d = Race::Driver(car);
    r.Start();
    r.Run(0.5);
    d.height = c.height;
    d.speed = 0.0f;
    d.Place();
    r.RunUntil([&] { return d.respawned; }, 1.0);
    EXPECT_EQ(d.respawned, c.respawned);
    if (!c.respawned) continue;
    const engine::Transform& node = Race::Stats(car).lastPassedNode->transform();
    EXPECT_LT(glm::length(car.transform().position() - (node.position() + Vec3(0.0f, 2.0f, 0.0f))), 0.01f);
  }
}

}  // namespace
