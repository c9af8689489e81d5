/*
 * Drives the engine camera round the player's car by chasing a helper object that spins there.
 * OnCreate makes the spinner, SetTargetPos hangs it on the car, and Orbit then reads its yaw and
 * position after each frame. CopyPosition sets where the flight towards the orbit begins. Without
 * a spinner or an engine camera, Orbit does nothing.
 */
#include "camera/PlayerCameraGameOver.h"

#include "camera/RotateAround.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

namespace game {

VAROKETT_COMPONENT(PlayerCameraGameOver);

namespace {
constexpr float kTargetSpin = 15.0f;      // degrees per second about the car
constexpr float kMaxMove = 10.0f;         // m/s the camera may travel towards its goal
constexpr float kOffsetTurnRate = 90.0f;  // degrees per second
constexpr float kInstantDamping = 99999.0f;
}  // namespace

void PlayerCameraGameOver::OnCreate() {
  PlayerCameraBase::OnCreate();
  engine::Entity& target = scene().CreateEntity("GameOverCamTarget");
  auto& spin = target.AddComponent<RotateAround>();
  spin.rotateAround = core::kVecUp;
  spin.rotationSpeed = kTargetSpin;
  cT = target;
}

void PlayerCameraGameOver::OnDestroy() {
  // The target belongs to this camera; it must not keep spinning on the car without it.
  if (engine::Entity* target = cT.get()) scene().Destroy(*target);
}

void PlayerCameraGameOver::SetTargetPos(engine::Transform& target) {
  engine::Entity* spinner = cT.get();
  if (spinner == nullptr) return;
  // As a child of the car the spinner moves with it, and the car's own turning adds to the spin.
  spinner->transform().SetParent(&target, false);
  spinner->transform().SetLocalPosition(core::kVecZero);
}

void PlayerCameraGameOver::CopyPosition(const engine::Transform& from) {
  if (cam) cam->transform().SetPositionAndRotation(from.position(), from.rotation());
}

void PlayerCameraGameOver::Rotate(core::Vec3 eulerDegrees) { offsetRotation = eulerDegrees; }

void PlayerCameraGameOver::LookAtTarget() {
  const float keepHeight = heightDamping;
  const float keepRotation = rotationDamping;
  // At 1/60 s this damping gives a blend factor of about 1667, far past 1, so yaw and height go
  // straight to their goals. Travel still keeps to kMaxMove.
  heightDamping = kInstantDamping;
  rotationDamping = kInstantDamping;
  Orbit();
  heightDamping = keepHeight;
  rotationDamping = keepRotation;
}

void PlayerCameraGameOver::OnAfterFrame() { Orbit(); }

void PlayerCameraGameOver::Orbit() {
  engine::Entity* target = cT.get();
  if (target == nullptr || !cam) return;
  const float dt = DeltaTime();
  const engine::Transform& spin = target->transform();
  engine::Transform& view = cam->transform();
  const core::Vec3 centre = spin.position();

  const float yaw = core::LerpAngle(view.eulerAngles().y, spin.eulerAngles().y, rotationDamping * dt);
  const float h = core::Lerp(view.position().y, centre.y + height, heightDamping * dt);
  core::Vec3 goal = centre - (core::FromAxisAngle(core::kVecUp, yaw) * core::kVecForward) * distance;
  goal.y = h;
  // Circling 10 m out at 15 degrees per second needs about 2.6 m/s, so the cap shows mainly while
  // the view flies in from farther away.
  view.SetPosition(core::MoveTowards(view.position(), goal, kMaxMove * dt));

  offsetRotationCurrent = core::MoveTowards(offsetRotationCurrent, offsetRotation, kOffsetTurnRate * dt);
  view.LookAt(centre);
  // LookAt has just rebuilt the rotation, so the extra turn is added afresh and does not pile up
  // from frame to frame.
  view.SetEulerAngles(view.eulerAngles() + offsetRotationCurrent);
}

}  // namespace game
