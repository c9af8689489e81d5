#pragma once
// The garage camera: behind and above its target at a distance, following the target's yaw
// (plus the player's offset) and height with damping, always looking at the target. With
// the target turning slowly, the camera circles the car.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class SmoothFollow : public engine::Component {
 public:
  engine::Ref<engine::Entity> target;
  float distance = 10.0f;        // behind the target (m); typical 10
  float height = 5.0f;           // above the target (m); typical 5
  float heightDamping = 2.0f;    // how fast the height follows (1/s); typical 2
  float rotationDamping = 3.0f;  // how fast the yaw follows (1/s); typical 3
  bool moveToTargetAtStart = false;
  bool update = true;                     // follow at all
  float camOffset = 0.0f;                 // the player's yaw offset round the target (degrees)
  bool playerControlledRotation = false;  // the player steers the yaw directly

  template <class V>
  void Visit(V& v) {
    v("target", target);
    v("distance", distance);
    v("height", height);
    v("heightDamping", heightDamping);
    v("rotationDamping", rotationDamping);
    v("moveToTargetAtStart", moveToTargetAtStart);
    v("update", update);
    v("camOffset", camOffset);
  }

  void OnBegin() override;
  void OnAfterFrame() override;

  // Jumps to where the camera is heading.
  void LookAtTarget();
  void Follow(float dt);
};

// The step both the garage camera and the photo rig take: yaw and height damped towards
// their goals, placed `distance` behind the look point and looking at it.
void FollowAround(engine::Transform& self, core::Vec3 lookPoint, float wantedYaw, bool direct, float wantedHeight,
                  float distance, float rotationDamping, float heightDamping, float dt);

}  // namespace game
