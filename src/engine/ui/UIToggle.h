#pragma once
// An on/off control: a click flips isOn; the check graphic shows while on.
#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIPointer.h"

namespace engine {

class UIToggle : public Component, public UIPointerHandler {
 public:
  bool interactable = true;
  bool isOn = false;
  Ref<UIGraphic> checkGraphic;  // shown while on
  core::Event onValueChanged;

  template <class V>
  void Visit(V& v) {
    v("interactable", interactable);
    v("isOn", isOn);
    v("checkGraphic", checkGraphic);
  }

  // Changes the state; listeners hear of it only when it changes and notify is set.
  void SetIsOn(bool on, bool notify = true);

  void OnAfterFrame() override;
  void OnPointerClick(const PointerEvent&) override;
};

}  // namespace engine
