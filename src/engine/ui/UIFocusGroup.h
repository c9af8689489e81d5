#pragma once
// A screen worked from the keyboard or a gamepad. While it is shown, the arrow keys, the
// d-pad or the left stick move a focus among the buttons below it by screen direction,
// Enter or A clicks the focused one, and Escape, B or Start fires onBack (when it has
// listeners; otherwise the press goes on to whatever is behind). The group shown last
// takes the keys; its focused button is drawn with a ring around it.
#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIButton.h"

namespace engine {

class UIFocusGroup : public Component {
 public:
  Ref<UIButton> firstFocus;  // focused when the group is shown; its top-left button when empty
  Color focusColor{1.0f, 0.82f, 0.2f, 1.0f};
  float focusWidth = 4.0f;  // ring thickness (layout units)
  core::Event onBack;

  template <class V>
  void Visit(V& v) {
    v("firstFocus", firstFocus);
    v("focusColor", focusColor);
    v("focusWidth", focusWidth);
  }

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
