// The derby controller: set-up, the countdown, wrecks filling the standings from the
// bottom, the end rules, the reward, pausing and the game-over screen.
#include "demolition/GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/Serialization.h"
#include "demolition/CarAI.h"
#include "demolition/DerbyFixture.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody.h"
#include "menu/UIGameOver.h"
#include "menu/UIPause.h"
#include "mode/UIRanking.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace {

using derbytest::Derby;
using engine::Entity;
using game::GameManager;

// Uses the state after the fixture's single frame, in which the field is set up but the countdown
// has not let the cars go.
TEST(Derby, SetupPutsPlayerAndOpponentsOnTheArena) {
  Derby d(0);
  const GameManager& gm = *d.gm;
  ASSERT_NE(d.Player(), nullptr);
  EXPECT_EQ(gm.activeCars.size(), 4u) << "difficulty 0 has 3 opponents";
  EXPECT_EQ(gm.places.size(), 4u);
  // The rows exist from the start but stay empty until a car's final place is known.
  for (const auto& p : gm.places) EXPECT_TRUE(p.name.empty() && p.car.empty());
  EXPECT_EQ(d.Player()->name(), "你") << "no saved name";
  EXPECT_TRUE(d.Player()->CompareTag("Player"));
  ASSERT_NE(gm.ui, nullptr);
  EXPECT_EQ(gm.ui->txtCarsLeft.str(), "剩余车辆: 4");
  EXPECT_EQ(gm.waypoints.size(), 12u);
  const auto& rows = game::Cars::I()->aiRacers;
  std::set<std::string> names;
  for (Entity* car : d.Opponents()) {
    EXPECT_NE(car->GetComponent<game::CarAI>(), nullptr);
    EXPECT_EQ(car->GetComponent<game::CarPlayer>(), nullptr);
    names.insert(car->name());
  }
  // The opponents take the first three rows of the racer table; comparing sets leaves their order
  // open.
  EXPECT_EQ(names, (std::set<std::string>{rows[0].name, rows[1].name, rows[2].name}));
  for (const auto& car : gm.activeCars) {
    for (const char* raceOnly : {"Statistics", "ProgressTracker", "WaypointArrow"}) {
      // A removed component may still be listed, so only living ones count as left over.
      for (const auto& c : car->components()) EXPECT_FALSE(c->alive() && c->type().name == raceOnly) << raceOnly;
    }
    // Only sideways and forward movement is frozen, so height stays free while the cars wait.
    EXPECT_EQ(car->GetComponent<engine::Rigidbody>()->constraints, engine::kFreezePositionX | engine::kFreezePositionZ);
  }
  ASSERT_NE(game::ReplayBase::I(), nullptr);
  EXPECT_EQ(game::ReplayBase::I()->cars.size(), 4u) << "every car is registered with the recorder";
}

TEST(Derby, TheFieldIsWhatTheArenaHolds) {
  // The hardest level asks for 8 cars; a bowl with 5 spawn points starts 5 and says so.
  Derby d(9, 7, derbytest::SmallBowl(5));
  // Difficulty 9 still asks for the hardest field, 7 opponents and the player. Five points leave
  // room for the player and 4 opponents, and the standings shrink to match.
  EXPECT_EQ(d.gm->activeCars.size(), 5u);
  EXPECT_EQ(d.gm->places.size(), 5u);
  EXPECT_TRUE(d.w.log().Contains("The arena has 5 spawn points for 8 cars; 4 opponents start"));
}

