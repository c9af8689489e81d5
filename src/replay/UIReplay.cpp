/*
 * Connects the replay screen to ReplayBase, which holds the playback state. Buttons and touches on
 * the timeline become calls on it, and OnFrame copies its progress and speed back into the bar and
 * the text. ReplayBase is looked up at every use, so the screen does nothing to playback while
 * there is none.
 */
#include "replay/UIReplay.h"

#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/scene/Scene.h"
#include "replay/ReplayBase.h"

namespace game {

VAROKETT_COMPONENT(UIReplay);

// Returns null when the copy fails or the template carries no UIReplay.
UIReplay* UIReplay::Setup(const engine::Entity& screenTemplate, engine::Transform& canvas) {
  engine::Entity* copy = engine::Clone(screenTemplate, &canvas);
  if (copy == nullptr) return nullptr;
  copy->transform().SetParent(&canvas, false);
  copy->transform().SetLocalScale(core::Vec3(1.0f));
  return copy->GetComponent<UIReplay>();
}

void UIReplay::OnCreate() {
  SetInstance(this);
  if (imgFadeIn) imgFadeIn->color.a = 0.0f;
  if (btnPause) btnPause->onClick.Add([this] { PauseReplay(); });
  if (btnExit) btnExit->onClick.Add([this] { ExitReplay(); });
  // The shorter list decides, so a button without a speed gets no handler.
  for (size_t i = 0; i < speedButtons.size() && i < speeds.size(); ++i) {
    const int speed = speeds[i];
    if (speedButtons[i]) speedButtons[i]->onClick.Add([this, speed] { AdjustSpeed(speed); });
  }
}

void UIReplay::PauseReplay() {
  if (ReplayBase* replay = ReplayBase::I()) replay->PlaybackPauseToggle();
}

void UIReplay::AdjustSpeed(int speed) {
  if (ReplayBase* replay = ReplayBase::I()) replay->AdjustSpeed(speed);
}

void UIReplay::ExitReplay() {
  if (prevPanel) prevPanel->SetActive(true);
  entity().SetActive(false);
}

void UIReplay::SetReplayTime(float fraction) {
  ReplayBase* replay = ReplayBase::I();
  if (replay == nullptr) return;
  // Pausing first keeps playback from running on from the chosen point.
  replay->PlaybackPause();
  replay->SetReplayProgress(core::Clamp01(fraction));
}

void UIReplay::OnFrame() {
  ReplayBase* replay = ReplayBase::I();
  if (inputRect) {
    if (const auto* input = scene().GetSystem<engine::Input>()) {
      const core::Rect& r = inputRect->screenRect();
      for (const engine::Touch& touch : input->touches()) {
        if (!r.Contains(touch.position)) continue;
        // The bar's own screen edges: a bar of fixed size between equal anchors has no
        // width in anchors, and a touch on it must still land on the timeline.
        xBar = {r.x, r.x + r.width};
        // A bar from x 100 to 500 touched at 300 gives 0.5. The width check avoids dividing by
        // zero.
        if (xBar.y > xBar.x) SetReplayTime((touch.position.x - xBar.x) / (xBar.y - xBar.x));
      }
    }
  }
  if (replay == nullptr) return;
  if (imgProgressBar) imgProgressBar->fillAmount = replay->progressPercent;
  if (txtSpeed) txtSpeed->SetText(replay->playbackSpeed == 0 ? "||" : std::to_string(replay->playbackSpeed) + "x");
}

void UIReplay::FadeIn(float time) {
  if (!imgFadeIn) return;
  // A restart during a fade replaces it, so two routines do not both write the alpha.
  StopRoutine("Fade");
  StartRoutine("Fade", Fade(time));
}

engine::Routine UIReplay::Fade(float time) {
  float alpha = 1.0f;
  imgFadeIn->color.a = alpha;
  while (alpha > 0.0f) {
    co_await engine::NextFrame();
    // The cover may have gone during the wait, so it is checked again before use.
    if (!imgFadeIn) co_return;
    // With a time of 0.5 s and frames of 0.02 s, each frame takes off 0.04, about 25 frames in
    // all. A time of zero or less clears the cover after one frame.
    alpha -= time > 0.0f ? clock().deltaTime / time : 1.0f;
    imgFadeIn->color.a = std::max(alpha, 0.0f);
  }
}

}  // namespace game
