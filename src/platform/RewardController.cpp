/*
 * Answers a page change either by telling the bridge the state or by opening a reward panel.
 * ChangeThePanelState relies on currentCanvas and isReward, which OnBegin sets. When it goes for a
 * panel it does not pass the state on; RewardCanvas tells the panel's own state on closing.
 */
#include "platform/RewardController.h"

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "platform/Constant.h"
#include "platform/RewardCanvas.h"

VAROKETT_COMPONENT(game::RewardController);

namespace game {

void RewardController::OnCreate() {
  if (!instance_) instance_ = engine::Ref<RewardController>(this);
  entity().KeepOnLoad();
}

void RewardController::OnDestroy() {
  // Only the registered controller clears the reference, so destroying a second one leaves the
  // first reachable.
  if (instance_.get() == this) instance_.reset();
}

void RewardController::OnBegin() {
  engine::Transform* portrait = transform().Find(kPortrait);
  engine::Transform* landscape = transform().Find(kLandscape);
  if (portrait == nullptr || landscape == nullptr) core::Log::Error("未找到指定 Canvas ");
  engine::Transform* chosen = isPortrait ? portrait : landscape;
  engine::Transform* other = isPortrait ? landscape : portrait;
  if (other != nullptr) other->entity().SetActive(false);
  if (chosen != nullptr) {
    chosen->entity().SetActive(true);
    currentCanvas = &chosen->entity();
  }
  Constant* bridge = Constant::instance();
  isReward = bridge != nullptr && bridge->getReward();
}

void RewardController::ChangeThePanelState(int state, const std::string& rewardPanel) {
  Constant* bridge = Constant::instance();
  if (bridge == nullptr) return;
  if (!isReward || rewardPanel.empty()) {
    bridge->changeState(state);
    return;
  }
  if (state == 1 && bridge->getChannel() == "vivo") {
    bridge->changeState(1);
    return;
  }
  RewardCanvas* canvas = currentCanvas ? currentCanvas->GetComponent<RewardCanvas>() : nullptr;
  if (canvas != nullptr) canvas->ShowPanel(rewardPanel);
  // RewardCanvas::ClosePanel closes this icon again.
  bridge->openNativeIcon();
}

}  // namespace game
