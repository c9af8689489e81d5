#pragma once
// Fades everything below it and decides whether it can be used and hit by pointers.
// Groups multiply down the hierarchy unless one ignores its parents.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace engine {

class UIFadeGroup : public Component {
 public:
  float alpha = 1.0f;          // 0 invisible .. 1 opaque
  bool interactable = true;    // controls below react to pointers
  bool blocksRaycasts = true;  // graphics below can be hit (and cover what is behind)
  bool ignoreParentGroups = false;

  template <class V>
  void Visit(V& v) {
    v("alpha", alpha);
    v("interactable", interactable);
    v("blocksRaycasts", blocksRaycasts);
    v("ignoreParentGroups", ignoreParentGroups);
  }
};

}  // namespace engine
