#pragma once
// Pointer events from the mouse and touches, routed by the UI system to the topmost
// widget under the pointer. A component receives them by also deriving from
// UIPointerHandler; the first live handler on the hit entity or its parents gets them.
#include "core/Math.h"

namespace engine {

struct PointerEvent {
  int pointerId = 0;          // touch finger id, or Input::kMouseFinger
  core::Vec2 position{0.0f};  // screen pixels, origin lower left
  core::Vec2 delta{0.0f};
  core::Vec2 pressPosition{0.0f};
};

class UIPointerHandler {
 public:
  virtual ~UIPointerHandler() = default;
  virtual void OnPointerEnter(const PointerEvent&) {}
  virtual void OnPointerExit(const PointerEvent&) {}
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // Down and up on the same handler.
  virtual void OnPointerClick(const PointerEvent&) {}
  // The pointer moved while pressed on this handler.
  virtual void OnDrag(const PointerEvent&) {}
};

}  // namespace engine
