#pragma once
// The photo camera rig: orbits the photo-mode target under swipes and pinches, looking at a
// point a chosen height above the car, with the current photo camera rolled by a chosen
// angle. It runs on real time, so it glides while game time is frozen.
#include "camera/CameraGestures.h"
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UISlider.h"

namespace game {

class UIPhotoMode;

class PhotoModeCameraControls : public engine::Component {
 public:
  engine::Ref<UIPhotoMode> pm;
  float distance = 10.0f;        // from the look point (m); typical 10
  float height = 5.0f;           // above the look point (m); typical 5
  float heightDamping = 2.0f;    // 1/real s; typical 2
  float rotationDamping = 3.0f;  // 1/real s; typical 3
  bool update = true;
  float camOffsetRotation = 0.0f;  // yaw offset round the target (degrees)
  bool playerControlledRotation = false;
  float offsetHeight = 0.0f;                     // look point above the car (m)
  core::Vec2 minMaxHeightOffset{0.0f, 5.0f};     // slider range of offsetHeight (m)
  float offsetRotation = 0.0f;                   // roll of the photo camera (degrees)
  core::Vec2 minMaxRotationOffset{0.0f, 90.0f};  // slider range of offsetRotation (degrees)
  core::Vec2 swipeSensitivity{0.3f, 0.6f};       // yaw degrees and height metres per pixel
  float pinchSensitivity = 1.0f;                 // metres per pixel of pinch
  core::Vec2 minMaxHeight{-1.0f, 15.0f};
  core::Vec2 minMaxDistance{2.0f, 30.0f};
  CameraGestures gestures;
  engine::Ref<engine::UISlider> sldHeight;  // sets offsetHeight
  engine::Ref<engine::UISlider> sldRoll;    // sets offsetRotation
  double lastrtSS = -1.0;                   // real time at the previous frame
  float dT = 0.0f;                          // real seconds since the previous frame

  template <class V>
  void Visit(V& v) {
    v("pm", pm);
    v("distance", distance);
    v("height", height);
    v("heightDamping", heightDamping);
    v("rotationDamping", rotationDamping);
    v("minMaxHeightOffset", minMaxHeightOffset);
    v("minMaxRotationOffset", minMaxRotationOffset);
    v("swipeSensitivity", swipeSensitivity);
    v("pinchSensitivity", pinchSensitivity);
    v("minMaxHeight", minMaxHeight);
    v("minMaxDistance", minMaxDistance);
    v("inputRect", gestures.inputRect);
    v("minSwipeDistX", gestures.minSwipeDistX);
    v("minSwipeDistY", gestures.minSwipeDistY);
    v("minPinchDist", gestures.minPinchDist);
    v("sldHeight", sldHeight);
    v("sldRoll", sldRoll);
  }

  void OnCreate() override;
  void OnFrame() override;
  void OnAfterFrame() override;

  void OffsetHeightChanged(float f) { offsetHeight = core::Lerp(minMaxHeightOffset.x, minMaxHeightOffset.y, f); }
  void OffsetRotationChanged(float f) {
    offsetRotation = core::Lerp(minMaxRotationOffset.x, minMaxRotationOffset.y, f);
  }
  void LookAtTarget();
  // One frame's gesture (swipe x, swipe y, pinch) scaled by the real time step.
  void Apply(core::Vec3 g);
  // Moves the rig one step of dt real seconds towards its place.
  void Place(float dt);
};

}  // namespace game
