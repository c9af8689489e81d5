#pragma once
// Tells the publisher what page the player is on: a state when the page's object becomes
// active, another when it is hidden (each only when asked for).
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class ChangeStatePage : public engine::Component {
 public:
  bool enableChange = false;  // tell enableState when shown
  int enableState = 0;
  bool disableChange = false;  // tell disableState when hidden
  int disableState = 0;

  template <class V>
  void Visit(V& v) {
    v("enableChange", enableChange);
    v("enableState", enableState);
    v("disableChange", disableChange);
    v("disableState", disableState);
  }

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace game
