#pragma once
// A steering wheel on the screen turned by dragging a finger round its centre. It turns
// up to `maximumAngle` each way (more than one revolution, like a real wheel), springs
// back to centre when let go, and gives -1 (full left) .. 1 (full right).
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIRect.h"

namespace game {

class UISteeringWheel : public engine::Component {
 public:
  static constexpr int kHookOrder = -20;  // turns before the HUD reads it
  // A finger this close to the centre has no clear direction, so it does not turn the wheel (px).
  static constexpr float kDeadRadius = 20.0f;

  engine::Ref<engine::UIRect> wheel;  // the wheel image; this entity's rectangle when empty
  float maximumAngle = 500.0f;        // lock to lock each way (deg), typical 500
  float wheelFreeSpeed = 200.0f;      // spring-back speed when let go (deg/s), typical 200
  float steerInput = 0.0f;            // -1 left .. 1 right
  float wheelAngle = 0.0f;            // current turn, counter-clockwise positive (deg)
  bool wheelBeingHeld = false;
  core::Rect wheelPosition;      // the wheel's screen rectangle, origin upper left (px)
  core::Vec2 wheelCenter{0.0f};  // the wheel's centre, origin lower left (px)
  float wheelTempAngle = 0.0f;   // finger angle from up at the last frame (deg)
  core::Vec2 touchPos{0.0f};     // the holding finger (px, origin lower left)

  template <class V>
  void Visit(V& v) {
    v("wheel", wheel);
    v("maximumAngle", maximumAngle);
    v("wheelFreeSpeed", wheelFreeSpeed);
  }

  void OnBegin() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void MeasureWheel();
};

}  // namespace game
