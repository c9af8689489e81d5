/*
 * Switches the car to AI driving at the start, then waits for it to touch the finish line. That
 * first contact launches a routine which starts the race, gives the player control and, a second
 * later, clears the countdown text and destroys this component.
 */
#include "race/TimeTrialConfig.h"

#include "core/RunReport.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "platform/AudioManager.h"
#include "race/GhostVehicle.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "race/UIRacingMode.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

VAROKETT_COMPONENT(TimeTrialConfig);

void TimeTrialConfig::OnBegin() {
  if (auto* stats = GetComponent<Statistics>()) stats->AIMode();
  if (UIRacingMode* ui = UIRacingMode::I()) ui->ShowRaceInfo("Auto Drive...", 5.0f);
  if (auto* controller = GetComponent<Mox_CarControllerV3>()) controller->canControl = true;
}

void TimeTrialConfig::OnTriggerEntered(engine::Collider& other) {
  // Both of a car's colliders may enter the line; the trial starts once.
  if (starting_ || !other.entity().CompareTag("FinishLine")) return;
  // Set before the routine starts and never reset, so a second contact during its one-second wait
  // cannot start the race again.
  starting_ = true;
  StartRoutine("StartTimeTrial", StartTimeTrial());
}

engine::Routine TimeTrialConfig::StartTimeTrial() {
  UIRacingMode* ui = UIRacingMode::I();
  if (ui != nullptr) ui->txtCountdown = "GO!";
  core::Report("countdown", {{"text", "GO!"}});
  RaceManager* race = RaceManager::I();
  if (race != nullptr) {
    race->PlayCountdownSound(AudioManager::CountdownStart(), AudioManager::CountdownVolume());
    race->StartRace();
    // A recorder already on the car is kept, its record flag untouched.
    if (race->enableGhostVehicle && GetComponent<GhostVehicle>() == nullptr) {
      entity().AddComponent<GhostVehicle>().record = true;
    }
  }
  if (auto* stats = GetComponent<Statistics>()) stats->PlayerMode();
  co_await engine::Seconds(1.0);
  // Looked up afresh, as the pointer taken before the wait may be stale by now.
  if (UIRacingMode* now = UIRacingMode::I()) now->txtCountdown.clear();
  scene().Destroy(*this);
}

}  // namespace game
