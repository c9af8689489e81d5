#pragma once
// The driving-behaviour presets: switches, helper strengths, steering angles, anti-roll
// and tyre curves a controller takes at creation. Only what a preset names changes.
#include "data/Cars.h"

namespace game {

class Mox_CarControllerV3;

void ApplyCarBehaviourSetting(Mox_CarControllerV3& car, CarBehaviourType type);

}  // namespace game
