#include "camera/PlayerCameraWheel.h"

#include "camera/CarCameraAnchors.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(PlayerCameraWheel);

engine::Entity* PlayerCameraWheel::Anchor(const CarCameraAnchors& car) const { return car.LeftWheelAnchor(); }

void PlayerCameraWheel::Disable() {
  PlayerCameraOnCar::Disable();
  // Off the wheel for certain, whatever the base did.
  transform().SetParent(nullptr, true);
}

}  // namespace game
