#pragma once
// A value between minValue and maxValue, set by pressing or dragging along the control.
// The fill rectangle stretches to the value and the handle sits at it.
#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIPointer.h"
#include "engine/ui/UIRect.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class UISlider : public Component, public UIPointerHandler {
 public:
  bool interactable = true;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  float value = 0.0f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<UIRect> fillRect;    // stretched from the start to the value
  Ref<UIRect> handleRect;  // placed at the value
  core::Event onValueChanged;

  template <class V>
  void Visit(V& v) {
    v("interactable", interactable);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("value", value);
    v("wholeNumbers", wholeNumbers);
    v("direction", direction);
    v("fillRect", fillRect);
    v("handleRect", handleRect);
  }

  // Clamped (and rounded when wholeNumbers); listeners hear of real changes when notify is set.
  void SetValue(float v, bool notify = true);
  float normalizedValue() const;
  void SetNormalizedValue(float t, bool notify = true);

  void OnAfterFrame() override;
  void OnPointerDown(const PointerEvent& e) override { DragTo(e.position); }
  void OnDrag(const PointerEvent& e) override { DragTo(e.position); }

 private:
  void DragTo(core::Vec2 screen);
};

}  // namespace engine

VAROKETT_ENUM_NAMES(engine::SliderDirection, {engine::SliderDirection::LeftToRight, "LeftToRight"},
                    {engine::SliderDirection::RightToLeft, "RightToLeft"},
                    {engine::SliderDirection::BottomToTop, "BottomToTop"},
                    {engine::SliderDirection::TopToBottom, "TopToBottom"});
