#include "camera/PlayerCamera3rdPerson.h"

#include <glm/geometric.hpp>

#include "camera/PlayerCameraManager.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Rigidbody.h"

namespace game {

VAROKETT_COMPONENT(PlayerCamera3rdPerson);

namespace {
constexpr float kMsToKmh = 3.6f;
constexpr float kFullDampingSpeed = 40.0f / 3.0f;  // m/s from which the yaw follows at full damping
constexpr float kReverseSwingSpeed = -10.0f;       // km/h; faster reversing turns the view round
constexpr float kLowSpeedDrop = -0.5f;             // m lower when slow or reversing
constexpr float kFullHeightSpeed = 20.0f;          // km/h forward for the full height
constexpr float kLookAboveCar = 1.0f;              // m
}  // namespace

void PlayerCamera3rdPerson::OnBegin() {
  // Drawn first, so any other camera that is on draws over the chase view.
  if (cam) cam->depth = -1.0f;
}

void PlayerCamera3rdPerson::OnAfterFrame() {
  PlayerCameraManager* rig = manager.get();
  const engine::Rigidbody* rigid = rig != nullptr ? rig->playerRigid.get() : nullptr;
  FollowSpeed(rigid);
  BlendFieldOfView();
  engine::Entity* car = rig != nullptr ? rig->playerCar.get() : nullptr;
  if (car == nullptr) return;
  Follow(car->transform(), rigid);
  ApplyScreenshake();
}

void PlayerCamera3rdPerson::Follow(const engine::Transform& car, const engine::Rigidbody* rigid) {
  const float dt = DeltaTime();
  engine::Transform& self = transform();
  const core::Vec3 carPos = car.position();

  if (targetPosition == core::kVecZero) {
    targetPosition = carPos - self.forward() * distance;
    self.SetPosition(targetPosition);
  }

  const core::Vec3 velocity = rigid != nullptr ? rigid->velocity() : core::kVecZero;
  speed = car.InverseTransformDirection(velocity).z * kMsToKmh;

  float wantedYaw = car.eulerAngles().y;
  const float wantedHeight = carPos.y + height;
  const float currentYaw = self.eulerAngles().y;
  const float currentHeight = self.position().y;

  // A parked car does not pull the camera round.
  rotationDamping = core::Lerp(0.0f, 3.0f, glm::length(velocity) / kFullDampingSpeed);
  if (speed < kReverseSwingSpeed) wantedYaw += 180.0f;

  const float yaw = core::LerpAngle(currentYaw, wantedYaw, rotationDamping * dt);
  const float h = core::Lerp(currentHeight, wantedHeight + core::Lerp(kLowSpeedDrop, 0.0f, speed / kFullHeightSpeed),
                             heightDamping * dt);

  core::Vec3 placed = carPos - (core::FromAxisAngle(core::kVecUp, yaw) * core::kVecForward) * distance;
  placed.y = h;
  self.SetPosition(placed);
  self.LookAt(carPos + core::kVecUp * kLookAboveCar);

  DecayJolt();
  if (pivot) {
    engine::Transform& p = pivot->transform();
    const float t = dt * 5.0f;
    p.SetLocalPosition(core::Lerp(p.localPosition(), collisionPos, t));
    p.SetLocalRotation(core::NormalizedLerp(p.localRotation(), collisionRot, t));
  }
}

}  // namespace game
