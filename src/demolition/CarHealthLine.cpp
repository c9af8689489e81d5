#include "demolition/CarHealthLine.h"

#include "camera/PlayerCameraManager.h"
#include "damage/GameHealth.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace game {

void CarHealthLine::OnCreate() {
  health = entity().GetComponentInParent<GameHealth>();
  playerCamera = PlayerCameraManager::I();
}

void CarHealthLine::OnBegin() {
  if (scene().name() != kDerbyScene) entity().SetActive(false);
}

void CarHealthLine::OnFrame() {
  const GameHealth* h = health.get();
  if (engine::UIImage* bar = slider.get(); bar != nullptr && h != nullptr) bar->fillAmount = h->Fraction();
  if (!playerCamera) playerCamera = PlayerCameraManager::I();  // a rig made after the bar
  if (const PlayerCameraManager* rig = playerCamera.get()) {
    // Taken at the bar's own height, so the bar only turns about the vertical.
    core::Vec3 look = rig->transform().position();
    look.y = transform().position().y;
    transform().LookAt(look);
  }
}

VAROKETT_COMPONENT(CarHealthLine);

}  // namespace game
