/*
 * Registers both checkpoint components with the engine; they only hold data.
 */
#include "race/Checkpoint.h"

#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(Checkpoint);
VAROKETT_COMPONENT(CheckpointContainer);

}  // namespace game
