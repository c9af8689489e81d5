/*
 * Holds what the player cameras share: switching on and off together with the engine camera's
 * parent object, and a shake that contacts set off. Collision starts the shake through
 * Screenshake, and ApplyScreenshake plays it out frame by frame.
 */
#include "camera/PlayerCameraBase.h"

#include <glm/geometric.hpp>

#include "camera/PlayerCameraManager.h"
#include "core/Log.h"
#include "core/Random.h"
#include "engine/physics/Contact.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Entity.h"

namespace game {

namespace {
constexpr float kShakeTime = 0.25f;       // s
constexpr float kShakeForce = 7.0f;       // m/s at full strength
constexpr float kFullShakeSpeed = 50.0f;  // relative speed giving the full shake (m/s)
}  // namespace

void PlayerCameraBase::OnCreate() {
  manager = GetComponent<PlayerCameraManager>();
  if (!cam) core::Log::Warning(type().name + " on '" + entity().name() + "' has no engine camera");
}

// Null without an engine camera or when it has no parent; Enable and Disable then switch only the
// component.
engine::Entity* PlayerCameraBase::CameraHolder() const {
  if (!cam) return nullptr;
  engine::Transform* above = cam->transform().parent();
  return above != nullptr ? &above->entity() : nullptr;
}

float PlayerCameraBase::DeltaTime() const { return clock().deltaTime; }

void PlayerCameraBase::Enable() {
  SetEnabled(true);
  if (engine::Entity* holder = CameraHolder()) holder->SetActive(true);
}

void PlayerCameraBase::Disable() {
  SetEnabled(false);
  if (engine::Entity* holder = CameraHolder()) holder->SetActive(false);
  transform().SetParent(nullptr, true);
}

void PlayerCameraBase::Collision(const engine::Contact& contact) {
  if (!isActiveAndEnabled()) return;
  Screenshake(glm::length(contact.relativeVelocity));
}

void PlayerCameraBase::Screenshake(float strength) {
  shakeTimer = kShakeTime;
  // A 25 m/s contact gives 3.5, and anything from 50 m/s up gives 7. A new contact replaces the
  // running shake, even a stronger one.
  shakeForce = kShakeForce * core::Clamp01(strength / kFullShakeSpeed);
}

void PlayerCameraBase::ApplyScreenshake() {
  const float dt = DeltaTime();
  shakeTimer -= dt;
  if (shakeTimer <= 0.0f) {
    offsetGoal = core::kVecZero;
    // The time is up, so the offset glides back to zero instead of snapping.
    curOffset = core::MoveTowards(curOffset, core::kVecZero, dt * shakeForce);
  } else {
    curOffset = core::MoveTowards(curOffset, offsetGoal, dt * shakeForce);
    if (core::ApproxEqual(curOffset, offsetGoal)) {
      const float x = shakeRng_.Range(-shakeMaxDistance, shakeMaxDistance);
      const float y = shakeRng_.Range(-shakeMaxDistance, shakeMaxDistance);
      // Scaling by the time left makes the swings shrink: with 0.1 s left they reach a tenth of
      // shakeMaxDistance per axis.
      offsetGoal = core::Vec3(x, y, 0.0f) * shakeTimer;
    }
  }
  // The offset is added to the current position, so the camera must be placed afresh each frame
  // before this call, or the offsets would pile up.
  transform().SetPosition(transform().position() + curOffset);
}

}  // namespace game
