#include "vehicle/TouchButton.h"

#include "engine/Clock.h"
#include "engine/Input.h"
#include "engine/Screen.h"

namespace game {

void TouchButton::OnBegin() {
  const auto sw = static_cast<float>(engine::Screen::Width());
  const auto sh = static_cast<float>(engine::Screen::Height());
  const engine::Texture* tex = texture.get();
  const float aspect = tex != nullptr && tex->width() > 0 ? static_cast<float>(tex->height()) / static_cast<float>(tex->width()) : 1.0f;
  const float height = size * sw * aspect;
  drawRect = {position.x * sw, position.y * sh - height, size * sw, height};
  touchRect = {drawRect.x, sh - drawRect.y - height, drawRect.width, height};
}

void TouchButton::OnFrame() {
  if (clock().timeScale == 0.0f) return;
  pressed = false;
  for (const engine::Touch& t : engine::Input::Current().touches()) {
    const core::Vec2 p = t.position;
    if (p.x > touchRect.x && p.x < touchRect.x + touchRect.width && p.y > touchRect.y &&
        p.y < touchRect.y + touchRect.height) {
      pressed = true;
    }
  }
}

VAROKETT_COMPONENT(TouchButton);

}  // namespace game
