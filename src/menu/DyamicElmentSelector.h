#pragma once
// Picks a guide step's target while the guide runs, for targets made at run time (list
// items). This general selector picks nothing; screens derive their own.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class DyamicElmentSelector : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  // The object for a step's index, or null.
  virtual engine::Entity* GetTarget(int idx) const {
    (void)idx;
    return nullptr;
  }
};

}  // namespace game
