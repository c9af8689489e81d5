#include "mode/Autopilot.h"

#include "engine/data/Reflection.h"
#include "mode/GameManagerBase.h"

namespace game {

VAROKETT_COMPONENT(Autopilot);

void Autopilot::OnFrame() {
  if (car) return;  // taken over; the reference empties when a new scene replaces the car
  GameManagerBase* mode = GameManagerBase::I();
  if (mode == nullptr) return;  // menus have no computer driver
  engine::Entity* player = scene().FindWithTag("Player");
  if (player == nullptr) return;
  car = engine::Ref<engine::Entity>(player);
  mode->HandPlayerToComputer(*player);
}

Autopilot& EnableAutopilot(engine::Scene& scene) {
  if (Autopilot* existing = scene.FindFirstOfType<Autopilot>(true)) return *existing;
  engine::Entity& watcher = scene.CreateEntity("Autopilot");
  watcher.KeepOnLoad();  // every event of the run, restarts included
  return watcher.AddComponent<Autopilot>();
}

}  // namespace game
