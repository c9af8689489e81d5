#pragma once
// A press-and-hold button for the driving HUD: while a pointer holds it, its value ramps
// up to 1, and it ramps back down once released. Sliding the finger off releases it.
// (The engine's own button is for clicks; this one is read every frame as an input.)
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIPointer.h"

namespace game {

class UIButton : public engine::Component, public engine::UIPointerHandler {
 public:
  // Files name it apart from the engine's click button.
  static constexpr const char* kTypeName = "UIHoldButton";
  static constexpr int kHookOrder = -20;  // ramps before the HUD reads it

  float inputValue = 0.0f;                            // 0..1, ramps while held
  float inputSensitivity = 1.5f;                      // ramp rate (1/s), typical 1.5
  engine::Color pressedTint{0.7f, 0.7f, 0.7f, 1.0f};  // multiplies the button's picture while held
  bool buttonPressed = false;                         // held between pointer down and up or exit
  bool pressed = false;                               // same as buttonPressed

  template <class V>
  void Visit(V& v) {
    v("inputSensitivity", inputSensitivity);
    v("pressedTint", pressedTint);
  }

  void OnFrame() override;
  void OnDisable() override;
  void OnPointerDown(const engine::PointerEvent&) override { SetHeld(true); }
  void OnPointerUp(const engine::PointerEvent&) override { SetHeld(false); }
  void OnPointerExit(const engine::PointerEvent&) override { SetHeld(false); }

 private:
  void SetHeld(bool held);
};

}  // namespace game
