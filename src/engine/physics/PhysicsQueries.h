#pragma once
// Results and options of the physics world's queries.
#include <limits>

#include "core/Math.h"
#include "engine/scene/CollisionMatrix.h"

namespace engine {

class Collider;
class Entity;
class Rigidbody;

// Whether a query sees trigger colliders; UseWorldSetting reads PhysicsWorld::queriesHitTriggers.
enum class QueryTriggers { UseWorldSetting, Ignore, Collide };

struct RaycastHit {
  core::Vec3 point{0.0f};   // world point hit
  core::Vec3 normal{0.0f};  // surface normal there
  float distance = 0.0f;    // from the ray origin (m)
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
  int triangleIndex = -1;          // for triangle meshes, else -1
  Entity* entity() const;          // the collider's entity
};

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

}  // namespace engine
