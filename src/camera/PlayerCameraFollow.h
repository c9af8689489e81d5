#pragma once
// What the chase, first-person and wheel cameras share: a field of view that widens with
// speed and wobbles after a hit, and the jolt that pushes the view away from the side
// that was hit.
#include "camera/PlayerCameraBase.h"

namespace engine {
class Rigidbody;
}

namespace game {

class PlayerCameraFollow : public PlayerCameraBase {
 public:
  // Run-time state.
  float speed = 0.0f;                             // car speed the view widens with (km/h)
  core::Vec3 localVector{0.0f};                   // last jolt in the rig's frame, scaled down
  core::Vec3 collisionPos{0.0f};                  // jolt offset, decays to zero (m)
  core::Quat collisionRot{core::IdentityQuat()};  // jolt tilt, decays to identity
  float index = 0.0f;                             // phase of the field-of-view wobble (radians)

  // Shakes, then jolts unless the hit came from straight above or below.
  void Collision(const engine::Contact& contact) override;

 protected:
  // How far a jolt pushes the view: the chase camera swings further than the on-car ones.
  virtual float JoltScale() const = 0;

  // Smooths `speed` towards the rigid body's speed and runs the wobble down.
  void FollowSpeed(const engine::Rigidbody* rigid);
  // Blends the engine camera's field of view and sets the next target from speed.
  void BlendFieldOfView();
  // Lets the jolt offset and tilt die away.
  void DecayJolt();
};

}  // namespace game
