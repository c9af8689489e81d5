#pragma once
// Every catalogue car parked side by side for a picture: four to a row, three rows, right
// sides to the camera, each in its own paint and wheel style with its saveID as race
// number, on a plain floor under a sun. Loads the catalogue and customization data when
// they are not loaded yet.
#include <vector>

#include "engine/Entity.h"
#include "engine/Scene.h"

namespace game {

// Builds the line-up into `scene` and returns the cars in saveID order.
std::vector<engine::Entity*> BuildCarLineup(engine::Scene& scene);

}  // namespace game
