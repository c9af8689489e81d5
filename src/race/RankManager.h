#pragma once
// The race standings: every racer ordered by progress (or by summed trap speed in a speed
// trap race), sorted every frame after all updates, with places handed out every 0.5 s.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"

namespace game {

class Statistics;
class ProgressTracker;

// One racer in the standings, and the comparison that orders them.
class Ranker {
 public:
  engine::Ref<Statistics> stats;
  engine::Ref<ProgressTracker> prog;

  Ranker() = default;
  Ranker(ProgressTracker* p, Statistics* s);
  virtual ~Ranker() = default;
  Ranker(const Ranker&) = default;
  Ranker& operator=(const Ranker&) = default;

  // Negative when x ranks below y, positive when above; 0 only for equal trap speeds.
  virtual int Compare(const Ranker& x, const Ranker& y) const;
};

class RankManager : public engine::Component, public engine::SceneSingleton<RankManager> {
 public:
  std::vector<Ranker> racerRanks;                        // the standings, first place first
  std::vector<Ranker> racerRanksUnsorted;                // one entry per racer in discovery order
  std::vector<engine::Ref<ProgressTracker>> racerStats;  // every racer's tracker, each once; only grows
  int totalRacers = 0;                                   // racers found at the last refresh, knocked-out ones included
  int currentRacers = 0;                                 // racers not knocked out
  Ranker m_ranker;

  template <class V>
  void Visit(V&) {}

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }
  void OnBegin() override;
  void OnAfterFrame() override;

  void RefreshRacerCount();
  void SortRanks();
  // Gives racer i of the sorted standings the place i + 1.
  void AssignRanks();

 private:
  engine::Routine AssignRanksEveryHalfSecond();
};

}  // namespace game
