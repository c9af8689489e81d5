/*
 * Simulates a sprung, steered, driven and braked wheel as a ray cast down from a rigid body.
 * OnEnable registers the wheel with the physics world. Step then casts the ray, turns the hit
 * distance into spring load, splits the ground velocity into forward and sideways slip, and
 * applies the resulting forces to the body and to a moving body beneath. Wheels of one body share
 * a list of nearby objects, which GatherWheelCandidates fills and CastWheelRay filters for each
 * ray. Spin, travel and contact stay in members for rpm, GetGroundHit and GetWorldPose.
 */
#include "engine/WheelCollider.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/Entity.h"
#include "engine/PhysicsDetail.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"

VAROKETT_COMPONENT(engine::WheelCollider);

namespace engine {

using physics::FromBt;
using physics::ObjectRec;
using physics::ToBt;
using physics::WorldImpl;

namespace physics {

// The closest hit of a wheel's ray, with the mesh triangle or compound child it hit.
struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact on large boxes
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Read now because the shape info lasts only for this call; nearer hits overwrite it, so the
    // closest one remains.
    part = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  int part = -1;
};

namespace {

// The solid objects a car's wheels may touch: what its rays collide with, never the car.
struct WheelCandidates : btBroadphaseAabbCallback {
  WheelCandidates(std::vector<WorldImpl::WheelCandidate>& o, const btCollisionObject* s, int m)
      : out(o), self(s), mask(m) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if ((proxy->m_collisionFilterGroup & mask) == 0) return true;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self) return true;
    const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
    if (rec == nullptr || rec->trigger) return true;
    // The box is taken from the broadphase tree's leaf, so this cast holds only while the world
    // uses Bullet's dbvt broadphase.
    const btDbvtVolume& v = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
    out.push_back({o, v.Mins(), v.Maxs(), -1, IsLooseBox(o)});
    return true;
  }
  std::vector<WorldImpl::WheelCandidate>& out;
  const btCollisionObject* self;
  int mask;
};

}  // namespace

// Appends the objects near this body's rays to the vector shared by all bodies and remembers its
// own stretch as a start and a count. wheelLo and wheelHi must already enclose the rays.
void WorldImpl::GatherWheelCandidates(BodyImpl& bi) {
  constexpr btScalar kPad = 0.01f;  // m, round the rays' box
  const btRigidBody& rb = *bi.rb;
  bi.wheelCandidateStart = static_cast<int>(wheelCandidates_.size());
  WheelCandidates gather(wheelCandidates_, &rb, rb.getBroadphaseHandle()->m_collisionFilterMask);
  broadphase.aabbTest(bi.wheelLo - btVector3(kPad, kPad, kPad), bi.wheelHi + btVector3(kPad, kPad, kPad), gather);
  for (size_t i = static_cast<size_t>(bi.wheelCandidateStart); i < wheelCandidates_.size(); ++i) {
    WheelCandidate& c = wheelCandidates_[i];
    // Loose boxes are tested directly and need no height grid.
    if (!c.box) c.surface = owner.SurfaceOf(c.object);
  }
  bi.wheelCandidateCount = static_cast<int>(wheelCandidates_.size()) - bi.wheelCandidateStart;
}

// Finds the closest hit among the body's candidates, using the cheapest rejections first. The
// result is left in the ray callback.
void WorldImpl::CastWheelRay(BodyImpl& bi, btCollisionWorld::ClosestRayResultCallback& ray) {
  if (bi.wheelStep != wheelStep_) {  // a wheel added mid-step: its box is its own ray
    bi.wheelStep = wheelStep_;
    bi.wheelLo = ray.m_rayFromWorld;
    bi.wheelLo.setMin(ray.m_rayToWorld);
    bi.wheelHi = ray.m_rayFromWorld;
    bi.wheelHi.setMax(ray.m_rayToWorld);
    bi.wheelCandidateCount = -1;
  }
  // A negative count means not gathered yet, so the first ray that needs the list pays for it and
  // the others reuse it.
  if (bi.wheelCandidateCount < 0) GatherWheelCandidates(bi);
  const btVector3& from = ray.m_rayFromWorld;
  const btVector3& to = ray.m_rayToWorld;
  const core::Vec3 fromV = FromBt(from), toV = FromBt(to);
  const btTransform fromXf(btQuaternion::getIdentity(), from), toXf(btQuaternion::getIdentity(), to);
  // Taken after gathering, because growing the vector can move its elements and invalidate
  // iterators.
  const auto first = wheelCandidates_.begin() + bi.wheelCandidateStart;
  for (auto it = first; it != first + bi.wheelCandidateCount; ++it) {
    if (ray.m_closestHitFraction <= btScalar(0)) break;
    if (!SegmentTouchesBox(from, to, it->lo, it->hi)) continue;
    if (it->box) {
      ClosestBoxHit(ray, it->object);
      continue;
    }
    // A track-wide mesh with nothing at the wheel's height here is skipped without its tree.
    if (it->surface >= 0 && owner.SurfaceMisses(owner.surfaces_[static_cast<size_t>(it->surface)], fromV, toV)) continue;
    auto* o = const_cast<btCollisionObject*>(it->object);
    btCollisionWorld::rayTestSingle(fromXf, toXf, o, o->getCollisionShape(), o->getWorldTransform(), ray);
  }
}

}  // namespace physics

