/*
 * Three independent components: one turns its body in the physics step, one turns by unscaled
 * frame time, and one copies the player camera's orientation each frame.
 */
#include "camera/SceneSpinners.h"

#include "camera/PlayerCameraManager.h"
#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/scene/Clock.h"

namespace game {

VAROKETT_COMPONENT(RotateAroundRigidbody);
VAROKETT_COMPONENT(RotateAroundUnscaledTime);
VAROKETT_COMPONENT(FaceCamera);

void RotateAroundRigidbody::OnBegin() { rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>()); }

void RotateAroundRigidbody::OnPhysicsStep() {
  if (!rb) return;
  // Rates of (0, 90, 0) at speed 2 turn 3.6 degrees in a 0.02 s step. Multiplying on the right
  // keeps the turn in the body's own axes.
  rb->MoveRotation(rb->rotation() * core::Euler(rotateAround * clock().deltaTime * rotationSpeed));
}

void RotateAroundUnscaledTime::OnFrame() {
  engine::Transform& self = transform();
  const core::Vec3 centre = rotationCenter ? rotationCenter->transform().position() : self.position();
  self.RotateAround(centre, self.TransformDirection(rotateAround), rotationSpeed * clock().unscaledDeltaTime);
}

void FaceCamera::OnFrame() {
  const PlayerCameraManager* cameras = PlayerCameraManager::I();
  const engine::Camera* cam = cameras != nullptr ? cameras->CurrentCam() : nullptr;
  if (cam == nullptr) return;
  const engine::Transform& view = cam->transform();
  // Uses the view direction rather than the camera's position, so signs across the screen all stay
  // parallel to it.
  transform().SetRotation(core::Facing(-view.forward(), view.up()));
}

}  // namespace game
