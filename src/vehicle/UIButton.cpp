#include "vehicle/UIButton.h"

#include <algorithm>

#include "engine/Clock.h"

namespace game {

void UIButton::OnFrame() {
  const float step = clock().deltaTime * inputSensitivity;
  inputValue = std::clamp(inputValue + (pressed ? step : -step), 0.0f, 1.0f);
}

// A hidden button gets no pointer up, so it lets go when hidden.
void UIButton::OnDisable() {
  SetHeld(false);
  inputValue = 0.0f;
}

VAROKETT_COMPONENT(UIButton);

}  // namespace game
