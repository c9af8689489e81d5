/*
 * Drives the car on its own object from the keyboard each frame, through the same SendDriverInputs
 * as the player's car, so both follow one rule for gas, brake and nitro.
 */
#include "vehicle/CarTestControls.h"

#include <algorithm>

#include "engine/data/Reflection.h"
#include "engine/input/Input.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

void CarTestControls::OnCreate() {
  car_controller = GetComponent<Mox_CarControllerV3>();
  if (Mox_CarControllerV3* c = car_controller.get()) c->canControl = true;
}

void CarTestControls::OnFrame() {
  Mox_CarControllerV3* c = car_controller.get();
  if (c == nullptr) return;
  const engine::Input& in = engine::Input::Current();
  const float vertical = in.GetAxis("Vertical");
  const float accel = std::clamp(vertical, 0.0f, 1.0f);
  // The brake is a switch while the gas follows the axis: -0.2 gives brake 1 and gas 0, 0.4 gives
  // gas 0.4.
  const float brake = vertical < 0.0f ? 1.0f : 0.0f;
  const float steer = std::clamp(in.GetAxis("Horizontal"), -1.0f, 1.0f);
  const bool nitro = in.GetKey(engine::Key::LeftShift);
  input = {accel, brake, steer, nitro ? 1.0f : 0.0f};
  SendDriverInputs(*c, accel, brake, steer, nitro);
}

VAROKETT_COMPONENT(CarTestControls);

}  // namespace game
