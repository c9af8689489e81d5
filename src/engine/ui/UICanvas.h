#pragma once
// The root of a UI layout. Layouts are made for `referenceResolution`; on a real screen
// they scale by a blend of the width and height ratios (`matchWidthOrHeight` 0 = width,
// 1 = height), taken in log space so halving and doubling balance.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace engine {

class UICanvas : public Component {
 public:
  core::Vec2 referenceResolution{1280.0f, 720.0f};  // layout size the art is made for (px)
  float matchWidthOrHeight = 0.5f;                  // 0 follows width, 1 follows height
  int sortingOrder = 0;                             // higher canvases draw on top

  template <class V>
  void Visit(V& v) {
    v("referenceResolution", referenceResolution);
    v("matchWidthOrHeight", matchWidthOrHeight);
    v("sortingOrder", sortingOrder);
  }

  // Layout units to screen pixels for a screen of that size.
  float ScaleFactor(float screenWidth, float screenHeight) const;
  float scaleFactor() const;

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
