#pragma once
// A car's identity and setup. `saveID` names the car everywhere: saved keys, the
// selected car and the opponents' rows.
#include "engine/Component.h"

namespace game {

class CarInfo : public engine::Component {
 public:
  int saveID = 0;  // the car's identity in saved keys and catalogue rows; -1 marks a garage placeholder

  template <class V>
  void Visit(V& v) {
    v("saveID", saveID);
  }
};

}  // namespace game
