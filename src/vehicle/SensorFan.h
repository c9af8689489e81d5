#pragma once
// The nine-ray sensor fan the computer drivers share: the ray straight ahead asks for the
// brake, and each other ray that meets something steers away from it, a far hit pulling
// further than a near one. Each correction blends from what the rays before it left.
#include "core/Math.h"
#include "engine/physics/PhysicsQueries.h"

namespace engine {
class Entity;
class PhysicsWorld;
}  // namespace engine

namespace game {

struct SensorFanRange {
  float forward = 8.0f;      // ray straight ahead (m)
  float wideAngle = 8.0f;    // the 30-degree rays (m)
  float shortAngle = 10.0f;  // the 15- and 7-degree rays (m)
  float sideways = 4.0f;     // the 90-degree rays (m)
};

struct SensorFanReading {
  static constexpr int kRays = 9;
  bool shouldBrake = false;
  float avoidanceSteer = 0.0f;
  bool anyHit = false;
  engine::RaycastHit hit;          // the last counted hit
  engine::RaycastHit hits[kRays];  // each ray's hit this time
};

// Casts the fan from `origin` about `up`, leaving out the whole hierarchy of `self` and
// every trigger volume. `sensitivity` is the largest steering correction.
void CastSensorFan(engine::PhysicsWorld& physics, const engine::Entity& self, core::Vec3 origin, core::Vec3 up,
                   core::Vec3 forward, const SensorFanRange& range, float sensitivity, engine::LayerMask layers,
                   SensorFanReading& out);

}  // namespace game
