#pragma once
// The reward offers' root, kept across scene loads: it activates the offers canvas of the
// screen's orientation and decides, for a page change, whether a reward panel is offered
// (rewarded videos on, a panel named) or only the page state is told.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace game {

class RewardCanvas;

class RewardController : public engine::Component {
 public:
  bool isPortrait = false;   // which canvas: "RewardCanvas_Portrait" or "RewardCanvas_Landscape"
  bool isShowAni = true;     // panels scale in
  bool isDelayShows = true;  // close buttons show after the panel's delay
  bool isReward = false;     // rewarded videos offered (cached at start)
  engine::Ref<engine::Entity> currentCanvas;

  template <class V>
  void Visit(V& v) {
    v("isPortrait", isPortrait);
    v("isShowAni", isShowAni);
    v("isDelayShows", isDelayShows);
  }

  static RewardController* Instance() { return instance_.get(); }

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override;

  void ChangeThePanelState(int state, const std::string& rewardPanel);

  static constexpr const char* kPortrait = "RewardCanvas_Portrait";
  static constexpr const char* kLandscape = "RewardCanvas_Landscape";

 private:
  static inline engine::Ref<RewardController> instance_;
};

}  // namespace game
