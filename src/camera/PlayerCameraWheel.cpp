#include "camera/PlayerCameraWheel.h"

#include "engine/data/Reflection.h"
#include "vehicle/CarPlayer.h"

namespace game {

VAROKETT_COMPONENT(PlayerCameraWheel);

engine::Entity* PlayerCameraWheel::Anchor(const CarPlayer& player) const { return player.cameraWheelL.get(); }

void PlayerCameraWheel::Disable() {
  PlayerCameraOnCar::Disable();
  // Off the wheel for certain, whatever the base did.
  transform().SetParent(nullptr, true);
}

}  // namespace game
