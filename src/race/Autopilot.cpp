#include "race/Autopilot.h"

#include "engine/Reflection.h"
#include "race/OpponentControl.h"
#include "race/Statistics.h"

namespace game {

VAROKETT_COMPONENT(Autopilot);

void Autopilot::TakeOver(engine::Entity& player) {
  if (auto* stats = player.GetComponent<Statistics>()) {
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
  if (car) return;  // taken over once; a restart loads the scene, and this watcher, anew
  engine::Entity* player = scene().FindWithTag("Player");
  if (player == nullptr) return;
  car = engine::Ref<engine::Entity>(player);
  TakeOver(*player);
}

Autopilot& EnableAutopilot(engine::Scene& scene) {
  if (Autopilot* existing = scene.FindFirstOfType<Autopilot>(true)) return *existing;
  return scene.CreateEntity("Autopilot").AddComponent<Autopilot>();
}

}  // namespace game
