#include "engine/physics/WheelCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/physics/detail/PhysicsDetail.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(engine::WheelCollider);

namespace engine {

using physics::FromBt;
using physics::ObjectRec;
using physics::ToBt;

namespace {

// The wheel's ray sees solid colliders on the layers its car collides with, never its own car.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self, int mask)
      : ClosestRayResultCallback(from, to), self_(self), mask_(mask) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact on large boxes
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if ((proxy->m_collisionFilterGroup & mask_) == 0) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self_) return false;
    const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
    if (rec == nullptr || rec->trigger) return false;
    // Loose boxes, box-built bodies and track-wide meshes are answered here, without Bullet.
    auto& self = *const_cast<WheelRay*>(this);
    return !physics::ClosestDirectHit(self, o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  const btCollisionObject* self_;
  int mask_;
  int part = -1;
};

constexpr float kBumpStopFactor = 10.0f;
constexpr float kRadToRpm = 60.0f / (2.0f * 3.14159265358979f);

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Effective mass of a body at offset r (from its centre of mass) along dir.
float EffectiveMass(const btRigidBody& rb, const btVector3& r, const btVector3& dir) {
  const btVector3 rn = r.cross(dir);
  const float inv = rb.getInvMass() + (rb.getInvInertiaTensorWorld() * rn).dot(rn);
  return inv > 0.0f ? 1.0f / inv : 0.0f;
}

// A tyre's share of holding its car still along one ground direction: stop the share of the
// body's speed there (through the effective mass at the tyre) and carry the share of the
// whole weight's pull along it (through the whole mass, which gravity acts on), up to the
// tyre's static grip.
struct Hold {
  float effectiveMass;  // kg, this tyre's share
  float mass;           // kg, this tyre's share of the body
  float staticGrip;     // N

  float Force(float speed, float gravityAlong, float dt) const {
    return std::clamp(-(effectiveMass * speed / dt + mass * gravityAlong), -staticGrip, staticGrip);
  }
};

}  // namespace

float WheelFrictionCurve::Evaluate(float slip) const {
  const float s = std::fabs(slip);
  if (extremumSlip <= 0.0f) return s > 0.0f ? asymptoteValue : 0.0f;
  if (s <= extremumSlip) {
    // Quadratic ease-out: passes (0, 0), flat at the extremum.
    const float u = s / extremumSlip;
    return extremumValue * u * (2.0f - u);
  }
  if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
  const float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  return extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
}

float WheelFrictionCurve::StaticGrip() const { return stiffness * std::max(extremumValue, asymptoteValue); }

WheelCollider::WheelCollider() = default;

WheelCollider::~WheelCollider() {
  if (world_ != nullptr) world_->impl().RemoveWheel(*this);
}

void WheelCollider::OnEnable() {
  world_ = &PhysicsWorld::Of(scene());
  world_->impl().AddWheel(*this);
  travel_ = suspensionDistance;
}

void WheelCollider::OnDisable() {
  if (world_ != nullptr) world_->impl().RemoveWheel(*this);
  grounded_ = false;
  hit_ = WheelHit{};
}

float WheelCollider::rpm() const { return spin_ * kRadToRpm; }

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  hit = grounded_ ? hit_ : WheelHit{};
  return grounded_;
}

void WheelCollider::GetWorldPose(core::Vec3& position, core::Quat& rotation) const {
  const Transform& t = transform();
  if (body_ == nullptr || !body_->impl().inWorld) {
    position = t.TransformPoint(center);
    rotation = t.rotation();
    return;
  }
  const btTransform& xf = body_->impl().rb->getWorldTransform();
  const core::Quat bodyRot = FromBt(xf.getRotation());
  const core::Vec3 bodyPos = FromBt(xf.getOrigin()) - bodyRot * FromBt(body_->impl().com);
  const core::Vec3 up = bodyRot * core::kVecUp;
  position = bodyPos + bodyRot * attachLocal_ - up * travel_;
  const core::Quat steer = glm::angleAxis(glm::radians(steerAngle), core::kVecUp);
  const core::Quat spin = glm::angleAxis(glm::radians(spinAngle_), core::kVecRight);
  rotation = bodyRot * steer * rotLocal_ * spin;
}

