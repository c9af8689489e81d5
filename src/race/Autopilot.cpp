#include "race/Autopilot.h"

#include "engine/data/Reflection.h"
#include "race/OpponentControl.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace game {

VAROKETT_COMPONENT(Autopilot);

void Autopilot::TakeOver(engine::Entity& player) {
  if (auto* stats = player.GetComponent<Statistics>()) {
    stats->autopilot = true;  // the race's own hand-backs (the time trial's start) leave it driving
    stats->AIMode();
    return;
  }
  // A car outside a race has no progress to follow; still give it the driver so the
  // behaviour is the same wherever it is called.
  auto* driver = player.GetComponent<OpponentControl>();
  if (driver == nullptr) driver = &player.AddComponent<OpponentControl>();
  driver->SetEnabled(true);
}

void Autopilot::OnFrame() {
  if (car) return;                          // taken over; the reference empties when a new scene replaces the car
  if (RaceManager::I() == nullptr) return;  // only races have this driver (menus, derbies do not)
  engine::Entity* player = scene().FindWithTag("Player");
  if (player == nullptr) return;
  car = engine::Ref<engine::Entity>(player);
  TakeOver(*player);
}

Autopilot& EnableAutopilot(engine::Scene& scene) {
  if (Autopilot* existing = scene.FindFirstOfType<Autopilot>(true)) return *existing;
  engine::Entity& watcher = scene.CreateEntity("Autopilot");
  watcher.KeepOnLoad();  // every race of the run, restarts included
  return watcher.AddComponent<Autopilot>();
}

}  // namespace game
