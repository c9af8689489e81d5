/*
 * Follow works out the wanted yaw and height from the target, and FollowAround blends towards them
 * and places the camera. LookAtTarget runs the same step with huge dampings, then puts the old
 * ones back.
 */
#include "camera/SmoothFollow.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"

namespace game {

VAROKETT_COMPONENT(SmoothFollow);

namespace {
constexpr float kInstant = 99999.0f;  // a damping that reaches the goal in one step
}

void FollowAround(engine::Transform& self, core::Vec3 lookPoint, float wantedYaw, bool direct, float wantedHeight,
                  float distance, float rotationDamping, float heightDamping, float dt) {
  const float yaw = direct ? wantedYaw : core::LerpAngle(self.eulerAngles().y, wantedYaw, rotationDamping * dt);
  const float height = core::Lerp(self.position().y, wantedHeight, heightDamping * dt);
  core::Vec3 at = lookPoint - (core::Euler({0.0f, yaw, 0.0f}) * core::kVecForward) * distance;
  // Replacing the height makes distance a ground measure: 10 m back and 5 m up is about 11.2 m
  // from the look point.
  at.y = height;
  self.SetPosition(at);
  self.LookAt(lookPoint);
}

void SmoothFollow::OnBegin() {
  if (moveToTargetAtStart) LookAtTarget();
}

void SmoothFollow::OnAfterFrame() { Follow(clock().deltaTime); }

void SmoothFollow::LookAtTarget() {
  const float h = heightDamping, r = rotationDamping;
  heightDamping = rotationDamping = kInstant;
  // A zero frame time would make the blend factors zero and cancel the jump, so 0.02 s is used
  // instead.
  Follow(clock().deltaTime > 0.0f ? clock().deltaTime : 0.02f);
  heightDamping = h;
  rotationDamping = r;
}

void SmoothFollow::Follow(float dt) {
  if (!target || !update) return;
  const engine::Transform& t = target->transform();
  // With the target at yaw 10 and an offset of 30 this is 40; under player steering the camera
  // goes to 70, undamped.
  const float wantedYaw = t.eulerAngles().y + camOffset;
  // Steered by the player, the offset counts twice: once in the wanted yaw, once on top.
  FollowAround(transform(), t.position(), playerControlledRotation ? wantedYaw + camOffset : wantedYaw,
               playerControlledRotation, t.position().y + height, distance, rotationDamping, heightDamping, dt);
}

}  // namespace game
