#pragma once
// A reward prop offered during play: pressing any of its buttons takes it away for 30
// seconds of game time, then it comes back.
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIButton.h"

namespace game {

class GameReward : public engine::Component {
 public:
  std::vector<engine::Ref<engine::UIButton>> btns;
  float time = 0.0f;    // scaled seconds since the prop was taken (s)
  bool isShow = false;  // counting while the prop is away
  engine::Ref<engine::Entity> RewardProps;

  template <class V>
  void Visit(V& v) {
    v("btns", btns);
    v("RewardProps", RewardProps);
  }

  static constexpr float kAwaySeconds = 30.0f;

  void OnBegin() override;
  void OnFrame() override;
  void Take();
};

}  // namespace game
