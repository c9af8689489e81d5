#pragma once
// One racer's progress: route waypoints passed, laps, checkpoints and their clock, speed
// traps, lap and total times, wrong-way and overturned detection, finishing and the
// knocked-out state. Every car in a race carries one next to its ProgressTracker.
//
// Every frame (unless knocked out): the armed speed-trap finish, waypoints, times, wrong
// way, overturned. The finish line and checkpoints arrive as trigger entries.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "race/Checkpoint.h"

namespace game {

class Mox_CarControllerV3;

class Statistics : public engine::Component {
 public:
  int rank = 0;                    // place, 1-based, assigned by the standings every 0.5 s
  int lap = 1;                     // current lap
  int checkpoint = 0;              // time checkpoints passed
  std::string currentLapTime;      // actualLapTimeCounter formatted
  std::string prevLapTime;         // the previous lap's currentLapTime
  std::string totalRaceTime;       // totalTimeCounter formatted
  float lapTimeCounter = 0.0f;     // lap time (s); a countdown in checkpoints and elimination races
  float totalTimeCounter = 0.0f;   // seconds raced
  float currentBestTime = 0.0f;    // best time-trial lap (s)
  float registerDistance = 10.0f;  // a waypoint counts as passed within this distance of the target (m), typical 10
  float reviveTimer = 0.0f;        // seconds spent overturned (or wrong way, when that forces a respawn)
  float wrongwayTimer = 0.0f;      // seconds spent driving against the route
  engine::Ref<engine::Entity> lastPassedNode;            // where a respawn puts the car
  engine::Ref<engine::Entity> target;                    // the look-ahead point on the route (set by ProgressTracker)
  int currentNodeNumber = 0;                             // index of the next route waypoint
  std::vector<engine::Ref<engine::Entity>> path;         // the route waypoints
  std::vector<bool> passednodes;                         // one flag per waypoint, this lap
  std::vector<engine::Ref<engine::Entity>> checkpoints;  // this race type's checkpoints
  std::vector<bool> passedcheckpoints;                   // one flag per checkpoint, this lap
  bool finishedRace = false;
  bool knockedOut = false;
  bool goingWrongway = false;         // driving against the route for 1 s or more
  bool passedAllNodes = false;        // every waypoint passed this lap
  float speedRecord = 0.0f;           // sum of the speeds measured at speed traps (km/h)
  float actualLapTimeCounter = 0.0f;  // seconds since the lap started
  int lapsCompleted = 0;              // laps counted at the finish line (reports and standings)
  bool isPlayer = false;              // this car is tagged "Player"
  bool autopilot = false;             // the computer drives this car for the player, all race long
  int knockoutOrder = 0;              // 1 for the first racer knocked out, 2 for the next, ...; 0 still in
  engine::Ref<Mox_CarControllerV3> carController;
  bool speedTrapCheckEnd = false;        // a delayed finish is armed
  float speedTrapWaitFor = 0.0f;         // delay of the armed finish (s)
  double speedTrapPlayerFinished = 0.0;  // scene time at which the delayed finish was armed

  template <class V>
  void Visit(V& v) {
    v("registerDistance", registerDistance);
  }

  void OnEnable() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnTriggerEntered(engine::Collider& other) override;

  void NewLap();
  void RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd);
  void FinishRace();
  // Hands the car to the computer driver, or back to the player's controls (unless the
  // autopilot drives it: then the computer keeps the wheel).
  void AIMode();
  void PlayerMode();

 private:
  void CountWaypoints();
  void CountTimes();
  void DetectWrongway();
  void DetectOverturned();
  void DetectFallen();
  void NewTimeTrialLap(float lapTime);

  // The route's lowest waypoint, worked out again when the route changes.
  float lowestNodeY_ = 0.0f;
  size_t lowestNodeOf_ = 0;  // route size it was worked out for
};

}  // namespace game
