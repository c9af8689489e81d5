#pragma once
// Screens copied from templates at run time, and leaving a screen for another scene.
//
// Leaving a screen for another scene: the screen hides and the shell loads the scene;
// should the load fail (a scene not shipped yet, a broken file), the loader has logged
// why and the screen comes back so the player is never left without a way on.
#include <functional>
#include <string>

#include "core/Log.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIFocusGroup.h"

namespace game {

// Shows or hides a panel a button names (nothing without one).
inline void ShowObject(engine::Entity* g, bool shown) {
  if (g != nullptr) g->SetActive(shown);
}

// A hidden copy of a screen template under `canvas` at local scale 1; null (with a
// warning naming `what`) without a template.
engine::Entity* CopyScreen(const engine::Entity* screenTemplate, engine::Transform& canvas, const char* what);

// A copy made by CopyScreen and its controller `T`; null with a warning when it has none.
template <class T>
T* ScreenController(engine::Entity* copy, const char* what);

// The screen's keyboard and gamepad focus group (made when the template has none),
// starting on `first` unless the template names its own first focus.
engine::UIFocusGroup& KeyboardFocus(engine::Entity& screen, engine::UIButton* first);

// `onFailed` runs after the screen is back (to restore what the load undid, such as a pause).
void LeaveScreenFor(engine::Entity& screen, const std::string& sceneName, std::function<void()> onFailed = {});

}  // namespace game

template <class T>
T* game::ScreenController(engine::Entity* copy, const char* what) {
  if (copy == nullptr) return nullptr;
  T* controller = copy->GetComponent<T>();
  if (controller == nullptr) core::Log::Warning(std::string(what) + ": the screen template has no " + what);
  return controller;
}
