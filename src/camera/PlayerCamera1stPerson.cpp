/*
 * Mounts the camera at the car's driver eye anchor through its override of Anchor.
 */
#include "camera/PlayerCamera1stPerson.h"

#include "camera/CarCameraAnchors.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(PlayerCamera1stPerson);

engine::Entity* PlayerCamera1stPerson::Anchor(const CarCameraAnchors& car) const { return car.DriverEyeAnchor(); }

}  // namespace game