namespace {

constexpr float kBumpStopFactor = 10.0f;
constexpr float kRadToRpm = 60.0f / (2.0f * 3.14159265358979f);

float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// Effective mass of a body at offset r (from its centre of mass) along dir.
float EffectiveMass(const btRigidBody& rb, const btVector3& r, const btVector3& dir) {
  // A push away from the centre of mass also turns the body, which makes it easier to move there.
  // With r = 0 a 1000 kg body counts as 1000 kg; an offset across dir makes it less.
  const btVector3 rn = r.cross(dir);
  const float inv = rb.getInvMass() + (rb.getInvInertiaTensorWorld() * rn).dot(rn);
  return inv > 0.0f ? 1.0f / inv : 0.0f;
}

}  // namespace

// Maps slip to a friction factor; the sign is dropped, so callers supply the direction. With an
// extremum of 1 at slip 0.4 and an asymptote of 0.5 at 0.8, slip 0.2 gives 0.75, slip 0.6 gives
// 0.75 on the way down, and 0.8 or more gives 0.5.
float WheelFrictionCurve::Evaluate(float slip) const {
  const float s = std::fabs(slip);
  // Without a rising part there is nothing to divide by, so any slip gets the asymptote at once.
  if (extremumSlip <= 0.0f) return s > 0.0f ? asymptoteValue : 0.0f;
  if (s <= extremumSlip) {
    // Quadratic ease-out: passes (0, 0), flat at the extremum.
    const float u = s / extremumSlip;
    return extremumValue * u * (2.0f - u);
  }
  // The second test also covers a curve with no falling part, which would make the division below
  // fail.
  if (s >= asymptoteSlip || asymptoteSlip <= extremumSlip) return asymptoteValue;
  const float u = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
  return extremumValue + (asymptoteValue - extremumValue) * u * u * (3.0f - 2.0f * u);
}

WheelCollider::WheelCollider() = default;

WheelCollider::~WheelCollider() {
  if (world_ != nullptr) world_->impl().RemoveWheel(*this);
}

void WheelCollider::OnEnable() {
  world_ = &PhysicsWorld::Of(scene());
  world_->impl().AddWheel(*this);
  // Starts fully extended, as if hanging free, until the first step finds the ground.
  travel_ = suspensionDistance;
}

// Clears the contact as well, so a disabled wheel does not go on reporting ground.
void WheelCollider::OnDisable() {
  if (world_ != nullptr) world_->impl().RemoveWheel(*this);
  grounded_ = false;
  hit_ = WheelHit{};
}

// Converts radians per second: 100 rad/s is about 955 rpm.
float WheelCollider::rpm() const { return spin_ * kRadToRpm; }

// Overwrites the output even in the air, so an old contact cannot be mistaken for a new one.
bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  hit = grounded_ ? hit_ : WheelHit{};
  return grounded_;
}

