/*
 * Registers the base selector, whose GetTarget gives null for every index.
 */
#include "menu/DyamicElmentSelector.h"

#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(DyamicElmentSelector);

}  // namespace game
