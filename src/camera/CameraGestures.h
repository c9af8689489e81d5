#pragma once
// The gesture reader of the garage camera and the photo camera rig: one finger swipes, two
// fingers pinch. A change in the number of fingers costs two frames without movement (one
// to notice it, one to take the new anchor), so the view never jumps. The mouse, held, is
// one finger; its wheel is a pinch.
#include <span>

#include "core/Math.h"
#include "engine/input/Input.h"

namespace game {

struct CameraGestures {
  core::Rect inputRect{0.0f, 0.0f, 1.0f, 1.0f};  // part of the screen that reads gestures (fractions of its size)
  float minSwipeDistX = 0.0f;                    // horizontal moves this small (pixels a frame) are ignored; typical 1
  float minSwipeDistY = 0.0f;                    // vertical moves this small are ignored; typical 1
  float minPinchDist = 0.0f;                     // pinches this small are ignored; typical 1
  float wheelPinch = 40.0f;                      // pixels of pinch one wheel notch stands for; typical 40

  // Reading state.
  core::Vec2 lastPosition{0.0f};
  float lastDistance = 0.0f;
  bool resetS = false;
  bool resetZ = false;
  int oldCount = 0;
  core::Vec3 input{0.0f};  // the last result

  // (swipe x, swipe y, pinch) × timeStep for this frame's touches on a screen of that size.
  core::Vec3 Read(std::span<const engine::Touch> touches, core::Vec2 screenSize, float timeStep);
  // The same with the mouse wheel added to the pinch (a notch towards the screen zooms in).
  core::Vec3 Read(const engine::Input& in, core::Vec2 screenSize, float timeStep);
};

}  // namespace game
