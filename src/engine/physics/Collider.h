#pragma once
// A collision shape on an entity. Colliders on an entity with a Rigidbody, or on its
// children (down to the next Rigidbody), form that body's compound shape; colliders with
// no body above them are static scenery. A trigger collider never pushes anything: it
// reports OnTriggerEntered / OnTriggerLeft instead of contacts.
//
// Shape parameters are read when the collider is switched on; after changing them (or
// moving static scenery) call Refresh().
#include <memory>

#include "core/Math.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/scene/Component.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics {
struct ColliderImpl;
class WorldImpl;
}  // namespace physics

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger = false;   // reports overlaps instead of colliding
  core::Vec3 center{0.0f};  // shape centre in the entity's local frame (m)

  // Surface material; none means the world's default surface.
  const std::shared_ptr<PhysicMaterial>& material() const { return material_; }
  void SetMaterial(std::shared_ptr<PhysicMaterial> material);
  void SetTrigger(bool trigger);

  // The body this collider belongs to (none for static scenery).
  Rigidbody* attachedRigidbody() const;
  // Point on (or inside) this collider closest to a world point.
  core::Vec3 ClosestPoint(core::Vec3 worldPoint) const;
  // World-space box around the collider (min, max).
  void GetBounds(core::Vec3& min, core::Vec3& max) const;
  // Rebuilds the shape from its parameters and re-reads its placement.
  void Refresh();

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Visit(V& v) {
    v("isTrigger", isTrigger);
    v("center", center);
  }

  physics::ColliderImpl& impl() const { return *impl_; }

 protected:
  friend class physics::WorldImpl;
  // Builds the Bullet shape (owned by impl) with the entity's world scale applied.
  virtual void BuildShape(physics::ColliderImpl& impl, core::Vec3 lossyScale) const = 0;
  // Volume used to share the body's mass among its colliders (m^3).
  virtual float Volume(core::Vec3 lossyScale) const = 0;

 private:
  std::shared_ptr<PhysicMaterial> material_;
  std::unique_ptr<physics::ColliderImpl> impl_;
  PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
