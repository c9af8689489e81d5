/*
 * Takes the alpha from the scene clock instead of a timer of its own, so texts with equal
 * fadeSpeed blink in step.
 */
#include "race/TextAlpha.h"

#include "core/Math.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"

namespace game {

VAROKETT_COMPONENT(TextAlpha);

void TextAlpha::OnCreate() { text = engine::Ref<engine::UIText>(GetComponent<engine::UIText>()); }

void TextAlpha::OnFrame() {
  if (!text || !text->isActiveAndEnabled() || text->text.empty()) return;
  text->color.a = core::PingPong(static_cast<float>(clock().time) * fadeSpeed, 1.0f);
}

}  // namespace game
