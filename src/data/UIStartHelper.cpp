#include "data/UIStartHelper.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIRect.h"

VAROKETT_COMPONENT(game::UIStartHelper);

namespace game {

void UIStartHelper::OnCreate() {
  if (resetPosition) {
    // Both corners' offsets zero on anchors spanning the parent.
    if (auto* r = GetComponent<engine::UIRect>()) r->Stretch();
  }
  entity().SetActive(!disable);
}

}  // namespace game
