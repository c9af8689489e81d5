#pragma once
// Every catalogue car parked side by side for a picture: four to a row, three rows, right
// sides to the camera, each in its own paint and wheel style with its saveID as race
// number, on a plain floor under a sun. Loads the catalogue and customization data when
// they are not loaded yet.
#include <vector>

#include "core/Math.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {

class Mox_CarControllerV3;

// A copy of catalogue car `carID` (the first car when no car has that id) dressed with
// the player's saved paint, wheels, upgrade level and nitro; null without a catalogue.
Mox_CarControllerV3* SpawnCustomizedCar(engine::Scene& scene, int carID, core::Vec3 position, core::Quat rotation);

// Builds the line-up into `scene` and returns the cars in saveID order.
std::vector<engine::Entity*> BuildCarLineup(engine::Scene& scene);

}  // namespace game
