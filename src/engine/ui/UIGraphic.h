#pragma once
// Something a UI element draws (an image or a text). Its colour is tinted by the
// controls that own it (button states) and faded by the fade groups above it.
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace engine {

class UIGraphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;  // whether pointers can hit it (and it covers what is below)

  // Multiplied into the colour by a control (button, toggle); white by default.
  Color stateTint = Color::White();
};

}  // namespace engine
