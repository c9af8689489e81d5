#pragma once
// The player's driver: every frame it reads the driving HUD's four inputs and writes them
// into the car's controller. It also carries the camera anchors the player cameras hang on.
#include "core/Math.h"
#include "engine/Component.h"
#include "engine/Entity.h"
#include "engine/Ref.h"

namespace game {

class Mox_CarControllerV3;
class MobileControls;

class CarPlayer : public engine::Component {
 public:
  // Camera anchors on the car (child objects of the car template).
  engine::Ref<engine::Entity> cameraFP;      // driver's eye point
  engine::Ref<engine::Entity> cameraHood;    // on the bonnet
  engine::Ref<engine::Entity> cameraWheelL;  // beside the left front wheel
  engine::Ref<engine::Entity> cameraWheelR;  // beside the right front wheel
  engine::Ref<Mox_CarControllerV3> car_controller;
  core::Vec4 input{0.0f};  // last inputs: x accelerate, y brake, z steer, w boost
  engine::Ref<MobileControls> mobile;

  template <class V>
  void Visit(V& v) {
    v("cameraFP", cameraFP);
    v("cameraHood", cameraHood);
    v("cameraWheelL", cameraWheelL);
    v("cameraWheelR", cameraWheelR);
  }
};

}  // namespace game
