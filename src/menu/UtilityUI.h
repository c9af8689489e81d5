#pragma once
// Scene buttons' handler: loading scenes, showing and hiding panels, the game mode,
// pausing and the publisher's state notices. A load that fails brings the button's
// object back (see SceneSwitch.h).
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Utility;

class UtilityUI : public engine::Component {
 public:
  engine::Ref<Utility> util;  // the application shell, found on first activation

  template <class V>
  void Visit(V&) {}

  void OnBegin() override;

  void LoadLevel(const std::string& s);
  void LoadCurrentLevel();
  void LoadMainMenu();
  // Scenes go by name; these only say so.
  void LoadLevel(int i);
  void LoadNextLevel();
  static void MenuEnable(engine::Entity* g);
  static void MenuDisable(engine::Entity* g);
  void SetGameMode(int i);
  void PauseGame(bool b);
  // Passes a state number to the publisher bridge.
  void ChangeState(int state);
};

}  // namespace game
