#pragma once
// One reward offer panel: when shown, its close button ("CloseBtn") hides and, after
// `delayTime` seconds of real time, grows back from a tenth of its size, a tenth every
// 0.005 s, so the player sees the offer before the way out.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace game {

class RewardPanel : public engine::Component {
 public:
  int panelState = 0;                    // the page state told to the publisher when the panel closes
  bool isChangeState = false;            // whether closing tells it
  engine::Ref<engine::Entity> closeBtn;  // found as the child "CloseBtn"
  float delayTime = 1.0f;                // real seconds before the close button shows (s)

  template <class V>
  void Visit(V& v) {
    v("panelState", panelState);
    v("isChangeState", isChangeState);
    v("delayTime", delayTime);
  }

  void OnEnable() override;

  static constexpr float kGrowStep = 0.1f;
  static constexpr double kGrowInterval = 0.005;

 private:
  engine::Routine RevealClose();
};

}  // namespace game
