#pragma once
// The engine's drawing code speaks the game's colour type.
#include "core/Math.h"

namespace engine {
using Color = core::Color;
}  // namespace engine
