#pragma once
// Scene buttons' handler: loading scenes, showing and hiding panels, the game mode,
// pausing, the publisher's state notices, the quit dialog, sharing and outside links.
// A load that fails brings the button's object back (see SceneSwitch.h). The addresses
// are the build's (StoreLinks); links open through engine::Links, which refuses anything
// but web and store addresses.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Utility;

// The addresses this build links to, by the store it is for.
struct StoreLinks {
  static constexpr const char* kGooglePlayPage = "https://varokett.example/gp";
  static constexpr const char* kSlideMePage = "https://varokett.example/slideme";
  static constexpr const char* kWebsite = "https://varokett.example";
  static constexpr const char* kGooglePlayDeveloper = "market://search?q=pub:Varokett";
  static constexpr const char* kFacebook = "https://varokett.example/facebook";
  static constexpr const char* kTwitter = "https://varokett.example/twitter";
  static constexpr const char* kShareBody = "Check out this free game: ";
};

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
  // The shell's quit dialog.
  void Quit();
  // Shares "Check out this free game: " and the store link. The desktop has no share
  // sheet: the text goes to the clipboard and a toast says so.
  void Share();
  void LinkMoreGames();
  void LinkFacebook();
  void LinkTwitter();
  void LinkRate() {}

  // The store page the share text names, by the shell's store (none: the maker's site).
  static std::string ShareLink(const Utility* shell);
  static std::string ShareText(const Utility* shell) { return StoreLinks::kShareBody + ShareLink(shell); }
  // The share action of every share button: the clipboard and a toast that says so.
  static void ShareGame(const Utility* shell);
};

}  // namespace game
