#include "race/Statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "core/Log.h"
#include "core/RunReport.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/scene/ComponentType.h"
#include "engine/scene/Scene.h"
#include "platform/AudioManager.h"
#include "race/GhostVehicle.h"
#include "race/RaceManager.h"
#include "race/RankManager.h"
#include "race/Spawnpoints.h"
#include "race/UIRacingMode.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

VAROKETT_COMPONENT(Statistics);

namespace {

using RaceType = RaceManager::RaceType;

void ShowRaceInfo(const std::string& text, float seconds) {
  if (UIRacingMode* ui = UIRacingMode::I()) ui->ShowRaceInfo(text, seconds);
}

// The drivers are found by type name: the player's controls and the computer driver are
// separate parts of the game, and a car may carry either, both or neither.
engine::Component* FindByTypeName(const engine::Entity& car, std::string_view typeName) {
  for (const auto& c : car.components()) {
    if (c->alive() && c->type().name == typeName) return c.get();
  }
  return nullptr;
}

void SetDriverEnabled(engine::Entity& car, std::string_view typeName, bool enabled, bool addIfMissing) {
  engine::Component* driver = FindByTypeName(car, typeName);
  if (driver == nullptr && addIfMissing) {
    const engine::ComponentType* type = engine::ComponentRegistry::Find(typeName);
    if (type == nullptr || type->create == nullptr) {
      core::Log::Warning("No " + std::string(typeName) + " component type to add to " + car.name());
      return;
    }
    driver = car.AddComponent(*type);
  }
  if (driver != nullptr) driver->SetEnabled(enabled);
}

// Default float text: up to 7 significant digits, no trailing zeros.
std::string FloatText(float value) {
  std::ostringstream out;
  out.precision(7);
  out << value;
  return out.str();
}

}  // namespace

// ---- set-up --------------------------------------------------------------------

void Statistics::OnEnable() {
  RaceManager* race = RaceManager::I();
  if (race == nullptr) {
    // Cars shown in the menus carry this component too and do nothing there.
    SetEnabled(false);
    return;
  }
  path.clear();
  if (race->pathContainer) {
    for (engine::Transform* t : DescendantsInOrder(race->pathContainer->transform())) path.emplace_back(t->entity());
  }
  passednodes.assign(path.size(), false);
  lastPassedNode = path.empty() ? engine::Ref<engine::Entity>() : path.front();

  checkpoints.clear();
  if (race->checkpointContainer) {
    const char* kind = race->_raceType == RaceType::SpeedTrap     ? "SpeedTrap"
                       : race->_raceType == RaceType::Checkpoints ? "TimeCheckpoint"
                                                                  : nullptr;
    if (kind != nullptr) {
      for (engine::Transform* t : DescendantsInOrder(race->checkpointContainer->transform())) {
        if (t->entity().name().find(kind) != std::string::npos) checkpoints.emplace_back(t->entity());
      }
    }
  }
  passedcheckpoints.assign(checkpoints.size(), false);

  lap = 1;
  if (race->_raceType == RaceType::Checkpoints) lapTimeCounter = race->initialCheckpointTime;
  if (race->_raceType == RaceType::Elimination) lapTimeCounter = race->eliminationTime;
  carController = engine::Ref<Mox_CarControllerV3>(GetComponent<Mox_CarControllerV3>());
}

void Statistics::OnBegin() { isPlayer = entity().CompareTag("Player"); }

// ---- every frame -----------------------------------------------------------------

void Statistics::OnFrame() {
  if (knockedOut) return;  // a knocked-out racer's counters freeze
  if (speedTrapCheckEnd && clock().time - speedTrapPlayerFinished > speedTrapWaitFor) {
    speedTrapCheckEnd = false;
    FinishRace();
  }
  CountWaypoints();
  CountTimes();
  DetectWrongway();
  DetectOverturned();
  DetectFallen();
}

void Statistics::CountWaypoints() {
  if (path.empty() || !target) return;
  if (currentNodeNumber < 0 || currentNodeNumber >= static_cast<int>(path.size())) currentNodeNumber = 0;
  const size_t i = static_cast<size_t>(currentNodeNumber);
  if (engine::Entity* node = path[i].get()) {
    const core::Vec3 local = target->transform().InverseTransformPoint(node->transform().position());
    if (glm::length(local) <= registerDistance) {
      passednodes[i] = true;
      lastPassedNode = path[i == 0 ? path.size() - 1 : i - 1];
      ++currentNodeNumber;
    }
  }
  passedAllNodes = std::all_of(passednodes.begin(), passednodes.end(), [](bool b) { return b; });
  if (currentNodeNumber >= static_cast<int>(path.size())) currentNodeNumber = 0;
}

