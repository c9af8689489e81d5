/*
 * Fills a loading bar while the menu scene loads. A routine waits, then sets async, and until then
 * each frame holds the bar at zero.
 */
#include "data/LoadMainMenu.h"

#include <algorithm>

#include "data/Utility.h"
#include "engine/data/Reflection.h"

VAROKETT_COMPONENT(game::LoadMainMenu);

namespace game {

void LoadMainMenu::OnCreate() {
  if (!initUtilityPrefab) return;
  if (Utility* shell = Utility::I()) shell->Init();
}

void LoadMainMenu::OnBegin() { StartRoutine(LoadAfterDelay()); }

engine::Routine LoadMainMenu::LoadAfterDelay() {
  co_await engine::Seconds(loadAfter);
  async = engine::SceneLoader::LoadSceneAsync(scene(), kMenuScene);
}

void LoadMainMenu::OnFrame() {
  if (!async) {
    loadingBarFill = 0.0f;
  } else {
    // The bar runs a little ahead of the load, at most 5 per second.
    const float step = 5.0f * clock().deltaTime;
    // With a 0.02 s frame the step is 0.1: a bar at 0.2 with progress 0.5 moves to 0.3, not 0.6.
    loadingBarFill += std::clamp(async->progress() + 0.1f - loadingBarFill, -step, step);
  }
  if (engine::UIImage* bar = imgLoadingBar.get()) bar->fillAmount = std::clamp(loadingBarFill, 0.0f, 1.0f);
}

}  // namespace game
