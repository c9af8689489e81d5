#pragma once
// A clickable control: its target graphic is tinted by state (normal, highlighted under
// the pointer, pressed, disabled) and onClick fires when a pointer goes down and up on it.
#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIPointer.h"

namespace engine {

class UIButton : public Component, public UIPointerHandler {
 public:
  bool interactable = true;
  Ref<UIGraphic> targetGraphic;  // the graphic tinted by state; this entity's first graphic when empty
  Color normalColor = Color::White();
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  core::Event onClick;

  template <class V>
  void Visit(V& v) {
    v("interactable", interactable);
    v("targetGraphic", targetGraphic);
    v("normalColor", normalColor);
    v("highlightedColor", highlightedColor);
    v("pressedColor", pressedColor);
    v("disabledColor", disabledColor);
  }

  // Held down by a pointer right now.
  bool isPressed() const { return pressed_ > 0; }
  bool isHovered() const { return hovered_ > 0; }
  // Whether it and every fade group above it allow interaction.
  bool IsInteractable() const;

  void OnCreate() override;
  void OnAfterFrame() override;
  void OnDisable() override;
  void OnPointerEnter(const PointerEvent&) override { ++hovered_; }
  void OnPointerExit(const PointerEvent&) override { hovered_ = hovered_ > 0 ? hovered_ - 1 : 0; }
  void OnPointerDown(const PointerEvent&) override;
  void OnPointerUp(const PointerEvent&) override { pressed_ = pressed_ > 0 ? pressed_ - 1 : 0; }
  void OnPointerClick(const PointerEvent&) override;

 private:
  int pressed_ = 0;
  int hovered_ = 0;
};

}  // namespace engine
