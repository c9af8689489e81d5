/*
 * Turns touches and the mouse wheel into one movement vector per frame by comparing finger
 * positions with an anchor kept from the frame before. The touch overload does the tracking, and
 * the input overload calls it and adds the wheel. Call one of them once per frame, since each call
 * moves the anchor.
 */
#include "camera/CameraGestures.h"

#include <cmath>
#include <vector>

namespace game {

core::Vec3 CameraGestures::Read(std::span<const engine::Touch> touches, core::Vec2 screenSize, float timeStep) {
  input = core::Vec3(0.0f);
  if (touches.empty()) return input;
  const core::Rect area{inputRect.x * screenSize.x, inputRect.y * screenSize.y, inputRect.width * screenSize.x,
                        inputRect.height * screenSize.y};
  // At most two fingers matter; a third or more only counts towards their number.
  const engine::Touch* first = nullptr;
  const engine::Touch* second = nullptr;
  int n = 0;
  for (const engine::Touch& t : touches) {
    if (!area.Contains(t.position)) continue;
    if (n == 0) first = &t;
    if (n == 1) second = &t;
    ++n;
  }
  if (n > 0 && n == oldCount) {
    if (n == 2) {
      const float d = glm::length(first->position - second->position);
      // An empty touch list leaves oldCount unchanged, so a finger put down again can match the
      // old count; its Began phase forces a new anchor instead of a jump.
      const bool justDown = first->phase == engine::TouchPhase::Began || second->phase == engine::TouchPhase::Began;
      if (!justDown && !resetZ) {
        const float delta = lastDistance - d;
        lastDistance = d;
        oldCount = n;
        // Spreading from 100 to 110 pixels gives -10, so spreading is negative.
        input = core::Vec3(0.0f, 0.0f, std::fabs(delta) <= minPinchDist ? 0.0f : delta) * timeStep;
        return input;
      }
      resetZ = false;
      lastDistance = d;
    } else {
      // Three or more fingers also come here and swipe with the first.
      if (first->phase != engine::TouchPhase::Began && !resetS) {
        const core::Vec2 delta = first->position - lastPosition;
        // The anchor moves even when the change is ignored, so slow drift does not add up.
        lastPosition = first->position;
        oldCount = n;
        input = core::Vec3(std::fabs(delta.x) <= minSwipeDistX ? 0.0f : delta.x,
                           std::fabs(delta.y) <= minSwipeDistY ? 0.0f : delta.y, 0.0f) *
                timeStep;
        return input;
      }
      resetS = false;
      lastPosition = first->position;
    }
  } else {
    resetS = true;
    resetZ = true;
  }
  oldCount = n;
  return input;
}

core::Vec3 CameraGestures::Read(const engine::Input& in, core::Vec2 screenSize, float timeStep) {
  core::Vec3 g = Read(std::span<const engine::Touch>(in.touches()), screenSize, timeStep);
  // Spreading the fingers brings the camera closer; so does turning the wheel away.
  g.z -= in.mouseScrollDelta().y * wheelPinch * timeStep;
  input = g;
  return g;
}

}  // namespace game