void Statistics::CountTimes() {
  RaceManager* race = RaceManager::I();
  if (race != nullptr && race->raceStarted && !finishedRace && !knockedOut) {
    const float dt = clock().deltaTime;
    const RaceType type = race->_raceType;
    if (type == RaceType::Checkpoints || type == RaceType::Elimination) {
      // A checkpoints racer whose clock runs out is knocked out once every clock has counted
      // this frame (RaceManager::KnockoutRacersOutOfTime).
      lapTimeCounter -= dt;
    } else {
      lapTimeCounter += dt;
    }
    totalTimeCounter += dt;
    actualLapTimeCounter += dt;
  }
  RaceManager::FormatTimeInto(actualLapTimeCounter, currentLapTime);
  RaceManager::FormatTimeInto(totalTimeCounter, totalRaceTime);
}

void Statistics::DetectWrongway() {
  goingWrongway = wrongwayTimer >= 1.0f;
  bool against = false;
  if (target && carController) {
    const float d = std::fabs(core::EulerYaw(target->transform().rotation()) - core::EulerYaw(transform().rotation()));
    against = d >= 120.0f && d <= 230.0f && carController->speed > 5.0f;
  }
  if (against) {
    wrongwayTimer += clock().deltaTime;
  } else {
    wrongwayTimer = 0.0f;
  }
}

void Statistics::DetectOverturned() {
  RaceManager* race = RaceManager::I();
  const float roll = core::EulerRoll(transform().localRotation());
  const bool overturned = roll > 80.0f && roll < 280.0f;
  const bool forced = race != nullptr && race->forceWrongwayRespawn && goingWrongway;
  if (!overturned && !forced) {
    reviveTimer = 0.0f;
    return;
  }
  reviveTimer += clock().deltaTime;
  if (reviveTimer >= 5.0f) {
    if (race != nullptr && lastPassedNode) race->RespawnRacer(entity(), *lastPassedNode, 3.0f);
    reviveTimer = 0.0f;
  }
}

// A car that went over the edge of the world (off the end of the ground at speed) has
// nothing left to land on: it goes back on the route at once, as an overturned one would,
// instead of falling for the rest of the race.
void Statistics::DetectFallen() {
  constexpr float kFallenDepth = 15.0f;  // m below the route's lowest waypoint
  if (path.empty() || !lastPassedNode) return;
  if (lowestNodeOf_ != path.size()) {
    lowestNodeOf_ = path.size();
    lowestNodeY_ = std::numeric_limits<float>::infinity();
    for (const auto& node : path) {
      if (node) lowestNodeY_ = std::min(lowestNodeY_, node->transform().position().y);
    }
  }
  if (transform().position().y >= lowestNodeY_ - kFallenDepth) return;
  if (RaceManager* race = RaceManager::I()) race->RespawnRacer(entity(), *lastPassedNode, 3.0f);
}

// ---- the finish line and checkpoints ----------------------------------------------

void Statistics::OnTriggerEntered(engine::Collider& other) {
  if (knockedOut) return;
  engine::Entity& volume = other.entity();
  if (volume.CompareTag("FinishLine") && passedAllNodes) NewLap();
  const Checkpoint* cp = volume.GetComponent<Checkpoint>();
  if (cp == nullptr) return;
  for (size_t i = 0; i < checkpoints.size(); ++i) {
    if (checkpoints[i].get() != &volume || passedcheckpoints[i]) continue;
    passedcheckpoints[i] = true;
    if (!finishedRace && !knockedOut) {
      core::Report("checkpoint", {{"racer", entity().name()}, {"index", static_cast<int>(i)}});
    }
    RegisterCheckpoint(cp->checkpointType, cp->timeToAdd);
  }
}

void Statistics::RegisterCheckpoint(Checkpoint::CheckpointType type, float timeAdd) {
  if (finishedRace || knockedOut) return;
  RaceManager* race = RaceManager::I();
  if (type == Checkpoint::CheckpointType::TimeCheckpoint) {
    checkpoint += 1;
    lapTimeCounter += timeAdd;
    if (isPlayer) {
      if (race != nullptr) race->PlayCountdownSound(AudioManager::CountdownBeep(), AudioManager::CountdownVolume());
      ShowRaceInfo("+ " + RaceManager::FormatTime(timeAdd), 1.0f);
    }
  } else if (race != nullptr && race->_raceType == RaceType::SpeedTrap) {
    const float measured = carController ? carController->speed : 0.0f;
    speedRecord += measured;
    if (isPlayer) ShowRaceInfo("+ " + FloatText(measured) + " 码", 1.0f);
  }
}

