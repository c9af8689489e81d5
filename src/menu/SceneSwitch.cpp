/*
 * Prepares screens copied from templates and hides a screen while the shell loads another scene.
 * LeaveScreenFor starts the load, and ShowAgainIfFailed watches it and restores the screen on
 * failure.
 */
#include "menu/SceneSwitch.h"

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/Routine.h"

namespace game {

namespace {

// The arguments are taken by value because the routine outlives the call that starts it.
engine::Routine ShowAgainIfFailed(engine::Ref<engine::Entity> screen, std::shared_ptr<engine::SceneLoadOperation> load,
                                  std::function<void()> onFailed) {
  while (!load->isDone()) co_await engine::NextFrame();
  // If the screen no longer exists, onFailed is skipped too.
  if (!load->failed() || !screen) co_return;
  screen->SetActive(true);
  if (onFailed) onFailed();
}

}  // namespace

engine::UIFocusGroup& KeyboardFocus(engine::Entity& screen, engine::UIButton* first) {
  auto* group = screen.GetComponent<engine::UIFocusGroup>();
  if (group == nullptr) group = &screen.AddComponent<engine::UIFocusGroup>();
  if (!group->firstFocus) group->firstFocus = first;
  return *group;
}

engine::Entity* CopyScreen(const engine::Entity* screenTemplate, engine::Transform& canvas, const char* what) {
  if (screenTemplate == nullptr) {
    core::Log::Warning(std::string(what) + ": no screen template");
    return nullptr;
  }
  engine::Entity* copy = engine::Clone(*screenTemplate, &canvas);
  if (copy == nullptr) return nullptr;
  copy->transform().SetLocalScale(core::Vec3(1.0f));
  // The copy starts hidden, so the caller decides when to show it.
  copy->SetActive(false);
  return copy;
}

void LeaveScreenFor(engine::Entity& screen, const std::string& sceneName, std::function<void()> onFailed) {
  screen.SetActive(false);
  Utility* shell = Utility::I();
  // With no shell nothing can load: the screen returns at once and onFailed does not run.
  if (shell == nullptr) {
    screen.SetActive(true);
    return;
  }
  shell->LoadLevel(sceneName);
  if (shell->async)
    shell->StartRoutine(ShowAgainIfFailed(engine::Ref<engine::Entity>(screen), shell->async, std::move(onFailed)));
}

}  // namespace game
