#include "race/RankManager.h"

#include <algorithm>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace game {

VAROKETT_COMPONENT(RankManager);

namespace {
int CompareFloats(float a, float b) { return a < b ? -1 : (a > b ? 1 : 0); }
}  // namespace

Ranker::Ranker(ProgressTracker* p, Statistics* s) : stats(s), prog(p) {}

int Ranker::Compare(const Ranker& x, const Ranker& y) const {
  const RaceManager* race = RaceManager::I();
  const Statistics* xs = x.stats.get();
  const Statistics* ys = y.stats.get();
  if (race != nullptr && race->_raceType == RaceManager::RaceType::SpeedTrap && xs != nullptr && ys != nullptr) {
    // Higher summed trap speed ranks first.
    return CompareFloats(xs->speedRecord, ys->speedRecord);
  }
  if (xs != nullptr && ys != nullptr) {
    if (xs->finishedRace && ys->finishedRace) return xs->totalTimeCounter > ys->totalTimeCounter ? -1 : 1;
    if (xs->finishedRace) return 1;
    if (ys->finishedRace) return -1;
    // A knocked-out racer ranks below every racer still in, and below those knocked out
    // after it: its place is the racers still in when it went out.
    if (xs->knockedOut || ys->knockedOut) {
      if (!ys->knockedOut) return -1;
      if (!xs->knockedOut) return 1;
      return (xs->knockoutOrder > ys->knockoutOrder) - (xs->knockoutOrder < ys->knockoutOrder);
    }
  }
  const ProgressTracker* xp = x.prog.get();
  const ProgressTracker* yp = y.prog.get();
  if (xp == nullptr || yp == nullptr) {
    core::Log::Warning("A racer in the standings has no ProgressTracker");
    return CompareFloats(xp != nullptr ? xp->raceCompletion : 0.0f, yp != nullptr ? yp->raceCompletion : 0.0f);
  }
  return CompareFloats(xp->raceCompletion, yp->raceCompletion);
}

void RankManager::OnBegin() { StartRoutine("AssignRanks", AssignRanksEveryHalfSecond()); }

engine::Routine RankManager::AssignRanksEveryHalfSecond() {
  co_await engine::Seconds(0.1);
  for (;;) {
    AssignRanks();
    co_await engine::Seconds(0.5);
  }
}

void RankManager::OnAfterFrame() {
  const GameManagerBase* mode = GameManagerBase::I();
  // The replay shows the final standings, so sorting stops for good once it plays.
  if (mode != nullptr && mode->startedReplay) return;
  SortRanks();
}

void RankManager::RefreshRacerCount() {
  std::vector<Statistics*> found = scene().FindAllOfType<Statistics>();
  // A switched-off Statistics is not racing (the ghost copy carries one).
  found.erase(std::remove_if(found.begin(), found.end(), [](const Statistics* s) { return !s->enabled(); }),
              found.end());
  racerRanks.clear();
  racerRanksUnsorted.clear();
  currentRacers = 0;
  totalRacers = static_cast<int>(found.size());
  for (Statistics* s : found) {
    if (auto* tracker = s->GetComponent<ProgressTracker>()) {
      const bool known =
          std::any_of(racerStats.begin(), racerStats.end(), [&](const auto& p) { return p.get() == tracker; });
      if (!known) racerStats.emplace_back(tracker);
    }
    if (!s->knockedOut) ++currentRacers;
  }
  // Trackers of destroyed cars read empty; they leave the standings.
  racerStats.erase(std::remove_if(racerStats.begin(), racerStats.end(), [](const auto& p) { return !p; }),
                   racerStats.end());
  totalRacers = std::min(totalRacers, static_cast<int>(racerStats.size()));
  for (int i = 0; i < totalRacers; ++i) {
    ProgressTracker* p = racerStats[static_cast<size_t>(i)].get();
    racerRanks.emplace_back();
    racerRanksUnsorted.emplace_back(p, p->GetComponent<Statistics>());
  }
  SortRanks();
}

void RankManager::SortRanks() {
  const size_t n = std::min(racerRanks.size(), racerRanksUnsorted.size());
  for (size_t i = 0; i < n; ++i) {
    racerRanks[i].stats = racerRanksUnsorted[i].stats;
    racerRanks[i].prog = racerRanksUnsorted[i].prog;
  }
  // Descending order of the comparison; racers that compare equal keep their discovery
  // order (the grid order at the start). An insertion sort: stable, in place, and the field
  // is a handful of racers sorted every frame.
  for (size_t i = 1; i < n; ++i) {
    for (size_t j = i; j > 0 && m_ranker.Compare(racerRanks[j - 1], racerRanks[j]) < 0; --j) {
      std::swap(racerRanks[j], racerRanks[j - 1]);
    }
  }
}

void RankManager::AssignRanks() {
  for (size_t i = 0; i < racerRanks.size(); ++i) {
    if (Statistics* s = racerRanks[i].stats.get()) s->rank = static_cast<int>(i) + 1;
  }
}

}  // namespace game