// ---- laps and the finish ---------------------------------------------------------

void Statistics::NewLap() {
  RaceManager* race = RaceManager::I();
  RankManager* ranks = RankManager::I();
  if (race == nullptr) return;
  if (ranks != nullptr) {
    ranks->SortRanks();
    // The knockout below and a finish read places; give them this sort's, not the last
    // half-second's.
    ranks->AssignRanks();
  }
  prevLapTime = currentLapTime;
  if (isPlayer) {
    if (UIRacingMode* ui = UIRacingMode::I()) ui->txtTimerLast = "上一圈: " + prevLapTime;
  }
  const float lapTime = lapTimeCounter;
  ++lapsCompleted;
  // A finished car keeps crossing the line under the computer driver; those laps are not raced.
  if (!finishedRace) {
    core::Report("lap", {{"racer", entity().name()}, {"lap", lapsCompleted}, {"time", actualLapTimeCounter}});
  }

  if (race->_raceType == RaceType::LapKnockout && ranks != nullptr && rank == ranks->currentRacers - 1) {
    const int last = ranks->currentRacers - 1;
    if (last >= 0 && last < static_cast<int>(ranks->racerRanks.size())) {
      if (Statistics* out = ranks->racerRanks[static_cast<size_t>(last)].stats.get()) {
        race->KnockoutRacer(out->entity());
      }
    }
  }

  std::fill(passednodes.begin(), passednodes.end(), false);
  std::fill(passedcheckpoints.begin(), passedcheckpoints.end(), false);
  // A car's second collider entering the line in the same step must not count again.
  passedAllNodes = false;

  if (race->_raceType == RaceType::TimeTrial) {
    if (race->enableGhostVehicle) NewTimeTrialLap(lapTime);
    if (isPlayer) ShowRaceInfo("新一圈", 2.0f);
    lap += 1;
  } else if (lap < race->totalLaps) {
    lap += 1;
    if (isPlayer) ShowRaceInfo(lap == race->totalLaps ? "最后一圈!" : "新一圈", 2.0f);
  } else if (!finishedRace && !knockedOut && race->_raceType != RaceType::Elimination) {
    if (race->_raceType == RaceType::SpeedTrap) {
      // The results come 20 seconds later; the traps no longer count meanwhile.
      finishedRace = true;
      speedTrapCheckEnd = true;
      speedTrapWaitFor = 20.0f;
      speedTrapPlayerFinished = clock().time;
    } else {
      FinishRace();
    }
  }
  actualLapTimeCounter = 0.0f;
  lapTimeCounter = 0.0f;
}

void Statistics::NewTimeTrialLap(float lapTime) {
  RaceManager* race = RaceManager::I();
  GhostVehicle* ghost = GetComponent<GhostVehicle>();
  const bool best = lap == 1 || lapTime < currentBestTime;
  if (best) {
    currentBestTime = lapTime;
    if (ghost != nullptr) ghost->CacheValues();
    race->CreateGhostVehicle(entity());
  } else if (lapTime > currentBestTime) {
    // Slower: the ghost replays the best lap again.
    if (ghost != nullptr) ghost->UseCachedValues();
    race->CreateGhostVehicle(entity());
  }
  if (ghost != nullptr) ghost->ClearValues();
}

void Statistics::FinishRace() {
  finishedRace = true;
  RankManager* ranks = RankManager::I();
  if (ranks != nullptr) {
    ranks->SortRanks();
    ranks->AssignRanks();
  }
  core::Report("finish", {{"racer", entity().name()}, {"place", rank}, {"time", totalTimeCounter}});
  if (isPlayer) {
    if (RaceManager* race = RaceManager::I()) race->EndRace(rank);
  }
  // A finished car keeps driving under the computer driver.
  AIMode();
}

void Statistics::AIMode() {
  SetDriverEnabled(entity(), "CarPlayer", false, false);
  SetDriverEnabled(entity(), "OpponentControl", true, true);
}

void Statistics::PlayerMode() {
  if (autopilot) return;
  SetDriverEnabled(entity(), "OpponentControl", false, false);
  SetDriverEnabled(entity(), "CarPlayer", true, true);
}

}  // namespace game
