/*
 * Passes the derby controller's calls on to whichever widgets the layout has, skipping absent
 * ones, and turns a click on the pause button into a pause request to the current mode.
 */
#include "demolition/UIDemolitionMode.h"

#include "engine/data/Reflection.h"
#include "mode/GameManagerBase.h"

namespace game {

VAROKETT_COMPONENT(UIDemolitionMode);

void UIDemolitionMode::OnCreate() {
  SetInstance(this);
  if (btnPause) {
    // The mode is looked up at each click, so it need not exist yet when this overlay is created.
    btnPause->onClick.Add([] {
      if (GameManagerBase* mode = GameManagerBase::I()) mode->PauseGame(true);
    });
  }
}

void UIDemolitionMode::ShowCountdownText(bool show) {
  countdownTextShown_ = show;
  if (txtCountdown.widget) txtCountdown.widget->entity().SetActive(show);
}

void UIDemolitionMode::SetPauseInteractable(bool interactable) {
  if (btnPause) btnPause->interactable = interactable;
}

void UIDemolitionMode::SetCountdownImageAlpha(float alpha) {
  if (imgCountdown) imgCountdown->color.a = alpha;
}

void UIDemolitionMode::HideCountdownImage() {
  if (imgCountdown) imgCountdown->entity().SetActive(false);
}

}  // namespace game
