#pragma once
// The replay screen: a timeline bar showing how far the replay is, which a touch or a
// held mouse jumps to (pausing there), the pause and speed buttons, the way back to the
// screen it was opened from, and a black cover that fades away when playback restarts.
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace game {

class UIReplay : public engine::Component, public engine::SceneSingleton<UIReplay> {
 public:
  engine::Ref<engine::UIImage> imgProgressBar;  // fill amount = the replay's progress
  engine::Ref<engine::UIRect> inputRect;        // touches inside it move the timeline
  engine::Ref<engine::UIImage> imgFadeIn;       // full-screen cover of the fade-in
  engine::Ref<engine::Entity> prevPanel;        // shown again when the screen is left
  core::Vec2 xBar{0.0f};                        // left and right screen x of the timeline, last computed
  engine::Ref<engine::UIButton> btnPause;
  engine::Ref<engine::UIButton> btnExit;
  std::vector<engine::Ref<engine::UIButton>> speedButtons;  // each passes the speed beside it
  std::vector<int> speeds;                                  // samples per step of each speed button
  engine::Ref<engine::UIText> txtSpeed;                     // the running speed, e.g. "2x", "-1x", "||"

  template <class V>
  void Visit(V& v) {
    v("imgProgressBar", imgProgressBar);
    v("inputRect", inputRect);
    v("imgFadeIn", imgFadeIn);
    v("btnPause", btnPause);
    v("btnExit", btnExit);
    v("speedButtons", speedButtons);
    v("speeds", speeds);
    v("txtSpeed", txtSpeed);
  }

  // A copy of the screen template under `canvas`, keeping its layout, at local scale 1.
  static UIReplay* Setup(const engine::Entity& screenTemplate, engine::Transform& canvas);

  void OnCreate() override;
  void OnDestroy() override { ClearInstance(this); }
  void OnFrame() override;

  void PauseReplay();
  void AdjustSpeed(int speed);
  void ExitReplay();
  void SetReplayTime(float fraction);
  void FadeIn(float time);

 private:
  engine::Routine Fade(float time);
};

}  // namespace game
