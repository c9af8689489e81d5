/*
 * Moves val towards valTarget frame by frame and rewrites the text when the whole number changes.
 * SetTarget stores the goal and speed and rewinds the pulse clock; OnFrame then does the counting
 * and scales the element through sizeCurve. OnCreate has to record the resting scale before the
 * pulse may touch the transform, which created_ guards.
 */
#include "menu/UITextCounter.h"

#include <cmath>

#include "core/Math.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Transform.h"

namespace game {

VAROKETT_COMPONENT(UITextCounter);

void UITextCounter::OnCreate() {
  Text();
  sizeDefault = transform().localScale();
  created_ = true;
}

engine::UIText* UITextCounter::Text() {
  if (!_txt) _txt = engine::Ref<engine::UIText>(GetComponent<engine::UIText>());
  return _txt.get();
}

void UITextCounter::ShowValue() {
  if (engine::UIText* text = Text()) text->SetText(std::to_string(static_cast<long long>(std::trunc(val))));
}

float UITextCounter::BoundSpeed(float distance, float speed) const {
  // A bound of 0 s would ask for an endless speed; it is left out.
  if (countTimeMin > 0.0f && speed < distance / countTimeMin) return distance / countTimeMin;
  if (countTimeMax > 0.0f && speed > distance / countTimeMax) return distance / countTimeMax;
  return speed;
}

void UITextCounter::SetTarget(int target, float speed, bool /*changeSize*/) {
  valTarget = target;
  countSpeed = BoundSpeed(std::fabs(static_cast<float>(target) - val), speed);
  sizeCurveTime = 0.0f;
}

void UITextCounter::SetTarget(int startFrom, int target, float speed, bool /*changeSize*/) {
  valTarget = target;
  val = static_cast<float>(startFrom);
  countSpeed = BoundSpeed(std::fabs(static_cast<float>(target - startFrom)), speed);
  sizeCurveTime = 0.0f;
  // OnFrame sees no change when start and target are equal, so the text is written here.
  if (val == static_cast<float>(valTarget)) ShowValue();
}

void UITextCounter::OnFrame() {
  const float dt = clock().deltaTime;
  // Taken before the move: 12.3 to 12.9 leaves the text alone, 12.9 to 13.1 writes 13.
  const float before = std::trunc(val);
  const float target = static_cast<float>(valTarget);
  if (val != target) val = core::MoveTowards(val, target, dt * countSpeed);

  sizeCurveTime += dt * sizeRevertSpeed;
  if (created_) {
    const core::Vec3 size = core::Lerp(sizeDefault, sizeChange, sizeCurve.Evaluate(sizeCurveTime));
    if (size != transform().localScale()) transform().SetLocalScale(size);
  }
  if (std::trunc(val) != before) ShowValue();
}

}  // namespace game
