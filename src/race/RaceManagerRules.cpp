// The standings rules of a race: knockouts, elimination by timer, respawns and the
// refresh of the results standings once the player's race is over.
#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/RunReport.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Spawnpoints.h"
#include "race/Statistics.h"
#include "race/UIRacingMode.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

namespace {

// Layers of a respawning car's objects, put back when its pass-through time ends. Kept
// per car so a second respawn inside the window neither loses nor doubles them.
struct PassThrough {
  std::vector<std::pair<engine::Ref<engine::Entity>, int>> layers;
  int generation = 0;
};
std::unordered_map<int, PassThrough>& PassThroughs() {
  static std::unordered_map<int, PassThrough> cars;
  return cars;
}

nlohmann::json StandingsJson(const RankManager& ranks) {
  nlohmann::json racers = nlohmann::json::array();
  for (size_t i = 0; i < ranks.racerRanks.size(); ++i) {
    const Statistics* s = ranks.racerRanks[i].stats.get();
    if (s == nullptr) continue;
    racers.push_back({{"name", s->entity().name()},
                      {"place", static_cast<int>(i) + 1},
                      {"laps", s->lapsCompleted},
                      {"time", s->totalTimeCounter}});
  }
  return racers;
}

// What a standings line is worth reporting for: order, laps and who is still racing, not
// the clock of the racers still driving.
std::vector<std::tuple<std::string, int, bool, bool>> StandingsKey(const RankManager& ranks) {
  std::vector<std::tuple<std::string, int, bool, bool>> key;
  for (const Ranker& r : ranks.racerRanks) {
    if (const Statistics* s = r.stats.get())
      key.emplace_back(s->entity().name(), s->lapsCompleted, s->finishedRace, s->knockedOut);
  }
  return key;
}

}  // namespace

// ---- knockouts -------------------------------------------------------------------

void RaceManager::KnockoutRacer(engine::Entity& racer) {
  Statistics* stats = racer.GetComponent<Statistics>();
  if (stats != nullptr && stats->knockedOut) return;  // out once
  if (racer.CompareTag("Player")) {
    raceKO = true;
    if (stats != nullptr) stats->AIMode();
    // The player's place is the number of racers still in before this knockout.
    EndRace(totalRacers - knockedOutRacers);
  }
  knockedOutRacers += 1;
  if (stats != nullptr) {
    stats->knockedOut = true;
    stats->knockoutOrder = knockedOutRacers;
  }
  core::Report("knockout", {{"racer", racer.name()}});
  if (showRaceInfoMessages) {
    if (UIRacingMode* hud = UIRacingMode::I()) {
      hud->ShowRaceInfo(racer.name() + " 已被 " + (_raceType == RaceType::Elimination ? "被淘汰 " : "被淘汰"), 2.0f);
    }
  }
  racer.SetName(racer.name() + std::string(kKnockedOutMark));
  if (RankManager* ranks = RankManager::I()) ranks->RefreshRacerCount();
  // A knocked-out car keeps rolling, slowly.
  if (auto* controller = racer.GetComponent<Mox_CarControllerV3>()) controller->maxspeed = 50.0f;
}

void RaceManager::KnockoutRacersOutOfTime() {
  if (_raceType != RaceType::Checkpoints || !raceStarted) return;
  const auto outOfTime = [](const Statistics* s) {
    return s != nullptr && !s->knockedOut && !s->finishedRace && s->lapTimeCounter <= 0.0f;
  };
  RankManager* ranks = RankManager::I();
  if (ranks == nullptr) {
    for (Statistics* s : scene().FindAllOfType<Statistics>()) {
      if (outOfTime(s)) KnockoutRacer(s->entity());
    }
    return;
  }
  if (std::none_of(ranks->racerRanks.begin(), ranks->racerRanks.end(),
                   [&](const Ranker& r) { return outOfTime(r.stats.get()); })) {
    return;
  }
  ranks->SortRanks();
  // Each knockout refreshes the standings, so the racers to go are taken first.
  std::vector<engine::Ref<Statistics>> out;
  for (auto r = ranks->racerRanks.rbegin(); r != ranks->racerRanks.rend(); ++r) {
    if (outOfTime(r->stats.get())) out.push_back(r->stats);
  }
  for (const engine::Ref<Statistics>& s : out) {
    if (s) KnockoutRacer(s->entity());
  }
}

