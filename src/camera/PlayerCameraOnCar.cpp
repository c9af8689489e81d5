/*
 * Parents the rig to the car's anchor on Enable, then eases its local pose towards the jolt offset
 * and tilt each frame. As DecayJolt shrinks that goal to zero, a hit swings the view out and lets
 * it settle back on the anchor.
 */
#include "camera/PlayerCameraOnCar.h"

#include "camera/PlayerCameraManager.h"
#include "core/Log.h"

namespace game {

void PlayerCameraOnCar::Enable() {
  PlayerCameraBase::Enable();
  PlayerCameraManager* rig = manager.get();
  const CarCameraAnchors* anchors = rig != nullptr ? rig->PlayerAnchors() : nullptr;
  engine::Entity* anchor = anchors != nullptr ? Anchor(*anchors) : nullptr;
  if (anchor == nullptr) {
    core::Log::Warning(type().name + ": the player's car has no anchor for this camera");
    return;
  }
  engine::Transform& self = transform();
  self.SetParent(&anchor->transform(), false);
  self.SetLocalPosition(core::kVecZero);
  self.SetLocalEulerAngles(core::kVecZero);
}

void PlayerCameraOnCar::OnAfterFrame() {
  PlayerCameraManager* rig = manager.get();
  // Without a rigid body the last smoothed speed is kept, and just the wobble phase runs down.
  FollowSpeed(rig != nullptr ? rig->playerRigid.get() : nullptr);
  DecayJolt();
  engine::Transform& self = transform();
  const float t = DeltaTime() * 5.0f;
  self.SetLocalPosition(core::Lerp(self.localPosition(), collisionPos, t));
  self.SetLocalRotation(core::NormalizedLerp(self.localRotation(), collisionRot, t));
  BlendFieldOfView();
  ApplyScreenshake();
}

}  // namespace game