// Gives the pose for drawing the wheel. Without a body in the world it uses the plain transform;
// otherwise it uses the attachment and travel left by the last Step.
void WheelCollider::GetWorldPose(core::Vec3& position, core::Quat& rotation) const {
  const Transform& t = transform();
  if (body_ == nullptr || !body_->impl().inWorld) {
    position = t.TransformPoint(center);
    rotation = t.rotation();
    return;
  }
  const btTransform& xf = body_->impl().rb->getWorldTransform();
  const core::Quat bodyRot = FromBt(xf.getRotation());
  // Bullet places a body at its centre of mass; taking off the rotated offset gives the entity's
  // own origin.
  const core::Vec3 bodyPos = FromBt(xf.getOrigin()) - bodyRot * FromBt(body_->impl().com);
  const core::Vec3 up = bodyRot * core::kVecUp;
  position = bodyPos + bodyRot * attachLocal_ - up * travel_;
  const core::Quat steer = glm::angleAxis(glm::radians(steerAngle), core::kVecUp);
  const core::Quat spin = glm::angleAxis(glm::radians(spinAngle_), core::kVecRight);
  // Read from right to left: the wheel spins about its axle, takes its mounting rotation, is
  // steered about the body's up axis, then follows the body.
  rotation = bodyRot * steer * rotLocal_ * spin;
}

void WheelCollider::LocalAttachment(core::Vec3& attach, core::Quat& rotation) const {
  // Cheap when the wheel hangs directly under the body.
  const Transform& t = transform();
  const Transform& bt = body_->transform();
  if (t.parent() == &bt) {
    const core::Vec3 s = t.localScale();
    attach = t.localPosition() + t.localRotation() * (center * s);
    rotation = t.localRotation();
  } else {
    // Deeper in the hierarchy the offset is measured in world space and turned back into the
    // body's axes.
    const core::Quat inv = glm::inverse(bt.rotation());
    attach = inv * (t.TransformPoint(center) - bt.position());
    rotation = inv * t.rotation();
  }
}

namespace {

// The ray starts a radius above the attachment so a wheel pressed past its stop still
// finds the ground (the bump stop then pushes back).
void WheelRayEnds(const btTransform& xf, const btVector3& attach, float radius, float suspension, btVector3& from,
                  btVector3& to) {
  const btVector3 up = quatRotate(xf.getRotation(), btVector3(0, 1, 0));
  from = attach + up * radius;
  to = attach - up * (suspension + radius);
}

}  // namespace

// Gives the ends of the ray Step would cast for the current pose. The attachment is worked out
// afresh, so no earlier Step is needed, but the wheel must have a body.
void WheelCollider::RayEnds(core::Vec3& from, core::Vec3& to) const {
  const physics::BodyImpl& bi = body_->impl();
  core::Vec3 attachLocal;
  core::Quat rotLocal;
  LocalAttachment(attachLocal, rotLocal);
  const btTransform& xf = bi.rb->getWorldTransform();
  btVector3 a, b;
  WheelRayEnds(xf, xf * (ToBt(attachLocal) - bi.com), radius, suspensionDistance, a, b);
  from = FromBt(a);
  to = FromBt(b);
}

