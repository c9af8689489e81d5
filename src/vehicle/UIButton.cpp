#include "vehicle/UIButton.h"

#include <algorithm>

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"
#include "engine/ui/UIGraphic.h"

namespace game {

// The picture darkens while held, so the player sees the press under the thumb.
void UIButton::SetHeld(bool held) {
  buttonPressed = pressed = held;
  if (auto* graphic = GetComponent<engine::UIGraphic>())
    graphic->stateTint = held ? pressedTint : engine::Color::White();
}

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
