#pragma once
// The race screen overlay: position, lap, timers, wrong-way and countdown texts, one-line
// race messages and the fade image. The texts are kept here as the race writes them; the
// screen's widgets show them.
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/Component.h"
#include "engine/Entity.h"
#include "engine/Routine.h"

namespace game {

class UIRacingMode : public engine::Component, public core::SceneSingleton<UIRacingMode> {
 public:
  engine::Ref<engine::Entity> oRacePanel;      // the in-race panel, hidden at the end
  engine::Ref<engine::Entity> oRaceCompleted;  // results screen (template, then instance)
  engine::Ref<engine::Entity> menuPaused;      // pause menu template
  std::string txtPosition, txtLap, txtCountdown, txtTimerCurrent, txtTimerLast, txtTimerBest, txtTimerTotal,
      txtRaceInfo, txtWrongDirection;
  std::vector<std::string> raceInfos;          // messages that arrived while another was shown
  float fadeAlpha = 0.0f;                      // alpha of the full-screen fade image

  template <class V>
  void Visit(V& v) {
    v("oRacePanel", oRacePanel);
    v("oRaceCompleted", oRaceCompleted);
    v("menuPaused", menuPaused);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }

  void Init(bool fadeIn);
  void ShowRaceInfo(const std::string& info, float time);
  void FadeIn(float time);
  void FadeOut(float time);

 private:
  engine::Routine ShowRaceInfoRoutine(std::string info, float time);
  engine::Routine Fade(float from, float to, float time);
};

}  // namespace game