TEST(Derby, SpawnPointsAreShuffledWithTheSeed) {
  // Builds a whole derby for the seed, checks that the cars stand on separate points, and returns
  // the point names in shuffled order.
  auto order = [](std::uint64_t seed) {
    Derby d(2, seed);
    std::vector<std::string> names;
    for (const auto& s : d.gm->spawnpoints) names.push_back(s->name());
    // The player starts on the first of the shuffled points, every car on its own point.
    const core::Vec3 start = d.gm->spawnpoints.front()->transform().position();
    const core::Vec3 at = d.Player()->transform().position();
    // Compares only x and z, because a car's height need not equal that of its spawn point.
    EXPECT_LT(glm::distance(core::Vec2(at.x, at.z), core::Vec2(start.x, start.z)), 0.01f);
    std::set<std::string> taken;
    for (const auto& car : d.gm->activeCars) {
      for (const auto& s : d.gm->spawnpoints) {
        const core::Vec3 p = s->transform().position(), c = car->transform().position();
        if (glm::distance(core::Vec2(p.x, p.z), core::Vec2(c.x, c.z)) < 0.01f) taken.insert(s->name());
      }
    }
    // Two cars on one point would add the same name twice, and a car off every point would add
    // none; either leaves the set too small.
    EXPECT_EQ(taken.size(), d.gm->activeCars.size());
    return names;
  };
  const auto first = order(3);
  EXPECT_EQ(order(3), first) << "the same seed, the same places";
  std::set<std::vector<std::string>> orders{first};
  for (std::uint64_t seed : {4u, 5u, 6u}) orders.insert(order(seed));
  // Of the four seeds at least three must differ, so one chance repeat is allowed.
  EXPECT_GT(orders.size(), 2u) << "other seeds, other places";
}

TEST(Derby, CountdownFreezesTheCarsThenLetsThemLoose) {
  Derby d(0);
  const core::Vec3 start = d.Player()->transform().position();
  d.w.Advance(100);  // 2 s: still counting down
  EXPECT_TRUE(d.gm->countdown);
  EXPECT_FALSE(d.gm->playing);
  const core::Vec3 held = d.Player()->transform().position();
  EXPECT_NEAR(held.x, start.x, 0.01f);
  EXPECT_NEAR(held.z, start.z, 0.01f);
  EXPECT_FALSE(d.gm->ui->btnPause->interactable);
  d.Release();
  std::vector<std::string> texts;
  for (const auto& line : d.Lines("countdown")) texts.push_back(line["text"]);
  // Read from the run report, which keeps every text in order, so none can be missed between
  // frames.
  EXPECT_EQ(texts, (std::vector<std::string>{"3", "2", "1", "启动!"}));
  EXPECT_EQ(d.Lines("start").size(), 1u);
  EXPECT_TRUE(d.gm->ui->btnPause->interactable);
  EXPECT_FALSE(d.gm->ui->imgCountdown->entity().activeSelf());
  for (const auto& car : d.gm->activeCars) {
    EXPECT_TRUE(car->GetComponent<game::Mox_CarControllerV3>()->canControl);
    // Zero means that the freeze from the set-up has been lifted completely.
    EXPECT_EQ(car->GetComponent<engine::Rigidbody>()->constraints, 0u);
  }
  // The countdown numbers come a second of real time apart.
  const auto lines = d.Lines("countdown");
  // The margin of 0.05 s is two and a half frames of 0.02 s.
  EXPECT_NEAR(lines[1]["t"].get<double>() - lines[0]["t"].get<double>(), 1.0, 0.05);
}

// ---- the end rules --------------------------------------------------------------

struct EndCase {
  const char* name;
  std::vector<int> wrecks;       // in order; -1 is the player, k the k-th opponent
  int rank;                      // the player's place
  int reward;                    // coins paid
  std::vector<int> finalPlaces;  // who holds places 1..4 at the end (-1 the player)
  std::vector<int> wrecksAfter;  // wrecked after the player's end
};

