/*
 * Wires its own UIButton at creation, so that each press passes the current Num to the shared
 * bridge; without a bridge nothing happens.
 */
#include "platform/ButtonClick.h"

#include "engine/data/Reflection.h"
#include "engine/ui/UIButton.h"
#include "platform/Constant.h"

VAROKETT_COMPONENT(game::ButtonClick);

namespace game {

void ButtonClick::OnCreate() {
  if (auto* b = GetComponent<engine::UIButton>()) b->onClick.Add([this] { OnClick(Num); });
}

void ButtonClick::OnClick(int num) {
  if (Constant* bridge = Constant::instance()) bridge->changeState(num);
}

}  // namespace game
