#pragma once
// The race screen overlay: position, lap, timers, wrong-way and countdown texts, one-line
// race messages, the full-screen fade image and the restart and pause buttons. The texts
// are the layout's labels; each also keeps the last string written so a HUD whose layout
// lacks a label (headless runs, tests) still answers what it shows.
#include <ostream>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

// One HUD label: writes go to the layout's text widget, reads come from here.
class HudText {
 public:
  engine::Ref<engine::UIText> widget;

  HudText& operator=(std::string value) {
    value_ = std::move(value);
    if (widget) widget->SetText(value_);
    return *this;
  }
  void clear() { *this = std::string(); }
  bool empty() const { return value_.empty(); }
  const std::string& str() const { return value_; }
  operator const std::string&() const { return value_; }
  friend bool operator==(const HudText& a, std::string_view b) { return a.value_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const HudText& t) { return out << t.value_; }

 private:
  std::string value_;
};

class UIRacingMode : public engine::Component, public engine::SceneSingleton<UIRacingMode> {
 public:
  engine::Ref<engine::UIImage> imgFadeIn;  // full-screen image the fades act on
  engine::Ref<engine::Entity> oRacePanel;  // the in-race panel, hidden at the end
  HudText txtPosition, txtLap, txtCountdown, txtTimerCurrent, txtTimerLast, txtTimerBest, txtTimerTotal, txtRaceInfo,
      txtWrongDirection;
  engine::Ref<engine::Entity> oRaceCompleted;  // results screen (template, then instance)
  engine::Ref<engine::Entity> menuPaused;      // pause menu template
  std::vector<std::string> raceInfos;          // messages that arrived while another was shown
  engine::Ref<engine::UIButton> btnPause;      // opens the pause menu
  engine::Ref<engine::UIButton> btnRestart;    // starts the race again

  template <class V>
  void Visit(V& v) {
    v("imgFadeIn", imgFadeIn);
    v("oRacePanel", oRacePanel);
    v("txtPosition", txtPosition.widget);
    v("txtLap", txtLap.widget);
    v("txtCountdown", txtCountdown.widget);
    v("txtTimerCurrent", txtTimerCurrent.widget);
    v("txtTimerLast", txtTimerLast.widget);
    v("txtTimerBest", txtTimerBest.widget);
    v("txtTimerTotal", txtTimerTotal.widget);
    v("txtRaceInfo", txtRaceInfo.widget);
    v("txtWrongDirection", txtWrongDirection.widget);
    v("oRaceCompleted", oRaceCompleted);
    v("menuPaused", menuPaused);
    v("btnPause", btnPause);
    v("btnRestart", btnRestart);
  }

  void OnCreate() override;
  void OnDestroy() override;

  void Init(bool fadeIn);
  void ShowRaceInfo(const std::string& info, float time);
  // Fills the results rows from the standings.
  void UpdateEndRaceStandings();
  void PauseGame(bool b);
  // Unpauses if paused, then loads the current scene again.
  void Restart();
  void FadeIn(float time);
  void FadeOut(float time);
  void FadeOutIn(float time);

  // Alpha of the fade image (0 clear .. 1 covered).
  float fadeAlpha() const;

 private:
  engine::Routine ShowRaceInfoRoutine(std::string info, float time);
  engine::Routine Fade(float from, float to, float time);
  engine::Routine FadeThere(float time);
  bool StepFade(float direction, float time);
  void SetFadeAlpha(float alpha);

  float fadeAlpha_ = 0.0f;  // kept here too, for a layout without the fade image
};

}  // namespace game
