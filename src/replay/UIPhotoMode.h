#pragma once
// Photo mode: the event stands still (time scale 0), the game's screens and the player's
// cameras are put away, and photo cameras orbit the player's car under the player's hand.
// The picture is saved as a PNG in the user's pictures folder under Varokett/, never over
// another; the screen says whether it was saved. Leaving brings back the screen, the
// camera and the speed of time that were there before.
//
//   UIPhotoModeInit   on the in-event photo buttons: opens photo mode over their screen
//   UIPhotoMode       the photo-mode screen and its cameras (template "UI/Canvas_PhotoMode")
//   UIPlayer          the in-event controls, hidden while photos are taken
//   TakeScreenshots   a developer key that writes a large screenshot to the data folder
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UIToggle.h"

namespace game {

class UIPhotoMode : public engine::Component, public engine::SceneSingleton<UIPhotoMode> {
 public:
  static constexpr const char* kTemplate = "UI/Canvas_PhotoMode";

  engine::Ref<engine::Entity> prevCanvas;   // the top-level screen showing when photo mode opened
  engine::Ref<engine::Entity> photoCanvas;  // this screen's object
  engine::Ref<engine::Entity> pnlControls;
  engine::Ref<engine::Entity> imgLoading;  // shown while a picture is saved
  engine::Ref<engine::UICanvas> canvas;
  std::vector<engine::Ref<engine::Camera>> photoCams;  // at least one
  engine::Ref<engine::Camera> photoCamCurrent;
  engine::Ref<engine::Entity> target;  // what the cameras look at: the player's car
  float timeScaleOriginal = 1.0f;
  engine::Ref<engine::UIButton> btnExit;
  engine::Ref<engine::UIButton> btnShutter;
  std::vector<engine::Ref<engine::UIButton>> cameraButtons;  // button i switches to photo camera i
  engine::Ref<engine::UIToggle> tglOrtho;
  engine::Ref<engine::UIText> txtStatus;  // whether the last picture was saved, and where

  template <class V>
  void Visit(V& v) {
    v("photoCanvas", photoCanvas);
    v("pnlControls", pnlControls);
    v("imgLoading", imgLoading);
    v("canvas", canvas);
    v("photoCams", photoCams);
    v("btnExit", btnExit);
    v("btnShutter", btnShutter);
    v("cameraButtons", cameraButtons);
    v("tglOrtho", tglOrtho);
    v("txtStatus", txtStatus);
  }

  // The screen in the scene; a fresh copy of the template when there is none.
  static UIPhotoMode* I();

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override { ClearInstance(this); }

  void Init(engine::Entity& screen);
  void Quit();
  void SwitchToCamera(int i);
  void ToggleOrtho(bool on);
  void TakeScreenshot();

  // Where pictures go, and the name the next one gets (from the local time).
  static std::filesystem::path PictureFolder();
  static std::filesystem::path NextPicture();

 private:
  engine::Routine SavePicture();
  void ShowOnly(size_t camera);
};

class UIPhotoModeInit : public engine::Component {
 public:
  engine::Ref<engine::UIButton> button;    // the photo button; this object's when unset
  engine::Ref<engine::Entity> prevScreen;  // the screen it stands on; this object when unset

  template <class V>
  void Visit(V& v) {
    v("button", button);
    v("prevScreen", prevScreen);
  }

  void OnCreate() override;
  static void EnterPhotoMode(engine::Entity& prevCanvas);
};

class UIPlayer : public engine::Component, public engine::SceneSingleton<UIPlayer> {
 public:
  engine::Ref<engine::Entity> canvas;  // the in-event controls; this object when unset

  template <class V>
  void Visit(V& v) {
    v("canvas", canvas);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }
  void Hide(bool hidden);
};

class TakeScreenshots : public engine::Component {
 public:
  engine::Key screenshotKey = engine::Key::P;
  int superSize = 3;  // times the screen size

  template <class V>
  void Visit(V& v) {
    v("superSize", superSize);
  }

  void OnFrame() override;

 private:
  engine::Routine Shoot();
  bool busy_ = false;
};

}  // namespace game
