#pragma once
// A development keyboard driver: the "Vertical" axis is gas (up) and brake (down, which
// reverses a standing car), "Horizontal" steers, left Shift is nitro.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

class Mox_CarControllerV3;

class CarTestControls : public engine::Component {
 public:
  engine::Ref<Mox_CarControllerV3> car_controller;
  core::Vec4 input{0.0f};  // last inputs: x accelerate, y brake, z steer, w boost

  template <class V>
  void Visit(V&) {}

  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace game
