/*
 * Applies swipes and pinches to the SmoothFollow camera on the same object and undoes most of them
 * after a quiet spell. OnBegin stores the start values, OnFrame reads the gesture, and Apply
 * changes the camera and must run every frame, even with a zero gesture, for the timeout to work.
 */
#include "camera/MenuCameraControl.h"

#include "camera/RotateAround.h"
#include "camera/SmoothFollow.h"
#include "engine/data/Reflection.h"
#include "engine/render/Screen.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"

namespace game {

VAROKETT_COMPONENT(MenuCameraControl);

void MenuCameraControl::OnBegin() {
  cam = engine::Ref<SmoothFollow>(GetComponent<SmoothFollow>());
  if (cam) {
    originalHeight = cam->height;
    originalDistance = cam->distance;
    originalRotDamping = cam->rotationDamping;
  }
  if (camTargetRotation) originalRotSpeed = camTargetRotation->rotationSpeed;
  timeLastInput = static_cast<float>(clock().time);
}

void MenuCameraControl::OnFrame() {
  core::Vec3 g(0.0f);
  if (const auto* input = scene().GetSystem<engine::Input>()) {
    const core::Vec2 screen(static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height()));
    g = gestures.Read(*input, screen, clock().deltaTime);
  }
  Apply(g);
}

void MenuCameraControl::Apply(core::Vec3 g) {
  if (!cam) return;
  const float now = static_cast<float>(clock().time);
  if (g != core::Vec3(0.0f)) {
    timeLastInput = now;
    // The target stops turning while the player steers, so the two do not add up.
    if (camTargetRotation) camTargetRotation->rotationSpeed = 0.0f;
    cam->playerControlledRotation = true;
  }
  cam->camOffset += g.x * swipeSensitivity.x;
  cam->height = core::Clamp(cam->height - g.y * swipeSensitivity.y, minMaxHeight.x, minMaxHeight.y);
  cam->distance = core::Clamp(cam->distance + g.z * pinchSensitivity, minMaxDistance.x, minMaxDistance.y);
  // With a resetTime of 5 and the last gesture at 10 s, this holds from just after 15 s and
  // rewrites the start values each frame until the next gesture. camOffset is left alone.
  if (now - timeLastInput > resetTime) {
    cam->height = originalHeight;
    cam->distance = originalDistance;
    cam->rotationDamping = originalRotDamping;
    if (camTargetRotation) camTargetRotation->rotationSpeed = originalRotSpeed;
    cam->playerControlledRotation = false;
  }
}

}  // namespace game
