#pragma once
// What a contact hook receives. Points and normals are seen from the receiving side:
// the normal points from the other collider towards the receiver (the way the receiver
// is pushed). The point list lives only for the duration of the hook: copy what you keep.
#include <span>

#include "core/Math.h"

namespace engine {

class Collider;
class Entity;
class Rigidbody;

struct ContactPoint {
  core::Vec3 point{0.0f};   // world position (midway between the two surfaces)
  core::Vec3 normal{0.0f};  // world normal, from the other collider towards the receiver
  float separation = 0.0f;  // negative while penetrating (m)
};

struct Contact {
  Collider* thisCollider = nullptr;  // the receiver's collider that touches
  Collider* collider = nullptr;      // the other collider
  Entity* entity = nullptr;          // the other collider's entity (not its root)
  Rigidbody* rigidbody = nullptr;    // the other's rigid body, if any
  // Velocity of the other side relative to the receiver at the first contact point, taken
  // before the step resolved the contact: its length is the closing speed.
  core::Vec3 relativeVelocity{0.0f};
  std::span<const ContactPoint> points;  // empty in OnContactEnded
};

}  // namespace engine
