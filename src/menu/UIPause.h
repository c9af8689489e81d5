#pragma once
// The pause menu: resume, restart and back to the main menu. One copy is made from the
// HUD's pause template on the first pause of an event; every sound is silent while shown.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"

namespace game {

class UIPause : public engine::Component {
 public:
  engine::Ref<engine::UIButton> btnResume;    // 继续
  engine::Ref<engine::UIButton> btnRestart;   // 重新开始
  engine::Ref<engine::UIButton> btnMainMenu;  // 主菜单

  template <class V>
  void Visit(V& v) {
    v("btnResume", btnResume);
    v("btnRestart", btnRestart);
    v("btnMainMenu", btnMainMenu);
  }

  // A hidden copy of the template under `canvas` at local scale 1; null without a template
  // or when the template has no UIPause.
  static UIPause* Setup(const engine::Entity* menuTemplate, engine::Transform& canvas);

  void OnCreate() override;
  void OnEnable() override;
  // However the menu goes away (resume, a pause call, a load), the sound comes back.
  void OnDisable() override;

  void Unpause();
  void LoadMainMenu();
  void LoadCurrentLevel();
  static void MenuEnable(engine::Entity* g);
  static void MenuDisable(engine::Entity* g);
};

}  // namespace game
