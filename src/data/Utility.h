#pragma once
// The application shell: one object that lives across every scene load. It loads the
// four data assets, loads scenes asynchronously behind the loading screen (the bar's
// fill moves towards the load's progress and lets the new scene in once it reaches
// 0.9), applies the graphics quality and raises `onQuit` when the program quits so the
// data assets unload. Made on first use from the template "Utility"
// (assets/Templates/Utility.json) when the scene has none.
#include <memory>
#include <string>
#include <string_view>

#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/data/SceneLoader.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIImage.h"

namespace game {

// What the back key and the quit button ask of the main menu (which lives above the shell).
class QuitPrompt {
 public:
  virtual ~QuitPrompt() = default;
  virtual bool TestDriveShown() const = 0;
  virtual bool QuitTestDriveShown() const = 0;
  virtual void ShowQuitTestDrive() = 0;
  // Opens the exit prompt; false when the menu has none.
  virtual bool OpenExitPrompt() = 0;
};

class Utility : public engine::Component {
 public:
  enum class GraphicsQuality { Low = 0, Medium = 1, High = 2, None = 3 };
  enum class Store { GooglePlay = 0, SlideMe = 1, Other = 2 };

  Store store = Store::Other;                  // app store this build is for (promo games, share text)
  engine::Ref<engine::Entity> loadingScreen;   // shown while a scene loads
  engine::Ref<engine::UIImage> imgLoadingBar;  // its progress bar
  float loadingBarFill = 0.0f;                 // the loading bar's fill amount (0..1); the bar image shows it
  GraphicsQuality graphicsQuality = GraphicsQuality::None;  // last applied choice
  int gameMode = 0;                                         // set by the in-game menu; not read here
  std::shared_ptr<engine::SceneLoadOperation> async;        // the load in progress, or none
  core::Event onQuit;                                       // data assets unload here when the program quits
  core::Event onEventLoading;                               // a race or derby scene starts loading
  bool quitting = false;                                    // the program is quitting

  template <class V>
  void Visit(V& v) {
    v("store", store);
    v("loadingScreen", loadingScreen);
    v("imgLoadingBar", imgLoadingBar);
    v("graphicsQuality", graphicsQuality);
    v("gameMode", gameMode);
  }

  // The shell; made from the "Utility" template when the current scene has none.
  static Utility* I();
  // The shell if one exists; never makes one.
  static Utility* Existing();

  // Loads the data assets: customization, car catalogue, car effects, game settings.
  void Init();
  // Starts loading a scene behind the loading screen.
  void LoadLevel(std::string_view scene);
  void ApplyGraphicsQuality();
  // The back key in the main menu and the menu's quit button.
  void QuitDialog();
  // The main menu registers itself for the back key, and leaves with ClearQuitPrompt.
  void SetQuitPrompt(QuitPrompt* menu) { quitPrompt_ = menu; }
  void ClearQuitPrompt(const QuitPrompt* menu) {
    if (quitPrompt_ == menu) quitPrompt_ = nullptr;
  }
  // Whether the loading screen is up.
  bool LoadingScreenShown() const;

  // The current scene's name and build index.
  static std::string GetSceneName();
  static int GetSceneIndex();

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnDestroy() override;
  void OnQuit() override;

  static constexpr const char* kTemplatePath = "Utility";
  static constexpr const char* kCustomizationPath = "DataAssets/CarCustomization";

 private:
  void OnSceneLoaded();
  void ShowLoadingScreen(bool shown);

  void SetBar(float fill);

  core::Event::ListenerId sceneLoadedListener_ = 0;
  QuitPrompt* quitPrompt_ = nullptr;
  static inline engine::Ref<Utility> instance_;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::Utility::GraphicsQuality, {game::Utility::GraphicsQuality::Low, "Low"},
                    {game::Utility::GraphicsQuality::Medium, "Medium"}, {game::Utility::GraphicsQuality::High, "High"},
                    {game::Utility::GraphicsQuality::None, "None"});
VAROKETT_ENUM_NAMES(game::Utility::Store, {game::Utility::Store::GooglePlay, "GooglePlay"},
                    {game::Utility::Store::SlideMe, "SlideMe"}, {game::Utility::Store::Other, "Other"});
