#include "vehicle/UISteeringWheel.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/scene/Clock.h"

namespace game {
namespace {

// Unsigned angle between the screen's up and a direction (deg, 0..180).
float AngleFromUp(core::Vec2 d) {
  const float len = glm::length(d);
  if (len < 1e-6f) return 0.0f;
  return glm::degrees(std::acos(std::clamp(d.y / len, -1.0f, 1.0f)));
}

bool StrictlyInside(const core::Rect& r, core::Vec2 p) {
  return p.x > r.x && p.x < r.x + r.width && p.y > r.y && p.y < r.y + r.height;
}

}  // namespace

void UISteeringWheel::OnBegin() {
  if (!wheel) wheel = GetComponent<engine::UIRect>();
  wheelAngle = 0.0f;
  MeasureWheel();
}

// The rectangle is kept with its origin at the upper left, as touches are tested in
// that frame; the centre is in the touches' own frame (origin lower left). The laid-out
// rectangle is used once the UI has placed it, so a resized window keeps working.
void UISteeringWheel::MeasureWheel() {
  const auto sw = static_cast<float>(engine::Screen::Width());
  const auto sh = static_cast<float>(engine::Screen::Height());
  engine::UIRect* r = wheel.get();
  if (r == nullptr) return;
  const core::Rect& laid = r->screenRect();
  if (laid.width > 0.0f && laid.height > 0.0f) {
    wheelPosition = {laid.x, sh - (laid.y + laid.height), laid.width, laid.height};
  } else {
    wheelPosition = {r->anchorMin.x * sw, sh - r->anchorMax.y * sh, (r->anchorMax.x - r->anchorMin.x) * sw,
                     (r->anchorMax.y - r->anchorMin.y) * sh};
  }
  wheelCenter = {wheelPosition.x + wheelPosition.width / 2.0f, sh - wheelPosition.y - wheelPosition.height / 2.0f};
}

void UISteeringWheel::OnFrame() {
  if (clock().timeScale == 0.0f) return;
  MeasureWheel();
  const auto sh = static_cast<float>(engine::Screen::Height());
  const bool wasHeld = wheelBeingHeld;
  wheelBeingHeld = false;
  for (const engine::Touch& t : engine::Input::Current().touches()) {
    if (t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled) continue;
    if (!StrictlyInside(wheelPosition, {t.position.x, sh - t.position.y})) continue;
    wheelBeingHeld = true;
    touchPos = t.position;
    // A finger that slides onto the wheel grips it where it lands, like a new touch, so
    // the wheel does not jump by the angle it travelled outside.
    if (t.phase == engine::TouchPhase::Began || !wasHeld) wheelTempAngle = AngleFromUp(touchPos - wheelCenter);
  }
  const float dt = clock().deltaTime;
  if (wheelBeingHeld) {
    const core::Vec2 fromCenter = touchPos - wheelCenter;
    const float a = AngleFromUp(fromCenter);
    if (glm::length(fromCenter) > kDeadRadius) {
      const float d = a - wheelTempAngle;
      // The unsigned angle grows clockwise on the right half and anticlockwise on the left.
      if (fromCenter.x > 0.0f) {
        wheelAngle -= d;
      } else if (fromCenter.x < 0.0f) {
        wheelAngle += d;
      }
      wheelAngle = std::clamp(wheelAngle, -maximumAngle, maximumAngle);
    }
    wheelTempAngle = a;
  } else {
    wheelAngle = core::MoveTowards(wheelAngle, 0.0f, wheelFreeSpeed * dt);
  }
  if (engine::UIRect* r = wheel.get()) r->transform().SetLocalEulerAngles({0.0f, 0.0f, wheelAngle});
  steerInput = maximumAngle != 0.0f ? -wheelAngle / maximumAngle : 0.0f;
}

// A hidden wheel is let go and centred, so it never steers from an old drag.
void UISteeringWheel::OnDisable() {
  wheelBeingHeld = false;
  wheelAngle = 0.0f;
  steerInput = 0.0f;
  if (engine::UIRect* r = wheel.get()) r->transform().SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
}

VAROKETT_COMPONENT(UISteeringWheel);

}  // namespace game
