/*
 * Places a button once at the start, in pixels, and then tests the current touches against that
 * rectangle each frame. Drawing and touch use opposite vertical directions, so two rectangles
 * describe the same area.
 */
#include "vehicle/TouchButton.h"

#include "engine/data/Reflection.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace game {

void TouchButton::OnBegin() {
  const auto sw = static_cast<float>(engine::Screen::Width());
  const auto sh = static_cast<float>(engine::Screen::Height());
  const engine::Texture* tex = texture.get();
  const float aspect =
      tex != nullptr && tex->width() > 0 ? static_cast<float>(tex->height()) / static_cast<float>(tex->width()) : 1.0f;
  const float height = size * sw * aspect;
  // On a 1000 x 500 screen with size 0.1 and a texture twice as wide as high, the button is 100 x
  // 50. With position.y = 0.2 it spans 50 to 100 from the top, which is 400 to 450 from the bottom
  // in touchRect.
  drawRect = {position.x * sw, position.y * sh - height, size * sw, height};
  touchRect = {drawRect.x, sh - drawRect.y - height, drawRect.width, height};
  ShowPicture(sw, sh);
}

// The picture goes on the screen through a canvas of its own, over the rest of the UI,
// tied to the touch rectangle by screen fractions. Without a texture nothing is drawn.
void TouchButton::ShowPicture(float screenWidth, float screenHeight) {
  if (!texture || screenWidth <= 0.0f || screenHeight <= 0.0f) return;
  engine::Entity& layer = scene().CreateEntity("TouchButtonScreen", &transform());
  layer.AddComponent<engine::UICanvas>().sortingOrder = 100;
  engine::Entity& picture = scene().CreateEntity("Picture", &layer.transform());
  auto& rect = picture.AddComponent<engine::UIRect>();
  const core::Vec2 screen(screenWidth, screenHeight);
  rect.anchorMin = core::Vec2(touchRect.x, touchRect.y) / screen;
  rect.anchorMax = core::Vec2(touchRect.x + touchRect.width, touchRect.y + touchRect.height) / screen;
  // A zero sizeDelta adds nothing to the anchored area, so the picture fills exactly the anchor
  // fractions.
  rect.sizeDelta = core::Vec2(0.0f);
  auto& image = picture.AddComponent<engine::UIImage>();
  image.texture = texture;
  image.raycastTarget = false;  // the button reads touches itself
}

void TouchButton::OnFrame() {
  // While time is stopped, `pressed` keeps its last value instead of being cleared.
  if (clock().timeScale == 0.0f) return;
  pressed = false;
  for (const engine::Touch& t : engine::Input::Current().touches()) {
    const core::Vec2 p = t.position;
    // The comparisons are strict, so a touch exactly on an edge does not count.
    if (p.x > touchRect.x && p.x < touchRect.x + touchRect.width && p.y > touchRect.y &&
        p.y < touchRect.y + touchRect.height) {
      pressed = true;
    }
  }
}

VAROKETT_COMPONENT(TouchButton);

}  // namespace game
