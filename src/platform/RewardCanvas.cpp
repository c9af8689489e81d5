/*
 * Opens reward panels by name and carries out their buttons' actions. OnBegin wires the buttons of
 * the listed panels to the same three handlers, which act on rewardPanel, the one ShowPanel opened
 * last. Both reward handlers go through ClosePanel before they ask the bridge for a video, so the
 * page state is told and the native icon closed in either case.
 */
#include "platform/RewardCanvas.h"

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "platform/Constant.h"
#include "platform/RewardController.h"
#include "platform/RewardPanel.h"

VAROKETT_COMPONENT(game::RewardCanvas);

namespace game {

namespace {
void OnButton(engine::Entity& panel, const char* child, std::function<void()> f) {
  engine::Transform* t = panel.transform().Find(child);
  if (t == nullptr) return;
  if (auto* b = t->entity().GetComponent<engine::UIButton>()) b->onClick.Add(std::move(f));
}
}  // namespace

void RewardCanvas::OnBegin() {
  for (const auto& p : rewardPanels) {
    RewardPanel* panel = p.get();
    if (panel == nullptr) continue;
    OnButton(panel->entity(), "CloseBtn", [this] { ClosePanel(); });
    OnButton(panel->entity(), "GetBtn", [this] { GetReward(); });
    OnButton(panel->entity(), "DoubleBtn", [this] { GetDoubleReward(); });
  }
}

bool RewardCanvas::ShowPanel(const std::string& name) {
  for (const auto& p : rewardPanels) {
    RewardPanel* panel = p.get();
    if (panel == nullptr || panel->entity().name() != name) continue;
    rewardPanel = p;
    panel->entity().SetActive(true);
    const RewardController* root = RewardController::Instance();
    // With no controller in the scene the panel scales in, as with isShowAni on.
    if (root == nullptr || root->isShowAni) {
      StartRoutine("ScaleIn", ScaleIn(p));
    } else {
      panel->transform().SetLocalScale(core::Vec3(1.0f));
    }
    return true;
  }
  core::Log::Error("未找到指定对象，请添加后再试");
  return false;
}

// The scale goes 0.1, 0.2 and so on to 1.0, one step a frame, with no wait after the last. The
// reference is resolved at each step because the panel may be destroyed between frames.
engine::Routine RewardCanvas::ScaleIn(engine::Ref<RewardPanel> panel) {
  for (int i = 1; i <= kScaleSteps; ++i) {
    if (RewardPanel* p = panel.get())
      p->transform().SetLocalScale(core::Vec3(static_cast<float>(i) / static_cast<float>(kScaleSteps)));
    if (i < kScaleSteps) co_await engine::NextFrame();
  }
}

void RewardCanvas::ClosePanel() {
  RewardPanel* panel = rewardPanel.get();
  if (panel == nullptr) return;
  // Stopped first, so that no remaining step rescales a panel already closed.
  StopRoutine("ScaleIn");
  panel->entity().SetActive(false);
  rewardPanel = nullptr;
  if (Constant* bridge = Constant::instance()) {
    bridge->changeState(panel->panelState);
    bridge->closeNativeIcon();
  }
}

void RewardCanvas::GetReward() {
  ClosePanel();
  if (Constant* bridge = Constant::instance()) bridge->openVideo([] { core::Log::Info("领取奖励"); });
}

void RewardCanvas::GetDoubleReward() {
  ClosePanel();
  if (Constant* bridge = Constant::instance()) bridge->openVideo([] { core::Log::Info("领取双倍奖励"); });
}

}  // namespace game
