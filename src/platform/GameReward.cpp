/*
 * Hides the reward prop on a press and adds up scaled frame time until it is due back.
 */
#include "platform/GameReward.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Clock.h"

VAROKETT_COMPONENT(game::GameReward);

namespace game {

void GameReward::OnBegin() {
  for (const auto& b : btns) {
    if (engine::UIButton* button = b.get()) button->onClick.Add([this] { Take(); });
  }
}

void GameReward::Take() {
  if (engine::Entity* props = RewardProps.get()) props->SetActive(false);
  // A further call during the wait starts the 30 seconds over.
  time = 0.0f;
  isShow = true;
}

void GameReward::OnFrame() {
  if (!isShow) return;
  time += clock().deltaTime;
  if (time < kAwaySeconds) return;
  if (engine::Entity* props = RewardProps.get()) props->SetActive(true);
  time = 0.0f;
  isShow = false;
}

}  // namespace game