void WheelCollider::AimRay() {
  physics::BodyImpl& bi = body_->impl();
  // Attachment in the body's frame: cheap when the wheel hangs directly under the body.
  const Transform& t = transform();
  const Transform& bt = body_->transform();
  if (t.parent() == &bt) {
    const core::Vec3 s = t.localScale();
    attachLocal_ = t.localPosition() + t.localRotation() * (center * s);
    rotLocal_ = t.localRotation();
  } else {
    const core::Quat inv = glm::inverse(bt.rotation());
    attachLocal_ = inv * (t.TransformPoint(center) - bt.position());
    rotLocal_ = inv * t.rotation();
  }
  const btTransform& xf = bi.rb->getWorldTransform();
  const btVector3 attach = xf * (ToBt(attachLocal_) - bi.com);
  const btVector3 up = quatRotate(xf.getRotation(), btVector3(0, 1, 0));
  // The ray starts a radius above the attachment so a wheel pressed past its stop still
  // finds the ground (the bump stop then pushes back).
  rayFrom_ = FromBt(attach + up * radius);
  rayTo_ = FromBt(attach - up * (suspensionDistance + radius));
}

void WheelCollider::Step(physics::WorldImpl& world, float dt) {
  physics::BodyImpl& bi = body_->impl();
  btRigidBody& rb = *bi.rb;
  const btTransform& xf = rb.getWorldTransform();
  const btQuaternion q = xf.getRotation();
  const btVector3 com = xf.getOrigin();
  const btVector3 up = quatRotate(q, btVector3(0, 1, 0));
  const btVector3 rayStart = ToBt(rayFrom_), rayEnd = ToBt(rayTo_);
  const float length = suspensionDistance + 2.0f * radius;

  const float inertia = std::max(0.5f * mass * radius * radius, 1e-4f);
  const float brakeStep = std::max(0.0f, brakeTorque) * dt / inertia;
  // Motor and damping (implicit, so any rate is stable).
  float spin = (spin_ + motorTorque * dt / inertia) / (1.0f + std::max(0.0f, wheelDampingRate) * dt / inertia);

  WheelRay ray(rayStart, rayEnd, &rb, rb.getBroadphaseHandle()->m_collisionFilterMask);
  physics::RaycastAmong(world.rayCandidates, ray);
  if (!ray.hasHit()) {
    grounded_ = false;
    travel_ = suspensionDistance;
    hit_ = WheelHit{};
    spin = spin > 0.0f ? std::max(0.0f, spin - brakeStep) : std::min(0.0f, spin + brakeStep);
    spin_ = spin;
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(spin_ * dt), 360.0f);
    if (spinAngle_ < 0.0f) spinAngle_ += 360.0f;
    return;
  }

  const btVector3 point = ray.m_hitPointWorld;
  btVector3 normal = ray.m_hitNormalWorld;
  normal.normalize();
  const float rawTravel = ray.m_closestHitFraction * length - 2.0f * radius;  // wheel centre below the attachment
  travel_ = std::clamp(rawTravel, 0.0f, suspensionDistance);
  grounded_ = true;

  // Ground velocity (a moving body under the wheel) and the tyre's velocity over it.
  const auto* groundRec = static_cast<const ObjectRec*>(ray.m_collisionObject->getUserPointer());
  btRigidBody* ground = nullptr;
  if (groundRec->body != nullptr && groundRec->collider == nullptr) {
    ground = groundRec->body->impl().rb.get();
    if (ground->isStaticObject()) ground = nullptr;
  }
  const btVector3 appPoint = point + up * forceAppPointDistance;
  btVector3 v = rb.getVelocityInLocalPoint(point - com);
  if (ground != nullptr) v -= ground->getVelocityInLocalPoint(point - ground->getWorldTransform().getOrigin());

  // Suspension.
  const float freeTravel = suspensionDistance * (1.0f - std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f));
  // Past the stop the suspension is ten times as stiff.
  const float compression = freeTravel - travel_ + (rawTravel < 0.0f ? -rawTravel * kBumpStopFactor : 0.0f);
  const float compressionSpeed = -v.dot(up);
  const float load = std::max(0.0f, suspensionSpring.spring * compression + suspensionSpring.damper * compressionSpeed);

  // Tyre frame on the ground.
  const btQuaternion steerQ(btVector3(0, 1, 0), btRadians(steerAngle));
  btVector3 forward = quatRotate(q * steerQ, btVector3(0, 0, 1));
  forward -= normal * forward.dot(normal);
  if (forward.length2() < 1e-8f) forward = quatRotate(q, btVector3(0, 0, 1));
  forward.normalize();
  const btVector3 side = normal.cross(forward);  // to the right (Y up, Z forward, X right)

  const float vf = v.dot(forward);
  const float vs = v.dot(side);
  const float slipDen = std::max(std::fabs(vf), kSlipSpeedFloor);
  const float groundSpeed = std::sqrt(vf * vf + vs * vs);
  const float shareCount = static_cast<float>(std::max(bi.wheelCount, 1));
  const float holderCount = static_cast<float>(std::max(bi.brakedWheelCount, 1));
  const btVector3 r = appPoint - com;
  const float effectiveF = EffectiveMass(rb, r, forward);
  const float massF = effectiveF / shareCount;
  const float massS = EffectiveMass(rb, r, side) / shareCount;
  const float bodyMass = rb.getInvMass() > 0.0f ? 1.0f / rb.getInvMass() : 0.0f;
  const btVector3 gravity = rb.getGravity();
  const float stick = groundSpeed < kStickSpeed ? 1.0f - groundSpeed / kStickSpeed : 0.0f;
  const float settle = bi.drivenWheelCount == 0 ? std::max(0.0f, 1.0f - groundSpeed / kSettleSpeed) : 0.0f;
  const float resistance = std::max(0.0f, rollingResistance) + kSettleResistance * settle;
  const float rollStep = load * resistance * radius * dt / inertia;

  // Forward: a locked wheel drags the car; otherwise the tyre and the spin meet halfway.
  // Only the braked wheels hold the car along its length, so they share that hold.
  float forwardForce = 0.0f;
  float forwardSlip = 0.0f;
  bool locked = brakeStep > 0.0f && std::fabs(spin) <= brakeStep;
  if (locked) {
    forwardSlip = -vf / slipDen;
    const float grip = load * forwardFriction.stiffness * forwardFriction.Evaluate(forwardSlip);
    float f = -Sign(vf) * std::min(grip, massF * std::fabs(vf) / dt);
    if (stick > 0.0f) {
      const Hold hold{effectiveF / holderCount, bodyMass / holderCount, load * forwardFriction.StaticGrip()};
      f += (hold.Force(vf, gravity.dot(forward), dt) - f) * stick;
    }
    if (std::fabs(f) * radius <= std::max(0.0f, brakeTorque)) {
      forwardForce = f;
      spin = 0.0f;
    } else {
      locked = false;
    }
  }
  if (!locked) {
    const float slipVel = spin * radius - vf;
    forwardSlip = slipVel / slipDen;
    const float grip = load * forwardFriction.stiffness * forwardFriction.Evaluate(forwardSlip);
    const float coupled = 1.0f / (1.0f / std::max(massF, 1e-6f) + radius * radius / inertia);
    forwardForce = Sign(slipVel) * std::min(grip, coupled * std::fabs(slipVel) / dt);
    spin -= forwardForce * radius * dt / inertia;
    const float slowStep = brakeStep + rollStep;
    spin = spin > 0.0f ? std::max(0.0f, spin - slowStep) : std::min(0.0f, spin + slowStep);
  }

  // Sideways: against the slide, never past stopping it; sticky when nearly still, every
  // wheel taking its share.
  const float sidewaysSlip = vs / slipDen;
  const float sideGrip = load * sidewaysFriction.stiffness * sidewaysFriction.Evaluate(sidewaysSlip);
  float sideForce = -Sign(vs) * std::min(sideGrip, massS * std::fabs(vs) / dt);
  if (stick > 0.0f) {
    const Hold hold{massS, bodyMass / shareCount, load * sidewaysFriction.StaticGrip()};
    sideForce += (hold.Force(vs, gravity.dot(side), dt) - sideForce) * stick;
  }

  // The suspension pushes along the ground normal, the tyre in the ground plane.
  const btVector3 total = normal * load + forward * forwardForce + side * sideForce;
  rb.applyForce(total, appPoint - com);
  if (ground != nullptr) {
    ground->applyForce(-total, appPoint - ground->getWorldTransform().getOrigin());
    ground->activate(true);
  }

  spin_ = spin;
  spinAngle_ = std::fmod(spinAngle_ + glm::degrees(spin_ * dt), 360.0f);
  if (spinAngle_ < 0.0f) spinAngle_ += 360.0f;

  hit_.point = FromBt(point);
  hit_.normal = FromBt(normal);
  hit_.forwardDir = FromBt(forward);
  hit_.sidewaysDir = FromBt(side);
  hit_.force = load;
  hit_.forwardSlip = forwardSlip;
  hit_.sidewaysSlip = sidewaysSlip;
  hit_.collider = physics::WorldImpl::Resolve(ray.m_collisionObject, groundRec->collider ? -1 : ray.part);
}

}  // namespace engine
