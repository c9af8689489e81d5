#pragma once
// The customization screen's guide targets: the third colour of the colour list (index 0)
// and the third wheel of the wheel list (index 1).
#include "engine/data/Fields.h"
#include "menu/DyamicElmentSelector.h"

namespace game {

class CoustomGuideDyamicElmentSelector : public DyamicElmentSelector {
 public:
  engine::Ref<engine::Entity> colorItemParent;  // the colour list's items' parent
  engine::Ref<engine::Entity> wheelItemParent;  // the wheel list's items' parent

  template <class V>
  void Visit(V& v) {
    v("colorItemParent", colorItemParent);
    v("wheelItemParent", wheelItemParent);
  }

  engine::Entity* GetTarget(int idx) const override;
};

}  // namespace game
