#pragma once
// A button that tells the publisher a state number when pressed.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class ButtonClick : public engine::Component {
 public:
  int Num = 0;  // the state the press tells

  template <class V>
  void Visit(V& v) {
    v("Num", Num);
  }

  void OnCreate() override;
  void OnClick(int num);
};

}  // namespace game
