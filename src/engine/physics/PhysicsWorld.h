#pragma once
// The scene's physics server (scene.GetOrAddSystem<PhysicsWorld>()). Each Simulate(dt)
// is exactly one step of dt:
//   1. bodies pick up transforms moved by game code, layer changes and kinematic moves
//   2. wheels cast their rays and apply suspension and tyre forces
//   3. the rigid-body step (contacts, joints, integration)
//   4. poses are written back to transforms; broken joints report
//   5. contact and trigger hooks, in a stable order (by collider creation order)
// Same scene and same inputs give bit-identical results in one build.
#include <memory>
#include <vector>

#include "core/Math.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/CollisionMatrix.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

class Scene;
class Collider;
class Entity;
class Rigidbody;
namespace physics {
class WorldImpl;
}

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  static PhysicsWorld& Of(Scene& scene);

  void Simulate(float dt) override;
  void OnEntityDestroyed(Entity& entity) override;

  core::Vec3 gravity() const;
  void SetGravity(core::Vec3 g);  // m/s^2, default (0, -9.81, 0)

  const CollisionMatrix& collisionMatrix() const;
  // Takes effect on the next step for every body.
  void SetCollisionMatrix(const CollisionMatrix& matrix);
  void SetLayerCollision(int a, int b, bool collides);

  // Surface of colliders without a material of their own.
  const std::shared_ptr<PhysicMaterial>& defaultMaterial() const;

  bool queriesHitTriggers = true;  // what QueryTriggers::UseWorldSetting means

  // ---- queries (see what the last step left in place) ----
  bool Raycast(core::Vec3 origin, core::Vec3 direction, RaycastHit& hit, float maxDistance = kInfiniteDistance,
               LayerMask layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // The nearest hit on anything outside `ignored`'s hierarchy (every collider under the same
  // root): a ray cast from inside a car that must not see the car itself. Cheaper than
  // RaycastAll and filtering, as the ignored bodies are never tested.
  bool RaycastIgnoring(const Entity& ignored, core::Vec3 origin, core::Vec3 direction, RaycastHit& hit,
                       float maxDistance = kInfiniteDistance, LayerMask layerMask = kAllLayers,
                       QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // Several rays from one origin, each giving what RaycastIgnoring would: hits[i] for
  // rays[i], and bit i of the result set when ray i hit. The objects near the origin are
  // gathered once for the whole fan, which makes a car's sensor rays cheap. At most 32 rays.
  struct FanRay {
    core::Vec3 direction{0.0f, 0.0f, 1.0f};
    float length = 0.0f;  // m
  };
  unsigned RaycastFanIgnoring(const Entity& ignored, core::Vec3 origin, const FanRay* rays, int count, RaycastHit* hits,
                              LayerMask layerMask = kAllLayers,
                              QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // Every hit along the ray, nearest first; returns the count. Clears `hits` first.
  int RaycastAll(core::Vec3 origin, core::Vec3 direction, std::vector<RaycastHit>& hits,
                 float maxDistance = kInfiniteDistance, LayerMask layerMask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // A sphere of `radius` swept from origin; colliders touching it at the start are not reported.
  bool SphereCast(core::Vec3 origin, float radius, core::Vec3 direction, RaycastHit& hit,
                  float maxDistance = kInfiniteDistance, LayerMask layerMask = kAllLayers,
                  QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // Colliders overlapping the volume, in creation order; returns the count. Clears `out` first.
  int OverlapSphere(core::Vec3 center, float radius, std::vector<Collider*>& out, LayerMask layerMask = kAllLayers,
                    QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  int OverlapBox(core::Vec3 center, core::Vec3 halfExtents, core::Quat rotation, std::vector<Collider*>& out,
                 LayerMask layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseWorldSetting);
  // Bodies whose broadphase box (their shape's box, a little larger while they move)
  // overlaps the box from `min` to `max`, each once, in no set order; returns the count.
  // Clears `out` first. No shape is tested, so it costs one walk of the broadphase: for
  // watching a wide area for bodies, whose own positions then tell where they are.
  int BodiesInBounds(core::Vec3 min, core::Vec3 max, std::vector<Rigidbody*>& out, LayerMask layerMask = kAllLayers);

  // Wall time the last step spent on the wheels (rays, suspension and tyre forces), for
  // the benchmarks that weigh the wheel model against others.
  double lastWheelSeconds() const;

  physics::WorldImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<physics::WorldImpl> impl_;
  friend class physics::WorldImpl;
};

}  // namespace engine
