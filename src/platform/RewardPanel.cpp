/*
 * Hides the close button when the panel is enabled and starts a routine that grows it back, unless
 * a controller is present with isDelayShows off.
 */
#include "platform/RewardPanel.h"

#include <algorithm>

#include "engine/data/Reflection.h"
#include "platform/RewardController.h"

VAROKETT_COMPONENT(game::RewardPanel);

namespace game {

void RewardPanel::OnEnable() {
  engine::Transform* close = transform().Find("CloseBtn");
  closeBtn = close != nullptr ? &close->entity() : nullptr;
  const RewardController* root = RewardController::Instance();
  if (root != nullptr && !root->isDelayShows) return;
  if (engine::Entity* b = closeBtn.get()) {
    b->SetActive(false);
    StartRoutine("RevealClose", RevealClose());
  }
}

engine::Routine RewardPanel::RevealClose() {
  co_await engine::RealSeconds(delayTime);
  // Fetched anew after each wait, as the button may be gone by then.
  engine::Entity* b = closeBtn.get();
  if (b == nullptr) co_return;
  b->transform().SetLocalScale(core::Vec3(kGrowStep));
  b->SetActive(true);
  // Nine steps take 0.1 to 1; the margin spares an extra wait when rounding leaves the sum just
  // short.
  for (float scale = kGrowStep; scale < 1.0f - 1e-4f;) {
    co_await engine::RealSeconds(kGrowInterval);
    scale = std::min(1.0f, scale + kGrowStep);
    if (engine::Entity* live = closeBtn.get()) live->transform().SetLocalScale(core::Vec3(scale));
  }
}

}  // namespace game
