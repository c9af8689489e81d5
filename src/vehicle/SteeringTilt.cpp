/*
 * Smooths the device acceleration and reads a steering value from it; the smoothing state stays in
 * the caller's vector between calls.
 */
#include "vehicle/SteeringTilt.h"

#include "engine/data/Reflection.h"
#include "engine/input/Input.h"
#include "engine/scene/Clock.h"

namespace game {

float TiltSteer(core::Vec3& accel, core::Vec3 deviceAcceleration, float filter, float dt) {
  accel = core::Lerp(accel, deviceAcceleration, filter * dt);
  core::Vec3 v(-accel.y, accel.x, 0.0f);
  // Only vectors longer than 1 are shortened: (0, 2, 0) steers 1, while (0, 0.3, 0) stays 0.3.
  if (glm::length(v) > 1.0f) v = glm::normalize(v);
  return v.y;
}

float SteeringTilt::TiltInput() {
  return TiltSteer(accel, engine::Input::Current().acceleration(), filter, clock().deltaTime);
}

VAROKETT_COMPONENT(SteeringTilt);

}  // namespace game
