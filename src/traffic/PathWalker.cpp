/*
 * Holds just the component macro for PathWalker, whose methods are inline.
 */
#include "traffic/PathWalker.h"

#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(PathWalker);

}  // namespace game
