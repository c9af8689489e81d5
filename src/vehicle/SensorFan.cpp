/*
 * Turns one cast of nine rays into a brake request and a steering value. Ray 0 decides braking,
 * and the other hits are blended in table order, so reordering the table changes the steering.
 */
#include "vehicle/SensorFan.h"

#include "engine/physics/PhysicsWorld.h"

namespace game {

void CastSensorFan(engine::PhysicsWorld& physics, const engine::Entity& self, core::Vec3 origin, core::Vec3 up,
                   core::Vec3 forward, const SensorFanRange& range, float sensitivity, engine::LayerMask layers,
                   SensorFanReading& out) {
  constexpr int kRays = SensorFanReading::kRays;
  struct Ray {
    float angle, length, pull, scale;
  };
  const float a = sensitivity;
  // The 15- and 7-degree rays measure against the forward length, so their hits beyond it
  // give the whole correction.
  const Ray rays[kRays] = {
      {0.0f, range.forward, 0.0f, 0.0f},
      {30.0f, range.wideAngle, -a, range.wideAngle},
      {-30.0f, range.wideAngle, a, range.wideAngle},
      {15.0f, range.shortAngle, -0.5f * a, range.forward},
      {-15.0f, range.shortAngle, 0.5f * a, range.forward},
      {7.0f, range.shortAngle, -0.5f * a, range.forward},
      {-7.0f, range.shortAngle, 0.5f * a, range.forward},
      {90.0f, range.sideways, -a, range.sideways},
      {-90.0f, range.sideways, a, range.sideways},
  };
  engine::PhysicsWorld::FanRay fan[kRays];
  for (int i = 0; i < kRays; ++i) fan[i] = {core::FromAxisAngle(up, rays[i].angle) * forward, rays[i].length};
  const unsigned hitMask =
      physics.RaycastFanIgnoring(self, origin, fan, kRays, out.hits, layers, engine::QueryTriggers::Ignore);
  out.avoidanceSteer = 0.0f;
  // Bit i of the mask belongs to ray i, so bit 0 is the ray straight ahead.
  out.shouldBrake = (hitMask & 1u) != 0;
  out.anyHit = hitMask != 0;
  if (out.shouldBrake) out.hit = out.hits[0];
  for (int i = 1; i < kRays; ++i) {
    if ((hitMask & (1u << i)) == 0) continue;
    out.hit = out.hits[i];
    const Ray& r = rays[i];
    // With sensitivity 1 and a wide range of 8, a hit at 4 m on the 30-degree ray gives -0.5; one
    // at 4 m on the -30-degree ray then moves that halfway towards 1, to 0.25.
    out.avoidanceSteer = core::Lerp(out.avoidanceSteer, r.pull, r.scale > 0.0f ? out.hit.distance / r.scale : 1.0f);
  }
}

}  // namespace game
