#include "race/Checkpoint.h"

namespace game {

VAROKETT_COMPONENT(Checkpoint);
VAROKETT_COMPONENT(CheckpointContainer);

}  // namespace game
