#pragma once
// Two rewarded-video offers of the menu: 1500 coins, and the first car after the first one
// that the player does not own yet (that button shows only while there is such a car).
// Both hide when the publisher offers no rewarded videos.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIButton.h"

namespace game {

class ReWardBtns : public engine::Component {
 public:
  static constexpr int kRewardCoins = 1500;

  engine::Ref<engine::UIButton> reWardCoinBtn, reWardCarBtn;
  int carIdx = -1;      // save id of the car offered; -1 when none
  std::string carName;  // its shown name

  template <class V>
  void Visit(V& v) {
    v("reWardCoinBtn", reWardCoinBtn);
    v("reWardCarBtn", reWardCarBtn);
  }

  void OnCreate() override;

  void RewardCoins();
  void RewardCar();

 private:
  void FindOfferedCar();
};

}  // namespace game
