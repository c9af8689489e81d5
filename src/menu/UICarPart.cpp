/*
 * Eases an image's tint towards a stored goal each frame; SetColorTarget changes the goal and, for
 * a flash, overwrites the tint so that OnFrame has a gap to close.
 */
#include "menu/UICarPart.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"

namespace game {

void UICarPart::OnBegin() {
  if (!img) img = GetComponent<engine::UIImage>();
}

void UICarPart::OnFrame() {
  engine::UIImage* image = img.get();
  if (image == nullptr || image->color == color) return;
  // Closes a share of the remaining gap, 4% in a frame of 0.02 s, so the change slows near the
  // goal.
  image->color = core::Lerp(image->color, color, kEaseRate * clock().deltaTime);
}

void UICarPart::SetColorTarget(engine::Color c, bool flash, engine::Color hitFlashColor) {
  color = c;
  if (!flash) return;
  if (!img) img = GetComponent<engine::UIImage>();
  if (engine::UIImage* image = img.get()) image->color = hitFlashColor;
}

VAROKETT_COMPONENT(UICarPart);

}  // namespace game
