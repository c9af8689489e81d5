#pragma once
// The rectangle of a UI element, placed inside its parent's rectangle (or the canvas):
// anchors (fractions of the parent) give the corners it is tied to; the pivot (a fraction
// of its own size) is the point anchoredPosition places and it rotates and scales about;
// sizeDelta is the size beyond the anchors' span. Layout units scale with the canvas.
// The entity's local scale and z rotation also apply when drawn.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace engine {

class UICanvas;

class UIRect : public Component {
 public:
  core::Vec2 anchorMin{0.5f, 0.5f};
  core::Vec2 anchorMax{0.5f, 0.5f};
  core::Vec2 pivot{0.5f, 0.5f};
  core::Vec2 anchoredPosition{0.0f};     // pivot offset from the anchors' reference point (layout units)
  core::Vec2 sizeDelta{100.0f, 100.0f};  // size beyond the anchors' span (layout units)

  template <class V>
  void Visit(V& v) {
    v("anchorMin", anchorMin);
    v("anchorMax", anchorMax);
    v("pivot", pivot);
    v("anchoredPosition", anchoredPosition);
    v("sizeDelta", sizeDelta);
  }

  // Sets both anchors to fill the parent with margins (layout units, left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // Fixed size at a point of the parent.
  void Place(core::Vec2 anchor, core::Vec2 position, core::Vec2 size, core::Vec2 pivotAt = {0.5f, 0.5f});

  // Screen rectangle from the last layout (pixels, origin lower left).
  const core::Rect& screenRect() const { return screenRect_; }
  // Computes this rectangle inside a parent rectangle at a canvas scale.
  core::Rect Compute(const core::Rect& parent, float scale) const;
  UICanvas* canvas() const { return canvas_; }

 private:
  friend class UISystem;
  core::Rect screenRect_;
  UICanvas* canvas_ = nullptr;
};

}  // namespace engine
