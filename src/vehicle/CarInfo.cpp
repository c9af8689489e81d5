#include "vehicle/CarInfo.h"

#include "engine/Reflection.h"

VAROKETT_COMPONENT(game::CarInfo);
