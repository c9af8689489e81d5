#pragma once
// The test drive: one code-built car on a flat ground with asphalt, grass and sand areas
// and a few obstacles, driven like a race car: the driving HUD (touch or mouse), the
// keyboard or a gamepad, with a chase view, so the handling can be felt. Keys: W/S or
// arrows gas and brake (hold S to reverse), A/D steer, Space handbrake, Shift nitro, R
// resets the car. Gamepad: triggers, left stick, A nitro, X handbrake.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {

class Mox_CarControllerV3;

// R puts the car back on its wheels where it stands.
class TestDriveReset : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  void OnFrame() override;
};

// A camera that trails its target from behind and above.
class TestDriveChaseCamera : public engine::Component {
 public:
  engine::Ref<engine::Entity> target;  // what to follow
  float distance = 6.5f;               // behind the target (m), typical 6
  float height = 2.4f;                 // above the target (m), typical 2.5
  float smoothTime = 0.15f;            // how quickly it catches up (s), typical 0.15

  template <class V>
  void Visit(V& v) {
    v("target", target);
    v("distance", distance);
    v("height", height);
    v("smoothTime", smoothTime);
  }

  void OnAfterFrame() override;

 private:
  core::Vec3 velocity_{0.0f};
  bool placed_ = false;
};

// Builds the whole scene into `scene` and returns the car: the code-built test car, or
// with carID >= 0 that catalogue car in the player's saved paint and wheels.
Mox_CarControllerV3& BuildTestDrive(engine::Scene& scene, int carID = -1);

}  // namespace game