// Advances the wheel by dt, which must be above zero because forces are found by dividing by it.
// The order matters: the load limits the tyre forces, and the tyre forces change the spin.
void WheelCollider::Step(physics::WorldImpl& world, float dt) {
  physics::BodyImpl& bi = body_->impl();
  btRigidBody& rb = *bi.rb;
  if (rb.isStaticOrKinematicObject()) return;
  if (!rb.isActive()) {
    // A parked car sleeps until something drives it.
    if (motorTorque == 0.0f) return;
    rb.activate(true);
  }

  LocalAttachment(attachLocal_, rotLocal_);

  const btTransform& xf = rb.getWorldTransform();
  const btQuaternion q = xf.getRotation();
  const btVector3 com = xf.getOrigin();
  // The attachment is relative to the entity's origin while Bullet's transform starts at the
  // centre of mass, hence the subtraction.
  const btVector3 attach = xf * (ToBt(attachLocal_) - bi.com);
  const btVector3 up = quatRotate(q, btVector3(0, 1, 0));
  btVector3 rayStart, rayEnd;
  WheelRayEnds(xf, attach, radius, suspensionDistance, rayStart, rayEnd);
  const float length = suspensionDistance + 2.0f * radius;

  // A solid disc: 20 kg at 0.35 m gives 1.225. The floor prevents division by zero when mass or
  // radius is 0.
  const float inertia = std::max(0.5f * mass * radius * radius, 1e-4f);
  // The most spin the brake can remove in this step, in rad/s.
  const float brakeStep = std::max(0.0f, brakeTorque) * dt / inertia;
  // Motor and damping (implicit, so any rate is stable).
  float spin = (spin_ + motorTorque * dt / inertia) / (1.0f + std::max(0.0f, wheelDampingRate) * dt / inertia);

  physics::WheelRay ray(rayStart, rayEnd);
  world.CastWheelRay(bi, ray);
  if (!ray.hasHit()) {
    grounded_ = false;
    travel_ = suspensionDistance;
    hit_ = WheelHit{};
    // Braking moves the spin toward zero and stops there, so it cannot reverse the wheel.
    spin = spin > 0.0f ? std::max(0.0f, spin - brakeStep) : std::min(0.0f, spin + brakeStep);
    spin_ = spin;
    spinAngle_ = std::fmod(spinAngle_ + glm::degrees(spin_ * dt), 360.0f);
    if (spinAngle_ < 0.0f) spinAngle_ += 360.0f;
    return;
  }

  const btVector3 point = ray.m_hitPointWorld;
  btVector3 normal = ray.m_hitNormalWorld;
  normal.normalize();
  // The ray starts one radius above the attachment and the wheel's centre sits one radius above
  // the ground, hence two radii. With radius 0.35 and suspension 0.2 the ray is 0.9 long; a hit at
  // fraction 0.9 gives 0.81 - 0.7 = 0.11. A negative value means pressed past the stop.
  const float rawTravel = ray.m_closestHitFraction * length - 2.0f * radius;  // wheel centre below the attachment
  travel_ = std::clamp(rawTravel, 0.0f, suspensionDistance);
  grounded_ = true;

  // Ground velocity (a moving body under the wheel) and the tyre's velocity over it.
  const auto* groundRec = static_cast<const ObjectRec*>(ray.m_collisionObject->getUserPointer());
  btRigidBody* ground = nullptr;
  // Only a ground object recorded by its body, not by a single collider, can move under the wheel
  // and take the reaction force.
  if (groundRec->body != nullptr && groundRec->collider == nullptr) {
    ground = groundRec->body->impl().rb.get();
    if (ground->isStaticObject()) ground = nullptr;
  }
  // Forces act here instead of at the contact, which changes how strongly they tip the body; the
  // velocity is still measured at the contact.
  const btVector3 appPoint = point + up * forceAppPointDistance;
  btVector3 v = rb.getVelocityInLocalPoint(point - com);
  if (ground != nullptr) v -= ground->getVelocityInLocalPoint(point - ground->getWorldTransform().getOrigin());

  // Suspension.
  const float freeTravel = suspensionDistance * (1.0f - std::clamp(suspensionSpring.targetPosition, 0.0f, 1.0f));
  // Past the stop the suspension is ten times as stiff.
  const float compression = freeTravel - travel_ + (rawTravel < 0.0f ? -rawTravel * kBumpStopFactor : 0.0f);
  const float compressionSpeed = -v.dot(up);
  // The ground can push but not pull, so an overextended spring or a strong rebound gives zero
  // load.
  const float load = std::max(0.0f, suspensionSpring.spring * compression + suspensionSpring.damper * compressionSpeed);

  // Tyre frame on the ground.
  const btQuaternion steerQ(btVector3(0, 1, 0), btRadians(steerAngle));
  btVector3 forward = quatRotate(q * steerQ, btVector3(0, 0, 1));
  // Removing the part along the normal lays the heading in the ground plane, so the tyre does not
  // push into a slope.
  forward -= normal * forward.dot(normal);
  if (forward.length2() < 1e-8f) forward = quatRotate(q, btVector3(0, 0, 1));
  forward.normalize();
  const btVector3 side = normal.cross(forward);  // to the right (Y up, Z forward, X right)

  const float vf = v.dot(forward);
  const float vs = v.dot(side);
  // The floor keeps slip finite as the car comes to rest.
  const float slipDen = std::max(std::fabs(vf), kSlipSpeedFloor);
  const float groundSpeed = std::sqrt(vf * vf + vs * vs);
  // Each wheel cancels only its share of the motion; otherwise four wheels would each stop the
  // whole car and overshoot.
  const float shareCount = static_cast<float>(std::max(bi.wheelCount, 1));
  const btVector3 r = appPoint - com;
  const float massF = EffectiveMass(rb, r, forward) / shareCount;
  const float massS = EffectiveMass(rb, r, side) / shareCount;
  const btVector3 gravity = rb.getGravity();
  // Fades from 1 at rest to 0 at kStickSpeed, blending in the holding forces below without a jump.
  const float stick = groundSpeed < kStickSpeed ? 1.0f - groundSpeed / kStickSpeed : 0.0f;

  // Forward: a locked wheel drags the car; otherwise the tyre and the spin meet halfway.
  float forwardForce = 0.0f;
  float forwardSlip = 0.0f;
  // The wheel may lock when the brake can take all its spin in this step. With torque 1500, dt
  // 0.02 and inertia 1.225 that is about 24.5 rad/s.
  bool locked = brakeStep > 0.0f && std::fabs(spin) <= brakeStep;
  if (locked) {
    forwardSlip = -vf / slipDen;
    const float grip = load * forwardFriction.stiffness * forwardFriction.Evaluate(forwardSlip);
    // Limited by grip and by the force that would just stop this wheel's share of the car, so
    // braking cannot push it backwards.
    float f = -Sign(vf) * std::min(grip, massF * std::fabs(vf) / dt);
    if (stick > 0.0f) {
      // Also cancels the speed gravity will add during this step, which keeps a braked car from
      // creeping down a slope.
      const float hold = std::clamp(-massF * (vf + gravity.dot(forward) * dt) / dt, -grip, grip);
      f += (hold - f) * stick;
    }
    // The ground tries to turn the wheel with this torque. If the brake cannot resist it, the
    // wheel is treated as rolling instead.
    if (std::fabs(f) * radius <= std::max(0.0f, brakeTorque)) {
      forwardForce = f;
      spin = 0.0f;
    } else {
      locked = false;
    }
  }
  if (!locked) {
    // Positive when the tread outruns the ground, which drives the car forward: spin 30 at radius
    // 0.35 is 10.5 m/s, so at 10 m/s the slip speed is 0.5.
    const float slipVel = spin * radius - vf;
    forwardSlip = slipVel / slipDen;
    const float grip = load * forwardFriction.stiffness * forwardFriction.Evaluate(forwardSlip);
    // The combined mass of car share and wheel as felt at the contact. A force of this times slip
    // speed over dt removes the slip in one step, changing both speeds; more would make the spin
    // oscillate.
    const float coupled = 1.0f / (1.0f / std::max(massF, 1e-6f) + radius * radius / inertia);
    forwardForce = Sign(slipVel) * std::min(grip, coupled * std::fabs(slipVel) / dt);
    // The tyre force acts back on the wheel, and the brake then works on what is left.
    spin -= forwardForce * radius * dt / inertia;
    spin = spin > 0.0f ? std::max(0.0f, spin - brakeStep) : std::min(0.0f, spin + brakeStep);
  }

  // Sideways: against the slide, never past stopping it; sticky when nearly still.
  const float sidewaysSlip = vs / slipDen;
  const float sideGrip = load * sidewaysFriction.stiffness * sidewaysFriction.Evaluate(sidewaysSlip);
  float sideForce = -Sign(vs) * std::min(sideGrip, massS * std::fabs(vs) / dt);
  if (stick > 0.0f) {
    // The same hold as in the forward direction, so a car parked across a slope does not slide
    // sideways.
    const float hold = std::clamp(-massS * (vs + gravity.dot(side) * dt) / dt, -sideGrip, sideGrip);
    sideForce += (hold - sideForce) * stick;
  }

  // The suspension pushes along the ground normal, the tyre in the ground plane.
  const btVector3 total = normal * load + forward * forwardForce + side * sideForce;
  // Bullet takes the offset from the centre of mass, not a world position.
  rb.applyForce(total, appPoint - com);
  if (ground != nullptr) {
    // The equal and opposite force goes to the body underneath, which is then woken so that it
    // responds.
    ground->applyForce(-total, appPoint - ground->getWorldTransform().getOrigin());
    ground->activate(true);
  }

  spin_ = spin;
  spinAngle_ = std::fmod(spinAngle_ + glm::degrees(spin_ * dt), 360.0f);
  // fmod keeps the sign of its input, so reverse rolling needs a full turn added to stay within 0
  // to 360.
  if (spinAngle_ < 0.0f) spinAngle_ += 360.0f;

  hit_.point = FromBt(point);
  hit_.normal = FromBt(normal);
  hit_.forwardDir = FromBt(forward);
  hit_.sidewaysDir = FromBt(side);
  hit_.force = load;
  hit_.forwardSlip = forwardSlip;
  hit_.sidewaysSlip = sidewaysSlip;
  // A part index is needed only when the ground is a compound; a single collider is found without
  // one.
  hit_.collider = physics::WorldImpl::Resolve(ray.m_collisionObject, groundRec->collider ? -1 : ray.part);
}

}  // namespace engine
