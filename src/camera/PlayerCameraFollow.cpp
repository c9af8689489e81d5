#include "camera/PlayerCameraFollow.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kFullSpeed = 150.0f;    // km/h at which the view is widest
constexpr float kWobbleDegrees = 5.0f;  // field-of-view wobble amplitude
constexpr float kMinJoltSpeed = 5.0f;   // m/s of closing speed along the normal for a jolt
constexpr float kJoltDivisor = 30.0f;
constexpr float kJoltTiltDegrees = 30.0f;
constexpr float kMaxZoomKick = 15.0f;  // degrees
constexpr float kMaxWobble = 10.0f;    // radians of wobble phase
}  // namespace

void PlayerCameraFollow::FollowSpeed(const engine::Rigidbody* rigid) {
  const float dt = DeltaTime();
  if (rigid != nullptr) speed = core::Lerp(speed, glm::length(rigid->velocity()) * kMsToKmh, dt * 0.5f);
  if (index > 0.0f) index -= 5.0f * dt;
}

void PlayerCameraFollow::BlendFieldOfView() {
  if (!cam) return;
  cam->fieldOfView = core::Lerp(cam->fieldOfView, targetFieldOfView, DeltaTime() * 3.0f);
  targetFieldOfView = core::Lerp(minimumFOV, maximumFOV, speed / kFullSpeed) + kWobbleDegrees * std::cos(index);
}

void PlayerCameraFollow::DecayJolt() {
  const float t = DeltaTime() * 5.0f;
  collisionPos = core::Lerp(collisionPos, core::kVecZero, t);
  collisionRot = core::NormalizedLerp(collisionRot, core::IdentityQuat(), t);
}

void PlayerCameraFollow::Collision(const engine::Contact& contact) {
  if (!isActiveAndEnabled()) return;
  PlayerCameraBase::Collision(contact);
  if (contact.points.empty()) return;

  const core::Vec3 relative = contact.relativeVelocity;
  const float hitSpeed = glm::length(relative);
  const core::Vec3 n = contact.points[0].normal;
  const core::Vec3 up = transform().up();
  // Hits from straight above or below (landings, bumps) only shake.
  const core::Vec3 v = relative * (1.0f - std::abs(glm::dot(up, n)));
  if (glm::length(v) * std::abs(glm::dot(n, core::Normalized(v))) < kMinJoltSpeed) return;

  // The contact gives the other side's velocity; the jolt follows our own motion into the
  // hit, so the view is pushed back from the side that was struck.
  localVector = transform().InverseTransformDirection(-v) / kJoltDivisor;
  collisionPos -= localVector * JoltScale();
  collisionRot = core::Euler(-kJoltTiltDegrees * core::Vec3(localVector.z, localVector.y, localVector.x));
  if (cam) targetFieldOfView = cam->fieldOfView - core::Clamp(hitSpeed, 0.0f, kMaxZoomKick);
  index = core::Clamp(hitSpeed / 5.0f, 0.0f, kMaxWobble);
}

}  // namespace game
