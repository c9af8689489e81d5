/*
 * Ties each joint's time in the physics world to its enabled state. Enabling adds it to its
 * scene's world, while disabling or destroying it takes it out; the accessors read what the shared
 * impl holds.
 */
#include "engine/physics/Joint.h"

#include "engine/data/Reflection.h"
#include "engine/physics/detail/PhysicsDetail.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(engine::HingeJoint);
VAROKETT_COMPONENT(engine::FixedJoint);

namespace engine {

Joint::Joint() : impl_(std::make_unique<physics::JointImpl>()) {}

Joint::~Joint() {
  if (world_ != nullptr && impl_->registered) world_->impl().RemoveJoint(*this);
}

void Joint::OnEnable() {
  world_ = &PhysicsWorld::Of(scene());
  world_->impl().AddJoint(*this);
}

void Joint::OnDisable() {
  if (world_ != nullptr) world_->impl().RemoveJoint(*this);
}

float Joint::appliedForce() const { return impl_->lastForce; }

float HingeJoint::angle() const {
  auto& c = impl_->constraint;
  // Without a constraint there is no angle to measure, so it reads as zero.
  if (!c) return 0.0f;
  c->calculateTransforms();
  return btDegrees(c->getAngle(0));
}

}  // namespace engine