engine::Entity* RaceManager::LastPlaceCurrent() {
  RankManager* ranks = RankManager::I();
  if (ranks == nullptr || ranks->currentRacers < 1) return nullptr;
  const size_t last = static_cast<size_t>(ranks->currentRacers - 1);
  if (last >= ranks->racerRanks.size()) return nullptr;
  Statistics* s = ranks->racerRanks[last].stats.get();
  return s != nullptr ? &s->entity() : nullptr;
}

void RaceManager::CalculateEliminationTime() {
  if (!raceStarted || raceCompleted) return;
  RankManager* ranks = RankManager::I();
  if (ranks != nullptr) ranks->SortRanks();
  eliminationCounter -= clock().deltaTime;
  if (eliminationCounter > 0.0f) return;
  eliminationCounter = eliminationTime;
  if (ranks != nullptr && ranks->currentRacers >= 2) {
    if (engine::Entity* last = LastPlaceCurrent()) KnockoutRacer(*last);
  }
  AllOpponentsEliminated();
}

void RaceManager::AllOpponentsEliminated() {
  eliminationList.erase(std::remove_if(eliminationList.begin(), eliminationList.end(),
                                       [](const engine::Ref<Statistics>& s) { return !s || s->knockedOut; }),
                        eliminationList.end());
  if (eliminationList.size() == 1 && eliminationList.front()->entity().CompareTag("Player")) {
    eliminationList.front()->FinishRace();
  }
}

// ---- respawns --------------------------------------------------------------------

void RaceManager::RespawnRacer(engine::Entity& racer, engine::Entity& node, float ignoreCollisionTime) {
  if (!raceStarted) return;
  StartRoutine(Respawn(engine::Ref<engine::Entity>(racer), engine::Ref<engine::Entity>(node), ignoreCollisionTime));
}

engine::Routine RaceManager::Respawn(engine::Ref<engine::Entity> racer, engine::Ref<engine::Entity> node,
                                     float ignoreCollisionTime) {
  if (!racer || !node) co_return;
  engine::Transform& car = racer->transform();
  // Upright first (no roll), then onto the waypoint, facing along the route.
  car.LookAt(car.position() + car.forward());
  if (auto* body = racer->GetComponent<engine::Rigidbody>()) {
    body->SetVelocity(core::Vec3(0.0f));
    body->SetAngularVelocity(core::Vec3(0.0f));
  }
  car.SetPosition(node->transform().position() + core::Vec3(0.0f, 2.0f, 0.0f));
  car.SetRotation(node->transform().rotation());

  const int ignore = scene().layers().NameToLayer("IgnoreCollision");
  if (ignore < 0) co_return;
  const int id = racer->id();
  PassThrough& pass = PassThroughs()[id];
  if (pass.layers.empty()) {
    pass.layers.emplace_back(*racer, racer->layer());
    for (engine::Transform* t : DescendantsInOrder(car)) pass.layers.emplace_back(t->entity(), t->entity().layer());
  }
  const int generation = ++pass.generation;
  ChangeLayer(*racer, "IgnoreCollision");
  // A body's colliders collide by the layer of the body's own object, the car's root, so
  // the root goes on the pass-through layer too.
  racer->SetLayer(ignore);

  co_await engine::Seconds(ignoreCollisionTime);

  auto it = PassThroughs().find(id);
  if (it == PassThroughs().end() || it->second.generation != generation) co_return;  // a later respawn restores
  // Each object gets its own layer back (a car's parts need not all be on "Default").
  for (auto& [object, layer] : it->second.layers) {
    if (object) object->SetLayer(layer);
  }
  PassThroughs().erase(it);
}

// ---- the results standings ---------------------------------------------------------

engine::Routine RaceManager::UpdateRaceStandings() {
  std::vector<std::tuple<std::string, int, bool, bool>> reported;
  bool first = true;
  for (;;) {
    if (RankManager* ranks = RankManager::I()) {
      auto key = StandingsKey(*ranks);
      if (first || key != reported) {
        core::Report("standings", {{"racers", StandingsJson(*ranks)}});
        reported = std::move(key);
        first = false;
      }
    }
    co_await engine::Seconds(1.0);
    if (startedReplay) co_return;
    if (UIRacingMode* hud = UIRacingMode::I()) hud->UpdateEndRaceStandings();
  }
}

}  // namespace game
