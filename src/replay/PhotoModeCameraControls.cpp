/*
 * Moves the photo camera around its target from swipes, pinches and two sliders. OnFrame turns
 * gestures into a yaw offset, height and distance; OnAfterFrame measures the real time passed and
 * has Place ease the rig towards them. The dT measured there also scales the gestures of the next
 * OnFrame.
 */
#include "replay/PhotoModeCameraControls.h"

#include "camera/SmoothFollow.h"
#include "engine/data/Reflection.h"
#include "engine/render/Screen.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "replay/UIPhotoMode.h"

namespace game {

VAROKETT_COMPONENT(PhotoModeCameraControls);

namespace {
constexpr float kInstant = 99999.0f;
}

void PhotoModeCameraControls::OnCreate() {
  if (sldHeight) sldHeight->onValueChanged.Add([this] { OffsetHeightChanged(sldHeight->value); });
  if (sldRoll) sldRoll->onValueChanged.Add([this] { OffsetRotationChanged(sldRoll->value); });
}

void PhotoModeCameraControls::OnFrame() {
  core::Vec3 g(0.0f);
  if (const auto* input = scene().GetSystem<engine::Input>()) {
    const core::Vec2 screen(static_cast<float>(engine::Screen::Width()), static_cast<float>(engine::Screen::Height()));
    g = gestures.Read(*input, screen, dT);
  }
  Apply(g);
}

// Yaw is unlimited, while height and distance are clamped to their ranges. With a y sensitivity of
// 0.6 and dT 0.02, a g.y of 10 lowers the height by 0.12.
void PhotoModeCameraControls::Apply(core::Vec3 g) {
  camOffsetRotation += g.x * swipeSensitivity.x;
  // Height and distance take the time step once more than the garage camera does.
  height = core::Clamp(height - g.y * swipeSensitivity.y * dT, minMaxHeight.x, minMaxHeight.y);
  distance = core::Clamp(distance + g.z * pinchSensitivity * dT, minMaxDistance.x, minMaxDistance.y);
}

void PhotoModeCameraControls::OnAfterFrame() {
  const double now = clock().realtimeSinceStartup;
  // A negative lastrtSS marks the first frame. It gets a zero step, since the time since startup
  // would make the camera jump.
  dT = lastrtSS < 0.0 ? 0.0f : static_cast<float>(now - lastrtSS);
  lastrtSS = now;
  Place(dT);
}

void PhotoModeCameraControls::Place(float dt) {
  if (!pm || !pm->target || !update) return;
  const engine::Transform& t = pm->target->transform();
  const core::Vec3 look = t.position() + core::kVecUp * offsetHeight;
  const float wantedYaw = t.eulerAngles().y + camOffsetRotation;
  FollowAround(transform(), look, playerControlledRotation ? wantedYaw + camOffsetRotation : wantedYaw,
               playerControlledRotation, look.y + height, distance, rotationDamping, heightDamping, dt);
  // The roll replaces the photo camera's local rotation each time, so it does not build up over
  // frames.
  if (pm->photoCamCurrent) {
    pm->photoCamCurrent->transform().SetLocalRotation(core::FromAxisAngle(core::kVecForward, offsetRotation));
  }
}

// Reaches the target in one step by lending Place huge damping values. Place reads them from the
// members, so the chosen ones must be put back afterwards.
void PhotoModeCameraControls::LookAtTarget() {
  const float h = heightDamping, r = rotationDamping;
  heightDamping = rotationDamping = kInstant;
  Place(0.02f);
  heightDamping = h;
  rotationDamping = r;
}

}  // namespace game
