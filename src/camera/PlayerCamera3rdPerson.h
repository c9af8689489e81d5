#pragma once
// The chase camera: behind and above the player's car, swinging round with damping that
// grows with speed, turning to face the car's nose when it reverses. Contacts jolt the
// pivot between the rig and the engine camera.
#include "camera/PlayerCameraFollow.h"
#include "engine/scene/Entity.h"

namespace game {

class PlayerCamera3rdPerson : public PlayerCameraFollow {
 public:
  engine::Ref<engine::Entity> pivot;  // between the rig and the engine camera; carries the jolt
  float distance = 6.0f;              // behind the car (m); typical 6
  float height = 2.0f;                // above the car (m); typical 2
  float heightDamping = 5.0f;         // how fast the height follows (1/s); typical 5
  float rotationDamping = 3.0f;       // how fast the yaw follows (1/s); recomputed from speed every frame

  // Run-time state: zero until the camera has been placed behind the car the first time.
  core::Vec3 targetPosition{0.0f};

  template <class V>
  void Visit(V& v) {
    VisitBase(v);
    v("pivot", pivot);
    v("distance", distance);
    v("height", height);
    v("heightDamping", heightDamping);
    v("rotationDamping", rotationDamping);
  }

  void OnBegin() override;
  void OnAfterFrame() override;

 protected:
  float JoltScale() const override { return 3.0f; }

 private:
  void Follow(const engine::Transform& car, const engine::Rigidbody* rigid);
};

}  // namespace game
