#pragma once
// A marker hovering at a fixed height over a racer, turning only with the racer's heading.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class RacerPointer : public engine::Component {
 public:
  engine::Ref<engine::Entity> target;  // the followed racer
  float height = 3.0f;                 // height above the racer's start height (m); typical 3
  float wantedHeight = 0.0f;           // world height the marker keeps (m)

  template <class V>
  void Visit(V& v) {
    v("target", target);
    v("height", height);
  }

  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
