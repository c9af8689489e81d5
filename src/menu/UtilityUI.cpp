/*
 * Button presses become calls on the scene switch, the mode controller, the publisher bridge and
 * the application shell. The only state kept is the shell reference, which OnBegin fills; handlers
 * that need the shell look it up again when that reference is empty. Loads by scene name all end
 * in LoadLevel(string).
 */
#include "menu/UtilityUI.h"

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"
#include "engine/host/Links.h"
#include "engine/input/Clipboard.h"
#include "menu/SceneSwitch.h"
#include "mode/GameManagerBase.h"
#include "platform/Constant.h"
#include "platform/LocalizationManager.h"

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
  if (Utility* shell = util ? util.get() : Utility::I()) shell->gameMode = i;
}

// Pausing and resuming both send 5 to the bridge, before the mode is told and even where there is
// no mode controller.
void UtilityUI::PauseGame(bool b) {
  ChangeState(5);
  if (GameManagerBase* mode = GameManagerBase::I()) mode->PauseGame(b);
}

void UtilityUI::ChangeState(int state) {
  if (Constant* bridge = Constant::instance()) bridge->changeState(state);
}

void UtilityUI::Quit() {
  if (Utility* shell = util ? util.get() : Utility::I()) shell->QuitDialog();
}

// A null shell counts as Other, which leaves the switch for the website return below.
std::string UtilityUI::ShareLink(const Utility* shell) {
  switch (shell != nullptr ? shell->store : Utility::Store::Other) {
    case Utility::Store::GooglePlay: return StoreLinks::kGooglePlayPage;
    case Utility::Store::SlideMe: return StoreLinks::kSlideMePage;
    case Utility::Store::Other: break;
  }
  return StoreLinks::kWebsite;
}

void UtilityUI::Share() { ShareGame(util ? util.get() : Utility::Existing()); }

// The one copy result picks both the log line and the tip; without a bridge the log is the only
// notice.
void UtilityUI::ShareGame(const Utility* shell) {
  const std::string text = ShareText(shell);
  const bool copied = engine::Clipboard::SetText(text);
  core::Log::Info(copied ? "Share text copied to the clipboard: " + text : "The share text could not be copied");
  if (Constant* bridge = Constant::instance()) {
    bridge->showTip(copied ? LocalizationManager::GetInstance().Text("share_copied", "分享内容已复制到剪贴板")
                           : LocalizationManager::GetInstance().Text("share_failed", "无法复制分享内容"));
  }
}

// A Google Play shell opens the developer search, a SlideMe shell its own page through ShareLink,
// and a missing shell the website.
void UtilityUI::LinkMoreGames() {
  const Utility* shell = util ? util.get() : Utility::Existing();
  const Utility::Store store = shell != nullptr ? shell->store : Utility::Store::Other;
  engine::Links::Open(store == Utility::Store::GooglePlay ? StoreLinks::kGooglePlayDeveloper : ShareLink(shell));
}

void UtilityUI::LinkFacebook() { engine::Links::Open(StoreLinks::kFacebook); }
void UtilityUI::LinkTwitter() { engine::Links::Open(StoreLinks::kTwitter); }

}  // namespace game
