#pragma once
// The derby screen overlay: cars left, the countdown text and its fading image, the pause
// button, the in-play group, and the hidden templates of the game-over screen and the
// pause menu. The derby controller drives all of it; the texts keep what was last written,
// so a layout without a label (headless runs, tests) still answers what it shows.
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "race/UIRacingMode.h"

namespace game {

class UIDemolitionMode : public engine::Component, public engine::SceneSingleton<UIDemolitionMode> {
 public:
  HudText txtCarsLeft;                        // "剩余车辆: N"
  HudText txtCountdown;                       // "3", "2", "1", "启动!"
  engine::Ref<engine::UIImage> imgCountdown;  // covers the screen and fades out at the start
  engine::Ref<engine::UIButton> btnPause;
  engine::Ref<engine::Entity> menuIngame;    // the in-play group, hidden at the end
  engine::Ref<engine::Entity> menuGameOver;  // game-over screen: the template, then the shown copy
  engine::Ref<engine::Entity> menuPaused;    // pause menu template

  template <class V>
  void Visit(V& v) {
    v("txtCarsLeft", txtCarsLeft.widget);
    v("txtCountdown", txtCountdown.widget);
    v("imgCountdown", imgCountdown);
    v("btnPause", btnPause);
    v("menuIngame", menuIngame);
    v("menuGameOver", menuGameOver);
    v("menuPaused", menuPaused);
  }

  void OnCreate() override;
  void OnDestroy() override { ClearInstance(this); }

  void ShowCountdownText(bool show);
  void SetPauseInteractable(bool interactable);
  // The countdown image's opacity (0 clear .. 1 covered); hiding it leaves it as it is.
  void SetCountdownImageAlpha(float alpha);
  void HideCountdownImage();
  bool countdownTextShown() const { return countdownTextShown_; }

 private:
  bool countdownTextShown_ = true;
};

}  // namespace game
