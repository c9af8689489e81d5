// The standings: the comparison, places every half second, lap knockout, elimination by
// timer and the player's place when knocked out.
#include <gtest/gtest.h>

#include <algorithm>

#include "race/RaceFixture.h"

namespace {

using namespace racetest;

struct Side {
  bool finished;
  float time;        // total race time (s)
  float completion;  // percent
  float trapSpeed;   // summed trap speeds (km/h)
};

TEST(RankManager, ComparesFinishedTimesProgressAndTrapSpeeds) {
  struct Case {
    const char* name;
    RaceType type;
    Side x, y;
    int sign;  // of Compare(x, y): positive ranks x first
  };
  const Case cases[] = {
      {"shorter total time first", RaceType::Circuit, {true, 79.9f, 100, 0}, {true, 80.2f, 100, 0}, 1},
      {"longer total time second", RaceType::Circuit, {true, 80.2f, 100, 0}, {true, 79.9f, 100, 0}, -1},
      {"finished above unfinished at 99%", RaceType::Circuit, {true, 80.2f, 100, 0}, {false, 0, 99, 0}, 1},
      {"unfinished below finished", RaceType::Circuit, {false, 0, 99, 0}, {true, 99.0f, 100, 0}, -1},
      {"further along first", RaceType::Circuit, {false, 0, 51.5f, 0}, {false, 0, 51.49f, 0}, 1},
      {"equal progress ties", RaceType::Circuit, {false, 0, 20, 0}, {false, 0, 20, 0}, 0},
      {"higher trap sum first, whatever the progress",
       RaceType::SpeedTrap,
       {false, 0, 10, 410},
       {true, 50, 100, 395},
       1},
      {"lower trap sum second", RaceType::SpeedTrap, {false, 0, 90, 395}, {false, 0, 10, 410}, -1},
      {"equal trap sums tie", RaceType::SpeedTrap, {false, 0, 90, 300}, {false, 0, 10, 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race r(c.type, 3);
    Entity& a = r.AddCar("X", false, 10.0f, -3.0f);
    Entity& b = r.AddCar("Y", false, 10.0f, 3.0f);
    auto set = [](Entity& car, const Side& side) {
      Race::Stats(car).finishedRace = side.finished;
      Race::Stats(car).totalTimeCounter = side.time;
      Race::Stats(car).speedRecord = side.trapSpeed;
      Race::Tracker(car).raceCompletion = side.completion;
    };
    set(a, c.x);
    set(b, c.y);
    const game::Ranker x(&Race::Tracker(a), &Race::Stats(a));
    const game::Ranker y(&Race::Tracker(b), &Race::Stats(b));
    const int got = r.ranks->m_ranker.Compare(x, y);
    EXPECT_EQ((got > 0) - (got < 0), c.sign);
  }
}

TEST(RankManager, TiesKeepTheGridOrder) {
  struct Case {
    const char* name;
    bool finished;
  };
  for (const Case& c : {Case{"equal progress", false}, Case{"equal finishing times", true}}) {
    SCOPED_TRACE(c.name);
    Race r(RaceType::Circuit, 3);
    std::vector<Entity*> cars = {&r.AddCar("A", false, 10.0f, -4.0f), &r.AddCar("B", false, 10.0f, 0.0f),
                                 &r.AddCar("C", false, 10.0f, 4.0f)};
    r.ranks->RefreshRacerCount();
    for (Entity* car : cars) {
      Race::Stats(*car).finishedRace = c.finished;
      Race::Stats(*car).totalTimeCounter = 61.25f;
      Race::Tracker(*car).raceCompletion = 33.3f;
    }
    r.ranks->SortRanks();
    r.ranks->AssignRanks();
    for (size_t i = 0; i < cars.size(); ++i) EXPECT_EQ(Race::Stats(*cars[i]).rank, static_cast<int>(i) + 1);
  }
}

TEST(RankManager, PlacesFollowOvertakesEveryHalfSecond) {
  Race r(RaceType::Circuit, 3);
  Entity& fast = r.AddCar("Fast", true, 40.0f, 3.0f);
  Entity& slow = r.AddCar("Slow", false, 10.0f, -3.0f);
  Race::Driver(fast).speed = 25.0f;
  Race::Driver(slow).speed = 15.0f;
  r.Start();
  r.Run(0.2);
  EXPECT_EQ(Race::Stats(slow).rank, 1);
  EXPECT_EQ(Race::Stats(fast).rank, 2);

  // Watch the sort and the places until the fast car leads in both.
  double sortedAhead = -1.0, placedAhead = -1.0;
  std::vector<double> changes;
  int lastRank = Race::Stats(fast).rank;
  r.RunUntil(
      [&] {
        if (sortedAhead < 0 && r.ranks->racerRanks[0].stats.get() == &Race::Stats(fast)) sortedAhead = r.Now();
        if (Race::Stats(fast).rank != lastRank) {
          lastRank = Race::Stats(fast).rank;
          changes.push_back(r.Now());
        }
        if (placedAhead < 0 && Race::Stats(fast).rank == 1) placedAhead = r.Now();
        // Places are 1..N, each used once.
        std::vector<int> places = {Race::Stats(fast).rank, Race::Stats(slow).rank};
        std::sort(places.begin(), places.end());
        EXPECT_EQ(places, (std::vector<int>{1, 2}));
        return placedAhead >= 0;
      },
      20.0);
  ASSERT_GE(sortedAhead, 0.0);
  ASSERT_GE(placedAhead, 0.0);
  EXPECT_GE(placedAhead - sortedAhead, 0.0);
  EXPECT_LE(placedAhead - sortedAhead, 0.52) << "places lag the sort by at most half a second";
  EXPECT_EQ(Race::Stats(slow).rank, 2);
  ASSERT_EQ(changes.size(), 1u);
}

// Four cars, slowest first in the list; `player` says which one is the player's.
struct Field {
  Race& r;
  std::vector<Entity*> cars;
  Field(Race& race, int player) : r(race) {
    const float speeds[] = {20.0f, 22.0f, 24.0f, 26.0f};
    for (int i = 0; i < 4; ++i) {
      Entity& car = r.AddCar("Car " + std::to_string(i), i == player, 10.0f + 5.0f * static_cast<float>(i),
                             i % 2 == 0 ? -3.5f : 3.5f);
      Race::Driver(car).speed = speeds[i];
      cars.push_back(&car);
    }
  }
};

TEST(RankManager, LapKnockoutRemovesTheLastCarEachLap) {
  Race r(RaceType::LapKnockout, 5, 4);
  EXPECT_EQ(r.race->totalLaps, 3) << "laps = racers - 1";
  Field f(r, 3);
  r.Start();
  ASSERT_TRUE(r.RunUntil([&] { return Race::Stats(*f.cars[3]).finishedRace; }, 60.0));
  const auto ko = r.Events("knockout");
  ASSERT_EQ(ko.size(), 3u);
  // The slowest goes first, each when the car just ahead of it in the standings starts a lap.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ko[static_cast<size_t>(i)].j["racer"], "Car " + std::to_string(i));
    bool atALap = false;
    for (const auto& lap : r.Events("lap")) {
      atALap = atALap || (lap.t == ko[static_cast<size_t>(i)].t && lap.j["racer"] == "Car " + std::to_string(i + 1));
    }
    EXPECT_TRUE(atALap) << "knockout " << i;
    game::Statistics& out = Race::Stats(*f.cars[static_cast<size_t>(i)]);
    EXPECT_TRUE(out.knockedOut);
    EXPECT_EQ(f.cars[static_cast<size_t>(i)]->name(), "Car " + std::to_string(i) + "(淘汰)");
    EXPECT_FLOAT_EQ(f.cars[static_cast<size_t>(i)]->GetComponent<game::Mox_CarControllerV3>()->maxspeed, 50.0f);
  }
  EXPECT_TRUE(r.messages.count("Car 0 已被 被淘汰"));
  EXPECT_EQ(r.ranks->currentRacers, 1);
  EXPECT_EQ(r.ranks->totalRacers, 4);
  ASSERT_EQ(r.Events("player_end").size(), 1u);
  EXPECT_EQ(r.Events("player_end")[0].j["place"], 1);
  ASSERT_EQ(r.Events("finish").size(), 1u);
  EXPECT_EQ(r.Events("finish")[0].j["place"], 1);
  // The results standings: the winner, then the knocked-out cars, last out first.
  const auto standings = r.Events("standings");
  ASSERT_FALSE(standings.empty());
  const nlohmann::json& racers = standings.back().j["racers"];
  ASSERT_EQ(racers.size(), 4u);
  const char* order[] = {"Car 3", "Car 2(淘汰)", "Car 1(淘汰)", "Car 0(淘汰)"};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(racers[i]["name"], order[i]);
    EXPECT_EQ(racers[i]["place"], static_cast<int>(i) + 1);
    EXPECT_EQ(racers[i]["laps"], 3 - static_cast<int>(i));
  }
  // Knocked-out cars keep rolling but their completion is frozen.
  const float frozen = Race::Tracker(*f.cars[0]).raceCompletion;
  r.Run(2.0);
  EXPECT_FLOAT_EQ(Race::Tracker(*f.cars[0]).raceCompletion, frozen);
}

TEST(RankManager, EliminationKnocksOutTheLastCarEveryInterval) {
  struct Case {
    int player;       // index in the field, slowest first
    int playerPlace;  // EndRace's place
    double endAt;     // seconds after the start
  };
  const Case cases[] = {{3, 1, 60.0}, {0, 4, 20.0}, {1, 3, 40.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.player);
    Race r(RaceType::Elimination, 3, 4);
    r.race->eliminationTime = 20.0f;
    r.race->eliminationCounter = 20.0f;
    Field f(r, c.player);
    r.Start();
    const double start = r.Now();
    r.Run(70.0);
    const auto ko = r.Events("knockout");
    // Eliminations stop once the player's race is over.
    ASSERT_EQ(ko.size(), static_cast<size_t>(c.playerPlace == 1 ? 3 : 4 - c.playerPlace + 1));
    for (size_t i = 0; i < ko.size(); ++i) {
      EXPECT_EQ(ko[i].j["racer"], "Car " + std::to_string(i));
      EXPECT_NEAR(ko[i].t - start, 20.0 * static_cast<double>(i + 1), 0.05);
    }
    EXPECT_TRUE(r.messages.count("Car 0 已被 被淘汰 "));
    const auto end = r.Events("player_end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].j["place"], c.playerPlace);
    EXPECT_NEAR(end[0].t - start, c.endAt, 0.05);
    EXPECT_EQ(r.race->raceKO, c.playerPlace != 1);
  }
}

// Three cars parked short of the checkpoint run out of time in the same frame; a fourth
// reaches it. Whichever of the three is the player's, the results screen's place is the
// player's place in the standings.
TEST(RankManager, RacersOutAtTheSameMomentTakeTheirStandingsPlaces) {
  for (int player = 0; player < 3; ++player) {
    SCOPED_TRACE(player);
    Race r(RaceType::Checkpoints, 1, 4);
    for (int i = 0; i < 3; ++i) {
      // Added front first: the front car's clock is counted first in each frame.
      r.AddCar("Parked " + std::to_string(i), i == player, 10.0f + 10.0f * static_cast<float>(i),
               i % 2 == 0 ? -3.5f : 3.5f);
    }
    const std::string playerName = "Parked " + std::to_string(player);
    Entity& leader = r.AddCar("Leader", false, 5.0f);
    Race::Driver(leader).speed = 30.0f;
    r.Start();
    ASSERT_TRUE(r.RunUntil([&] { return r.race->raceCompleted; }, 12.0));
    r.RunUntil([] { return false; }, 1.5);  // the standings are reported again a second on
    const auto ko = r.Events("knockout");
    ASSERT_EQ(ko.size(), 3u);
    EXPECT_EQ(ko.front().t, ko.back().t) << "out at the same moment";
    const auto end = r.Events("player_end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].j["place"], player + 2) << "the leader, then the parked cars front to back";
    const auto standings = r.Events("standings");
    ASSERT_FALSE(standings.empty());
    // The last line is the final standings, the knockouts' renamed racers included.
    int listed = 0;
    for (const auto& racer : standings.back().j["racers"]) {
      if (racer["name"].get<std::string>().rfind(playerName, 0) == 0) listed = racer["place"];
    }
    EXPECT_EQ(listed, end[0].j["place"].get<int>()) << standings.back().j.dump();
    // The knockouts go from the back: each racer's place is the racers still in before it.
    EXPECT_EQ(ko[0].j["racer"], "Parked 2");
    EXPECT_EQ(ko[2].j["racer"], "Parked 0");
  }
}

TEST(RankManager, RespawnedCarPassesThroughOthersForAWhile) {
  Race r(RaceType::Circuit);
  // As the project sets it up: the pass-through layer meets no car.
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(r.w.scene());
  const int through = r.w.scene().layers().NameToLayer("IgnoreCollision");
  physics.SetLayerCollision(through, 0, false);
  physics.SetLayerCollision(through, through, false);
  Entity& a = r.AddCar("A", true, r.Lap() * 0.5f);
  Entity& b = r.AddCar("B", false, r.Lap() * 0.25f);
  auto& touches = a.AddComponent<Touches>();
  Entity& node = *Race::Stats(a).path[3];
  r.race->RespawnRacer(a, node, 3.0f);
  r.Run(0.1);
  EXPECT_FALSE(Race::Driver(a).respawned) << "no respawn before the start";
  r.Start();
  r.race->RespawnRacer(a, node, 3.0f);
  // Another car parked right where the respawned one lands.
  Race::Driver(b).driving = false;
  b.transform().SetPositionAndRotation(node.transform().position() + Vec3(0.0f, 2.0f, 0.0f),
                                       node.transform().rotation());
  r.Run(2.8);
  EXPECT_TRUE(Race::Driver(a).respawned);
  EXPECT_EQ(touches.contacts.size(), 0u) << "passes through for the given time";
  r.Run(0.4);
  EXPECT_FALSE(touches.contacts.empty()) << "collides normally afterwards";
}

}  // namespace
