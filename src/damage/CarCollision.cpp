/*
 * Filters a car's contacts, queues the accepted ones with the CollisionManager and later takes the
 * blow back through Damage, which lowers overall health before hitting the part boxes. The box
 * test uses the pose stored by FixedUpdateCC and the manager uses the stored velocity, so both go
 * stale unless that runs every physics step.
 */
#include "damage/CarCollision.h"

#include "damage/CarDamageLinks.h"
#include "damage/CarPart.h"
#include "damage/CollisionManager.h"
#include "damage/GameHealth.h"
#include "damage/MeshDeform.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Transform.h"

namespace game {

bool CarriesPlayerDriver(const engine::Entity& car) {
  for (const auto& c : car.components()) {
    if (c->alive() && c->type().name == "CarPlayer") return true;
  }
  return false;
}

void CarCollision::OnCreate() {
  m_rigidbody = GetComponent<engine::Rigidbody>();
  health = GetComponent<GameHealth>();
  if (!meshDeformer) meshDeformer = GetComponent<MeshDeform>();
}

void CarCollision::OnBegin() { isPlayer = CarriesPlayerDriver(entity()); }

CarDamageLook* CarCollision::Look() const { return entity().GetComponent<CarDamageLook>(); }

void CarCollision::OnContact(const engine::Contact& c) {
  if (c.points.empty()) return;
  if (glm::length(c.relativeVelocity) < minCollisionForce) return;
  // The manager reads this when it works through its queue, so a later contact accepted before
  // then replaces the speed and point it uses.
  lastCollision = {c.relativeVelocity, c.points.front().point, true};
  if (CollisionManager* manager = CollisionManager::I()) manager->AddCollision(c, *this);
  if (isPlayer) {
    if (auto* feedback = entity().GetComponent<PlayerCarFeedback>()) feedback->CrashContact(c);
  }
  if (MeshDeform* deformer = meshDeformer.get()) {
    // The deformer gets the squared closing speed: 10 m/s arrives as 100.
    deformer->Deform(c.points, glm::dot(c.relativeVelocity, c.relativeVelocity));
  }
}

void CarCollision::FixedUpdateCC() {
  if (m_rigidbody != nullptr) lastVelocity = m_rigidbody->velocity();
  lastPosition = transform().position();
  lastRotation = transform().rotation();
}

void CarCollision::Damage(std::span<const engine::ContactPoint> contacts, float damage) {
  if (GameHealth* h = health.get()) h->ChangeHealth(-damage);
  const float partDamage = damage / DamageStrength(Look());
  // Written as a negation so that NaN is rejected along with zero and negative damage.
  if (!(partDamage > 0.0f)) return;
  for (const engine::Ref<CarPart>& ref : carParts) {
    CarPart* part = ref.get();
    if (part == nullptr) continue;
    for (const engine::ContactPoint& p : contacts) {
      if (PointInOABB(p.point, part->boxSizeHalf, part->relCarCenterOffset)) {
        part->Hit(partDamage * 10.0f, false);
        // One hit per part, however many contact points lie in its box.
        break;
      }
    }
  }
}

bool CarCollision::PointInOABB(core::Vec3 point, core::Vec3 boxSizeHalf, core::Vec3 boxOffset) const {
  const core::Vec3 local = core::Inverse(lastRotation) * (point - lastPosition) - boxOffset;
  for (int axis = 0; axis < 3; ++axis) {
    // Strict on both sides, so a point on a face is outside and a zero-sized box contains nothing.
    if (!(-boxSizeHalf[axis] < local[axis] && local[axis] < boxSizeHalf[axis])) return false;
  }
  return true;
}

VAROKETT_COMPONENT(CarCollision);

}  // namespace game
