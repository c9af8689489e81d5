/*
 * Turns button presses into calls on the scene switcher, the mode controller, the Utility shell
 * and the publisher bridge. The named loads all end in LoadLevel(string), which leaves through
 * this entity. Where the shell, controller or bridge is absent, the call to it is skipped.
 */
#include "menu/UtilityUI.h"

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"
#include "menu/SceneSwitch.h"
#include "mode/GameManagerBase.h"
#include "platform/Constant.h"

namespace game {

VAROKETT_COMPONENT(UtilityUI);

void UtilityUI::OnBegin() { util = engine::Ref<Utility>(Utility::I()); }

void UtilityUI::LoadLevel(const std::string& s) { LeaveScreenFor(entity(), s); }
void UtilityUI::LoadCurrentLevel() { LoadLevel(Utility::GetSceneName()); }
void UtilityUI::LoadMainMenu() { LoadLevel("MainMenu"); }

void UtilityUI::LoadLevel(int /*i*/) { core::Log::Warning("Replace LoadLevel(int) with LoadLevel(string)"); }
void UtilityUI::LoadNextLevel() { core::Log::Warning("Replace LoadLevel(int) with LoadLevel(string)"); }

void UtilityUI::MenuEnable(engine::Entity* g) { ShowObject(g, true); }
void UtilityUI::MenuDisable(engine::Entity* g) { ShowObject(g, false); }

void UtilityUI::SetGameMode(int i) {
  // util is empty until OnBegin, so an earlier press goes through Utility::I().
  if (Utility* shell = util ? util.get() : Utility::I()) shell->gameMode = i;
}

void UtilityUI::PauseGame(bool b) {
  ChangeState(5);
  if (GameManagerBase* mode = GameManagerBase::I()) mode->PauseGame(b);
}

void UtilityUI::ChangeState(int state) {
  if (Constant* bridge = Constant::instance()) bridge->changeState(state);
}

}  // namespace game
