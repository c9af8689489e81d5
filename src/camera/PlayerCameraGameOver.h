#pragma once
// The view once a derby is over: the engine camera circles the player's car, following
// a target object that spins about the car at 15 degrees per second.
#include "camera/PlayerCameraBase.h"
#include "engine/scene/Entity.h"

namespace game {

class PlayerCameraGameOver : public PlayerCameraBase {
 public:
  float distance = 10.0f;           // from the target (m); typical 10
  float height = 5.0f;              // above the target (m); typical 5
  float heightDamping = 2.0f;       // how fast the height follows (1/s); typical 2
  float rotationDamping = 3.0f;     // how fast the yaw follows (1/s); typical 3
  core::Vec3 offsetRotation{0.0f};  // extra Euler turn wanted on top of looking at the target (degrees)

  // Run-time state.
  engine::Ref<engine::Entity> cT;          // the spinning target ("GameOverCamTarget")
  core::Vec3 offsetRotationCurrent{0.0f};  // extra Euler turn applied now (degrees)

  template <class V>
  void Visit(V& v) {
    VisitBase(v);
    v("distance", distance);
    v("height", height);
    v("heightDamping", heightDamping);
    v("rotationDamping", rotationDamping);
    v("offsetRotation", offsetRotation);
  }

  // Hangs the spinning target on `target`, at its origin.
  void SetTargetPos(engine::Transform& target);
  // Puts the engine camera exactly where `from` is.
  void CopyPosition(const engine::Transform& from);
  // The view turns towards this extra rotation at 90 degrees per second.
  void Rotate(core::Vec3 eulerDegrees);
  // One step with the yaw and height reaching their goals at once.
  void LookAtTarget();

  void OnCreate() override;
  void OnDestroy() override;
  void OnAfterFrame() override;

 private:
  void Orbit();
};

}  // namespace game