// Each wreck takes the lowest free place, and the last car running gets place 1. In the first case
// the player takes 4, then opponents 0 and 1 take 3 and 2, which leaves opponent 2 as the winner.
// The player's own end pays the reward once, even while others fight on.
TEST(Derby, EndRulesFillTheStandingsFromTheBottom) {
  // Rewards with fractions: each is truncated (150.9 pays 150).
  const EndCase cases[] = {
      {"player wrecked first of 4", {-1}, 4, 0, {2, 1, 0, -1}, {0, 1}},
      {"player and one car left, the car is wrecked", {0, 1, 2}, 1, 600, {-1, 2, 1, 0}, {}},
      {"player and one car left, the player is wrecked", {0, 1, -1}, 2, 400, {2, -1, 1, 0}, {}},
      {"player wrecked third from last", {0, -1}, 3, 150, {2, 1, -1, 0}, {1}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    Derby d(0);
    // Set after the derby is built, because its constructor loads the default settings and would
    // overwrite them.
    game::GameSettings::I()->difficulties[0].rewards = {600.7f, 400.2f, 150.9f};
    // A known balance makes the payment visible as a difference, including a payment of nothing.
    game::Serialization::SetCoins(1000);
    d.Release();
    // Taken before the first wreck, so that number k means the same car throughout the case.
    const std::vector<Entity*> opponents = d.Opponents();
    auto car = [&](int k) { return k < 0 ? d.Player() : opponents[static_cast<size_t>(k)]; };
    std::string playerName = d.Player()->name();
    for (int k : c.wrecks) d.Wreck(*car(k));
    EXPECT_TRUE(d.gm->gameOver);
    EXPECT_FALSE(d.gm->playing);
    EXPECT_EQ(d.gm->GetPlayerRank(), c.rank);
    EXPECT_EQ(game::Serialization::GetCoins(), 1000 + c.reward);
    ASSERT_EQ(d.Lines("player_end").size(), 1u);
    EXPECT_EQ(d.Lines("player_end")[0]["place"], c.rank);
    EXPECT_EQ(d.Lines("player_end")[0]["reward"], c.reward);

    // The game-over screen: undecided rows show "-", the player's row is marked.
    ASSERT_TRUE(d.gm->uiGO);
    game::UIRanking& ranking = *d.gm->uiGO->ranking;
    ASSERT_EQ(ranking.ranks.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      const game::UIRankingRank& row = *ranking.ranks[i];
      // An empty name marks a place that no car has taken yet.
      const bool decided = !d.gm->places[i].name.empty();
      EXPECT_EQ(row.txtName->text, decided ? d.gm->places[i].name : "-") << i;
      // Once decided, the first row belongs to the surviving car and every lower row to a wreck.
      EXPECT_EQ(row.txtStatus->text, !decided ? "-" : i == 0 ? "Running" : "Wrecked") << i;
      // Ranks count from 1 and rows from 0, so rank 3 marks row 2.
      EXPECT_EQ(row.highlighted(), static_cast<int>(i) == c.rank - 1) << i;
    }
    EXPECT_EQ(d.gm->uiGO->txtPlace->text, std::to_string(c.rank) + ".");
    EXPECT_EQ(d.gm->uiGO->txtReward->text, std::to_string(c.reward));
    EXPECT_EQ(d.gm->uiGO->txtGameModeTrack->text, "破坏\ntest bowl");

    // The others fight on; their wrecks fill the rows upwards, with no second game over.
    for (int k : c.wrecksAfter) d.Wreck(*car(k));
    // Asks for a first-place ending after the player's end is settled. If it were accepted, the
    // report would have a second line and the coins would rise by 600.
    d.gm->GameOver(1);
    for (size_t i = 0; i < 4; ++i) {
      const int who = c.finalPlaces[i];
      EXPECT_EQ(d.gm->places[i].name, who < 0 ? playerName : car(who)->name()) << "place " << i + 1;
      EXPECT_EQ(ranking.ranks[i]->txtName->text, d.gm->places[i].name);
      EXPECT_EQ(ranking.ranks[i]->txtStatus->text, i == 0 ? "Running" : "Wrecked");
    }
    EXPECT_EQ(d.Lines("player_end").size(), 1u) << "a second game over cannot happen";
    EXPECT_EQ(game::Serialization::GetCoins(), 1000 + c.reward);
    EXPECT_EQ(d.gm->activeCars.size(), 1u);
    EXPECT_EQ(d.gm->ui->txtCarsLeft.str(), "剩余车辆: 1");
    // Every place is taken: a late wreck changes nothing.
    const auto before = d.gm->places;
    // Wrecks the winner too. With no free row left, the standings must keep their names.
    d.Wreck(*d.gm->activeCars.front());
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(d.gm->places[i].name, before[i].name);
    // The last standings line has every place once.
    const auto standings = d.Lines("standings");
    ASSERT_FALSE(standings.empty());
    std::set<int> placesTold;
    for (const auto& r : standings.back()["racers"]) {
      placesTold.insert(r["place"].get<int>());
      // A derby has no laps, yet its standings carry the field with zero.
      EXPECT_EQ(r["laps"], 0);
    }
    // Four different numbers from four cars: no place is missing or given twice.
    EXPECT_EQ(placesTold, (std::set<int>{1, 2, 3, 4}));
  }
}

TEST(Derby, RewardIsTheChosenDifficultysTruncated) {
  Derby d(1);
  game::GameSettings::I()->difficulties[1].rewards = {1000.99f, 600.5f, 150.9f};
  // Fractions are dropped, so 600.5 pays 600. Only ranks 1 to 3 have a reward; 4, 0 and -1 pay
  // nothing.
  const std::pair<int, int> cases[] = {{1, 1000}, {2, 600}, {3, 150}, {4, 0}, {0, 0}, {-1, 0}};
  for (auto [rank, coins] : cases) EXPECT_EQ(GameManager::Reward(rank), coins) << rank;
  // A difficulty outside the list is clamped into it.
  game::UtilityData::difficulty = 40;
  // Difficulty 40 falls back to the last level, whose x holds the reward for first place.
  EXPECT_EQ(GameManager::Reward(1), static_cast<int>(game::GameSettings::I()->difficulties.back().rewards.x));
}

TEST(Derby, RankZeroPaysNothingAndStillShowsTheFirstTrophy) {
  Derby d(0);
  game::Serialization::SetCoins(50);
  d.Release();
  // Rank 0 is below the first place, so the trophy choice must be kept inside its list.
  d.gm->GameOver(0);
  EXPECT_EQ(game::Serialization::GetCoins(), 50);
  ASSERT_TRUE(d.gm->uiGO);
  ASSERT_FALSE(d.gm->uiGO->trophies.empty());
  EXPECT_EQ(d.gm->uiGO->imgTrophy->texture.path(), d.gm->uiGO->trophies.front().path());
}

// ---- pausing ------------------------------------------------------------------------

TEST(Derby, PauseOnlyWhilePlaying) {
  Derby d(0);
  // Key events are injected into the scene's own input system, so the test takes the same path as
  // a real key press.
  engine::Input& in = d.w.scene().GetOrAddSystem<engine::Input>();
  auto back = [&] {
    in.InjectKey(engine::Key::Escape, true);
    in.InjectKey(engine::Key::Escape, false);
    // Two frames let the press be handled and its effect show before the checks.
    d.w.Advance(2);
  };
  // During the countdown the back key neither pauses nor shows the menu.
  back();
  EXPECT_TRUE(d.gm->countdown);
  EXPECT_FALSE(d.gm->Paused());
  EXPECT_EQ(d.w.scene().clock().timeScale, 1.0f);
  // The pause menu may not exist yet at this point; if it does, it must be hidden.
  if (d.gm->uiP) {
    EXPECT_FALSE(d.gm->uiP->entity().activeSelf());
  }
  // Calls the method directly as well, since the refusal must not depend on the key handling
  // alone.
  d.gm->PauseGame(true);
  EXPECT_EQ(d.w.scene().clock().timeScale, 1.0f);

  d.Release();
  back();
  EXPECT_TRUE(d.gm->Paused());
  EXPECT_EQ(d.w.scene().clock().timeScale, 0.0f);
  ASSERT_TRUE(d.gm->uiP);
  EXPECT_TRUE(d.gm->uiP->entity().activeSelf());
  EXPECT_FALSE(d.gm->ui->btnPause->interactable);
  // Resumes through the menu, which must restore the time scale and the pause button as well as
  // the paused state.
  d.gm->uiP->Unpause();
  EXPECT_FALSE(d.gm->Paused());
  EXPECT_EQ(d.w.scene().clock().timeScale, 1.0f);
  EXPECT_TRUE(d.gm->ui->btnPause->interactable);

  // Over: pausing is refused.
  d.Wreck(*d.Player());
  // A pause accepted here would set the time scale to 0 and stop the arena behind the game-over
  // screen.
  d.gm->PauseGame(true);
  EXPECT_FALSE(d.gm->Paused());
  EXPECT_EQ(d.w.scene().clock().timeScale, 1.0f);
}

TEST(Derby, TheArenaRunsOnUnderTheGameOverScreen) {
  Derby d(0);
  d.Release();
  // The player is the first wreck, so three opponents are still running.
  d.Wreck(*d.Player());
  EXPECT_FALSE(d.gm->ui->menuIngame->activeSelf());
  const Entity* opponent = d.Opponents().front();
  const core::Vec3 before = opponent->transform().position();
  // 150 frames are 3 s, enough for a driving car to get more than 1 m from where it stood.
  d.w.Advance(150);
  EXPECT_GT(glm::distance(opponent->transform().position(), before), 1.0f) << "the computer cars keep driving";
}

}  // namespace
