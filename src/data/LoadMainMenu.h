#pragma once
// The loading scene's starter: makes sure the shell exists and has loaded the data
// assets, waits a moment, then loads "MainMenu" (which comes in as soon as it is built).
#include <memory>

#include "engine/data/SceneLoader.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UIImage.h"

namespace game {

class LoadMainMenu : public engine::Component {
 public:
  float loadAfter = 1.0f;                             // wait before the menu starts loading (s), typical 1
  bool initUtilityPrefab = false;                     // make the shell and load the data assets when created
  engine::Ref<engine::UIImage> imgLoadingBar;         // the loading bar
  float loadingBarFill = 0.0f;                        // the loading bar's fill amount (0..1); the bar image shows it
  std::shared_ptr<engine::SceneLoadOperation> async;  // the menu load, once started

  static constexpr const char* kMenuScene = "MainMenu";

  template <class V>
  void Visit(V& v) {
    v("loadAfter", loadAfter);
    v("initUtilityPrefab", initUtilityPrefab);
    v("imgLoadingBar", imgLoadingBar);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;

 private:
  engine::Routine LoadAfterDelay();
};

}  // namespace game
