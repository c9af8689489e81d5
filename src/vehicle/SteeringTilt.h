#pragma once
// Tilt steering: the device's smoothed sideways acceleration as a steering value.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

// The tilt formula of the HUD with its own smoothing, for development scenes.
class SteeringTilt : public engine::Component {
 public:
  core::Vec3 accel{0.0f};  // smoothed device acceleration (g)
  float filter = 5.0f;     // smoothing rate (1/s), typical 5

  template <class V>
  void Visit(V& v) {
    v("filter", filter);
  }

  float TiltInput();
};

// The smoothed sideways tilt, limited to -1..1; `accel` keeps the smoothing state.
float TiltSteer(core::Vec3& accel, core::Vec3 deviceAcceleration, float filter, float dt);

}  // namespace game
