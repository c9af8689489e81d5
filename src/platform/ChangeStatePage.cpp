/*
 * Reports a page's state number to the publisher bridge on enabling and disabling, each behind its
 * own flag; without a bridge the report is dropped.
 */
#include "platform/ChangeStatePage.h"

#include "engine/data/Reflection.h"
#include "platform/Constant.h"

VAROKETT_COMPONENT(game::ChangeStatePage);

namespace game {

void ChangeStatePage::OnEnable() {
  if (!enableChange) return;
  if (Constant* bridge = Constant::instance()) bridge->changeState(enableState);
}

void ChangeStatePage::OnDisable() {
  if (!disableChange) return;
  if (Constant* bridge = Constant::instance()) bridge->changeState(disableState);
}

}  // namespace game
