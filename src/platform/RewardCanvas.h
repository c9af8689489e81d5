#pragma once
// The reward offers of one screen orientation: shows a panel by name with a short scale-in,
// and runs its buttons: close (tells the publisher the panel's page state and hides the
// native icon), get and double (close, then a rewarded video).
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace game {

class RewardPanel;

class RewardCanvas : public engine::Component {
 public:
  std::vector<engine::Ref<RewardPanel>> rewardPanels;
  engine::Ref<RewardPanel> rewardPanel;  // the panel shown now

  template <class V>
  void Visit(V& v) {
    v("rewardPanels", rewardPanels);
  }

  void OnBegin() override;

  // Shows the panel of that object name; false (and an error line) when there is none.
  bool ShowPanel(const std::string& name);
  void ClosePanel();
  void GetReward();
  void GetDoubleReward();

  static constexpr int kScaleSteps = 10;  // frames of the scale-in

 private:
  engine::Routine ScaleIn(engine::Ref<RewardPanel> panel);
};

}  // namespace game
