/*
 * Turns two held buttons into a steering value each frame and sends it to the car as text.
 */
#include "vehicle/SteeringArrows.h"

#include <string>

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "vehicle/TouchButton.h"

namespace game {

void SteeringArrows::OnFrame() {
  if (!car) car = scene().FindWithTag("Car");
  const float dt = clock().deltaTime;
  if (left && left->pressed) {
    value = core::MoveTowards(value, -kHalfLock, kRate * dt);
  } else if (right && right->pressed) {
    value = core::MoveTowards(value, kHalfLock, kRate * dt);
  } else {
    // Release drops the value to 0 at once, while a held arrow needs 0.5 / 2 = 0.25 s to go from 0
    // to its end.
    value = 0.0f;
  }
  if (engine::Entity* target = car.get()) target->SendMessage("SetSteeringInput", std::to_string(value));
}

VAROKETT_COMPONENT(SteeringArrows);

}  // namespace game
