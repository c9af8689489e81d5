#include "demolition/DerbyAutopilot.h"

#include "demolition/CarAI.h"
#include "demolition/GameManager.h"
#include "engine/data/Reflection.h"
#include "vehicle/CarPlayer.h"

namespace game {

VAROKETT_COMPONENT(DerbyAutopilot);

void DerbyAutopilot::TakeOver(engine::Entity& player) {
  if (auto* controls = player.GetComponent<CarPlayer>()) controls->SetEnabled(false);
  if (player.GetComponent<CarAI>() == nullptr) player.AddComponent<CarAI>();
}

void DerbyAutopilot::OnFrame() {
  if (car) return;                          // taken over; the reference empties when a new scene replaces the car
  if (GameManager::I() == nullptr) return;  // only derbies have this driver
  engine::Entity* player = scene().FindWithTag("Player");
  if (player == nullptr) return;
  car = engine::Ref<engine::Entity>(player);
  TakeOver(*player);
}

DerbyAutopilot& EnableDerbyAutopilot(engine::Scene& scene) {
  if (DerbyAutopilot* existing = scene.FindFirstOfType<DerbyAutopilot>(true)) return *existing;
  engine::Entity& watcher = scene.CreateEntity("DerbyAutopilot");
  watcher.KeepOnLoad();  // every derby of the run, restarts included
  return watcher.AddComponent<DerbyAutopilot>();
}

}  // namespace game
