/*
 * Passes settings, state reads and pushes from game code to a Bullet rigid body held in BodyImpl.
 * Enabling registers the body with the scene's PhysicsWorld, and disabling removes it. Most calls
 * go through live() first, which lets a pending sync finish before the Bullet body is touched.
 * Changes to mass and centre of mass only mark the body dirty for that sync, while settings such
 * as drag and gravity are applied straight away. Bullet keeps a body's origin at its centre of
 * mass, so entity positions are worked out through the stored com offset.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/physics/detail/PhysicsDetail.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(engine::Rigidbody);

namespace engine {

using physics::BodyImpl;
using physics::FromBt;
using physics::ToBt;

Rigidbody::Rigidbody() : impl_(std::make_unique<BodyImpl>()) {}

Rigidbody::~Rigidbody() {
  // world_ stays set after OnDisable, so the registered flag tells whether there is still
  // something to remove.
  if (world_ != nullptr && impl_->registered) world_->impl().RemoveBody(*this);
}

void Rigidbody::OnEnable() {
  world_ = &PhysicsWorld::Of(scene());
  world_->impl().AddBody(*this);
}

void Rigidbody::OnDisable() {
  if (world_ != nullptr) world_->impl().RemoveBody(*this);
}

// Though const, this can run a world-wide Sync, when the body is registered but not yet in the
// world or has dirty settings. inWorld is read again afterwards because the sync may have changed
// it; impl_->rb may be used only when this returns true.
bool Rigidbody::live() const {
  if (world_ == nullptr || !impl_->registered) return false;
  if (!impl_->inWorld || impl_->dirty) world_->impl().Sync();
  return impl_->inWorld;
}

// ---- settings ----

void Rigidbody::SetMass(float kg) {
  // The floor keeps zero and negative masses out of the solver.
  mass = std::max(kg, 1e-6f);
  if (world_ != nullptr && impl_->registered) {
    impl_->dirty = true;
    world_->impl().structureDirty = true;
  }
}

void Rigidbody::SetDrag(float factor) {
  drag = std::max(0.0f, factor);
  if (live()) world_->impl().ApplyBodySettings(*this);
}

void Rigidbody::SetAngularDrag(float factor) {
  angularDrag = std::max(0.0f, factor);
  if (live()) world_->impl().ApplyBodySettings(*this);
}

// Nothing is sent to Bullet here: SetAngularVelocity reads the field when it clamps, so a spin
// already above the new limit is not cut by this call.
void Rigidbody::SetMaxAngularVelocity(float radiansPerSecond) { maxAngularVelocity = std::max(0.0f, radiansPerSecond); }

void Rigidbody::SetUseGravity(bool on) {
  useGravity = on;
  if (live()) world_->impl().ApplyBodySettings(*this);
}

void Rigidbody::SetKinematic(bool on) {
  // An unchanged value returns early, which spares the body a needless removal and re-adding.
  if (isKinematic == on) return;
  isKinematic = on;
  if (live()) world_->impl().ReaddBody(*this);
}

void Rigidbody::SetConstraints(unsigned freezeFlags) {
  constraints = freezeFlags;
  if (live()) world_->impl().ApplyBodySettings(*this);
}

void Rigidbody::SetSleepThreshold(float speed) {
  sleepThreshold = std::max(0.0f, speed);
  if (live()) world_->impl().ApplyBodySettings(*this);
}

core::Vec3 Rigidbody::centerOfMass() const {
  // Called only for its sync, so that a centre of mass still waiting on a dirty body is settled
  // before com is read.
  live();
  return FromBt(impl_->com);
}

void Rigidbody::SetCenterOfMass(core::Vec3 local) {
  impl_->com = ToBt(local);
  impl_->comSet = true;
  if (world_ != nullptr && impl_->registered) {
    impl_->dirty = true;
    world_->impl().structureDirty = true;
  }
}

void Rigidbody::ResetCenterOfMass() {
  impl_->comSet = false;
  if (world_ != nullptr && impl_->registered) {
    impl_->dirty = true;
    world_->impl().structureDirty = true;
  }
}

core::Vec3 Rigidbody::worldCenterOfMass() const {
  if (!live()) return transform().TransformPoint(FromBt(impl_->com));
  return FromBt(impl_->rb->getWorldTransform().getOrigin());
}

// ---- state ----

core::Vec3 Rigidbody::velocity() const { return live() ? FromBt(impl_->rb->getLinearVelocity()) : core::Vec3(0.0f); }

void Rigidbody::SetVelocity(core::Vec3 v) {
  if (!live()) return;
  impl_->rb->setLinearVelocity(ToBt(v));
  // A sleeping body would keep the new velocity without moving, so it is woken. Setting zero
  // leaves a sleeper asleep.
  if (v != core::Vec3(0.0f)) impl_->rb->activate(true);
}

core::Vec3 Rigidbody::angularVelocity() const {
  return live() ? FromBt(impl_->rb->getAngularVelocity()) : core::Vec3(0.0f);
}

void Rigidbody::SetAngularVelocity(core::Vec3 w) {
  if (!live()) return;
  const float len = glm::length(w);
  // Scales the whole vector, so the spin axis is kept: (0, 14, 0) with a limit of 7 becomes (0, 7,
  // 0).
  if (len > maxAngularVelocity && len > 0.0f) w *= maxAngularVelocity / len;
  impl_->rb->setAngularVelocity(ToBt(w));
  if (w != core::Vec3(0.0f)) impl_->rb->activate(true);
}

core::Vec3 Rigidbody::GetPointVelocity(core::Vec3 worldPoint) const {
  if (!live()) return core::Vec3(0.0f);
  const btRigidBody& rb = *impl_->rb;
  // Bullet wants the offset from the centre of mass and returns v + w x offset. With v (0, 0, 10),
  // w (0, 2, 0) and offset (1, 0, 0) the point moves at (0, 0, 8).
  return FromBt(rb.getVelocityInLocalPoint(ToBt(worldPoint) - rb.getWorldTransform().getOrigin()));
}

core::Vec3 Rigidbody::position() const {
  if (!live()) return transform().position();
  const btTransform& xf = impl_->rb->getWorldTransform();
  // Steps back from the centre of mass to the entity's origin: with com (0, 0.5, 0), no rotation
  // and a Bullet origin at y = 2, the entity is at y = 1.5.
  return FromBt(xf.getOrigin()) - FromBt(xf.getRotation()) * FromBt(impl_->com);
}

core::Quat Rigidbody::rotation() const {
  if (!live()) return transform().rotation();
  return FromBt(impl_->rb->getWorldTransform().getRotation());
}

void Rigidbody::GetInterpolatedPose(core::Vec3& position, core::Quat& rotation) const {
  // Checks inWorld directly instead of calling live(), so drawing never triggers a sync.
  if (world_ == nullptr || !impl_->inWorld) {
    position = transform().position();
    rotation = transform().rotation();
    return;
  }
  const physics::WorldImpl& w = world_->impl();
  const float step = w.lastDt > 0.0f ? w.lastDt : 0.02f;
  // Blends from the previous pose to the current one, so the drawn body trails the simulation by
  // up to a step. With a 0.02 s step and the clock 0.005 s past its end, t is 0.25. The clamp
  // stops it running beyond the last known pose.
  const float t = std::clamp(static_cast<float>((clock().time - w.lastStepEnd) / step), 0.0f, 1.0f);
  position = glm::mix(impl_->prevPos, impl_->curPos, t);
  rotation = glm::slerp(impl_->prevRot, impl_->curRot, t);
}

// ---- forces ----

void Rigidbody::AddForce(core::Vec3 force, ForceMode mode) {
  if (!live() || isKinematic) return;
  btRigidBody& rb = *impl_->rb;
  const btVector3 f = ToBt(force);
  // Bullet divides forces and impulses by the mass, so the two mass-independent modes multiply by
  // it first: 2 m/s^2 on 1500 kg is applied as 3000 N.
  switch (mode) {
    case ForceMode::Force: rb.applyCentralForce(f); break;
    case ForceMode::Acceleration: rb.applyCentralForce(f * mass); break;
    case ForceMode::Impulse: rb.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: rb.applyCentralImpulse(f * mass); break;
  }
  rb.activate(true);
}

void Rigidbody::AddRelativeForce(core::Vec3 localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Rigidbody::AddTorque(core::Vec3 torque, ForceMode mode) {
  if (!live() || isKinematic) return;
  btRigidBody& rb = *impl_->rb;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: rb.applyTorque(t); break;
    case ForceMode::Impulse: rb.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration:
    case ForceMode::VelocityChange: {
      // Independent of the inertia: a change of angular velocity (or its rate).
      const btVector3 dw = mode == ForceMode::VelocityChange ? t : t * world_->impl().lastDt;
      // Writing the velocity directly bypasses the angular factor that Bullet's torque calls
      // apply, so it is multiplied in here to keep locked axes still. An acceleration of 3 rad/s^2
      // with a last step of 0.02 s adds 0.06 rad/s.
      rb.setAngularVelocity(rb.getAngularVelocity() + dw * rb.getAngularFactor());
      break;
    }
  }
  rb.activate(true);
}

void Rigidbody::AddRelativeTorque(core::Vec3 localTorque, ForceMode mode) { AddTorque(rotation() * localTorque, mode); }

void Rigidbody::AddForceAtPosition(core::Vec3 force, core::Vec3 worldPoint, ForceMode mode) {
  if (!live() || isKinematic) return;
  btRigidBody& rb = *impl_->rb;
  // The lever arm runs from the centre of mass, not the entity's origin; a push off that centre
  // also turns the body.
  const btVector3 rel = ToBt(worldPoint) - rb.getWorldTransform().getOrigin();
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: rb.applyForce(f, rel); break;
    case ForceMode::Acceleration: rb.applyForce(f * mass, rel); break;
    case ForceMode::Impulse: rb.applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: rb.applyImpulse(f * mass, rel); break;
  }
  rb.activate(true);
}

void Rigidbody::AddExplosionForce(float force, core::Vec3 position, float radius, float upwardsModifier,
                                  ForceMode mode) {
  if (!live() || isKinematic) return;
  const core::Vec3 com = worldCenterOfMass();
  const float distance = glm::length(com - position);
  if (radius > 0.0f && distance > radius) return;
  // At 4 m from a blast of radius 10 the strength is 0.6. A radius of zero or less means no limit
  // and no falloff.
  const float falloff = radius > 0.0f ? 1.0f - distance / radius : 1.0f;
  // Only the direction uses the lowered centre; distance and falloff were measured from the real
  // one.
  core::Vec3 dir = com - (position - core::kVecUp * upwardsModifier);
  const float len = glm::length(dir);
  // A body right on the centre has no direction to be pushed in, so it goes straight up.
  dir = len > 1e-6f ? dir / len : core::kVecUp;
  AddForce(dir * (force * falloff), mode);
}

void Rigidbody::MovePosition(core::Vec3 p) {
  if (isKinematic) {
    // Kept as a request for the next step; a second call before then replaces the first.
    impl_->movePos = p;
    impl_->hasMovePos = true;
  } else {
    transform().SetPosition(p);
  }
}

void Rigidbody::MoveRotation(core::Quat q) {
  if (isKinematic) {
    impl_->moveRot = glm::normalize(q);
    impl_->hasMoveRot = true;
  } else {
    transform().SetRotation(q);
  }
}

bool Rigidbody::IsSleeping() const { return live() && impl_->rb->getActivationState() == ISLAND_SLEEPING; }

void Rigidbody::Sleep() {
  if (!live()) return;
  btRigidBody& rb = *impl_->rb;
  // Clears the motion first, or the body would carry on with its old velocity once woken.
  rb.setLinearVelocity(btVector3(0, 0, 0));
  rb.setAngularVelocity(btVector3(0, 0, 0));
  rb.forceActivationState(ISLAND_SLEEPING);
}

void Rigidbody::WakeUp() {
  if (!live()) return;
  btRigidBody& rb = *impl_->rb;
  if (isKinematic || sleepThreshold <= 0.0f) {
    // These bodies must not fall asleep, so Bullet's deactivation is switched off for them instead
    // of merely being restarted.
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    rb.forceActivationState(ACTIVE_TAG);
    // Also resets Bullet's deactivation timer, so the body gets its full waiting time before it
    // may sleep again.
    rb.activate(true);
  }
}

}  // namespace engine
