#pragma once
// Makes a text blink: while it shows something, its alpha runs from 0 to 1 and back.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIText.h"

namespace game {

class TextAlpha : public engine::Component {
 public:
  float fadeSpeed = 2.0f;            // alpha units per second; typical 2
  engine::Ref<engine::UIText> text;  // the text on the same object

  template <class V>
  void Visit(V& v) {
    v("fadeSpeed", fadeSpeed);
  }

  void OnCreate() override;
  void OnFrame() override;
};

}  // namespace game
