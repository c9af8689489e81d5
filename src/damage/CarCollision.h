#pragma once
// A car's side of collision damage. It notices the contacts its body makes, keeps the
// car's pose and velocity of its latest physics step, and spreads a blow over the car's
// health and the part boxes the contact points fall in. The scene's CollisionManager
// turns the queued contacts into blows one step later, so the speeds used are the ones
// from before the impact.
#include <span>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

class CarPart;
class CarDamageLook;
class GameHealth;
class MeshDeform;

class CarCollision : public engine::Component {
 public:
  // What is kept of the latest accepted contact: its closing speed and its first point.
  struct RecordedContact {
    core::Vec3 relativeVelocity{0.0f};  // the other side's velocity relative to this car (m/s)
    core::Vec3 firstPoint{0.0f};        // world position of the first contact point
    bool any = false;                   // a contact has been accepted
  };

  std::vector<engine::Ref<CarPart>> carParts;  // damageable boxes on the car; entries may be empty
  float minCollisionForce = 0.0f;              // contacts closing slower than this are ignored (m/s), typical 0
  engine::Ref<MeshDeform> meshDeformer;        // dents the car; the one on this object when left empty

  engine::Rigidbody* m_rigidbody = nullptr;  // the car's body, found at creation
  engine::Ref<GameHealth> health;            // found at creation
  bool isPlayer = false;                     // the car carries the player's driver; set at first activation

  RecordedContact lastCollision;
  core::Vec3 lastVelocity{0.0f};                  // body velocity at the car's latest physics step (m/s)
  core::Vec3 lastPosition{0.0f};                  // car position at that step (world)
  core::Quat lastRotation{core::IdentityQuat()};  // car rotation at that step (world)

  template <class V>
  void Visit(V& v) {
    v("carParts", carParts);
    v("minCollisionForce", minCollisionForce);
    v("meshDeformer", meshDeformer);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnContact(const engine::Contact& c) override;

  // Records the pose and velocity of this physics step (the vehicle controller calls it).
  void FixedUpdateCC();
  // A blow of `damage` health points through these contact points.
  void Damage(std::span<const engine::ContactPoint> contacts, float damage);
  // Whether a world point lies strictly inside a box of the car, placed by the recorded pose.
  bool PointInOABB(core::Vec3 point, core::Vec3 boxSizeHalf, core::Vec3 boxOffset) const;

  // The car's toughness and damage renderers (its info component), or null.
  CarDamageLook* Look() const;
};

}  // namespace game
