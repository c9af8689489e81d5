#pragma once
// One piece of the HUD's car damage diagram: its image eases towards a target colour,
// and a hit can flash it first so the player notices which part was struck.
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIImage.h"

namespace game {

class UICarPart : public engine::Component {
 public:
  static constexpr float kEaseRate = 2.0f;  // blend factor per second towards the target

  engine::Ref<engine::UIImage> img;              // the image recoloured; this entity's image when empty
  engine::Color color = engine::Color::White();  // target colour

  template <class V>
  void Visit(V& v) {
    v("img", img);
    v("color", color);
  }

  void OnBegin() override;
  void OnFrame() override;

  // New target; with `flash` the image shows hitFlashColor at once and then eases to c.
  void SetColorTarget(engine::Color c, bool flash, engine::Color hitFlashColor);
};

}  // namespace game
