#pragma once
// A layout aid on menu panels: when created, the panel fills its parent (offsets zeroed)
// and starts hidden unless `disable` is off.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class UIStartHelper : public engine::Component {
 public:
  bool resetPosition = true;  // fill the parent
  bool disable = true;        // start hidden

  template <class V>
  void Visit(V& v) {
    v("resetPosition", resetPosition);
    v("disable", disable);
  }

  void OnCreate() override;
};

}  // namespace game
