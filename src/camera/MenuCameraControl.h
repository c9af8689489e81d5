#pragma once
// The player's hand on the garage camera: a horizontal swipe swings it round the car,
// a vertical one raises or lowers it, a pinch (or the mouse wheel) moves it nearer or
// further. After `resetTime` without a gesture it goes back to its start height, distance
// and damping and the target turns again, keeping the angle the player chose.
#include "camera/CameraGestures.h"
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class SmoothFollow;
class RotateAround;

class MenuCameraControl : public engine::Component {
 public:
  engine::Ref<SmoothFollow> cam;                // on this object, found when first active
  engine::Ref<RotateAround> camTargetRotation;  // turns the camera's target point
  core::Vec2 swipeSensitivity{0.2f, 0.01f};     // degrees of yaw and metres of height per pixel; typical (0.2, 0.01)
  float pinchSensitivity = 0.02f;               // metres of distance per pixel of pinch; typical 0.02
  core::Vec2 minMaxHeight{0.5f, 8.0f};          // height limits (m)
  core::Vec2 minMaxDistance{3.0f, 15.0f};       // distance limits (m)
  float resetTime = 5.0f;                       // seconds without a gesture before everything returns
  CameraGestures gestures;

  // Start values, taken when first active.
  float originalHeight = 0.0f;
  float originalDistance = 0.0f;
  float originalRotDamping = 0.0f;
  float originalRotSpeed = 0.0f;
  float timeLastInput = 0.0f;

  template <class V>
  void Visit(V& v) {
    v("camTargetRotation", camTargetRotation);
    v("swipeSensitivity", swipeSensitivity);
    v("pinchSensitivity", pinchSensitivity);
    v("minMaxHeight", minMaxHeight);
    v("minMaxDistance", minMaxDistance);
    v("resetTime", resetTime);
    v("inputRect", gestures.inputRect);
    v("minSwipeDistX", gestures.minSwipeDistX);
    v("minSwipeDistY", gestures.minSwipeDistY);
    v("minPinchDist", gestures.minPinchDist);
  }

  void OnBegin() override;
  void OnFrame() override;
  // One frame's gesture (swipe x, swipe y, pinch), already scaled by the time step.
  void Apply(core::Vec3 g);
};

}  // namespace game
