#pragma once
// A development harness: every car in the scene becomes a keyboard test car held to run
// straight along its track, and a box on screen lists each car's gear and speed.
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class UIText;
}

namespace game {

class Mox_CarControllerV3;

class CarTest : public engine::Component {
 public:
  // Position x and rotation about y and z held: the cars run straight along their axis.
  unsigned rbConstraints = 0;
  std::vector<engine::Ref<Mox_CarControllerV3>> cars;
  engine::Ref<engine::UIText> speedsLabel;  // where the list is shown; made when empty

  template <class V>
  void Visit(V& v) {
    v("speedsLabel", speedsLabel);
  }

  void OnCreate() override;
  void OnFrame() override;

  // "-----Speeds----\n" then "<gear> _ <speed>\n" per car.
  std::string SpeedsText() const;

 private:
  void MakeLabel();
};

}  // namespace game
