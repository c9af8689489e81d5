#include "race/UIRacingMode.h"

#include "engine/Clock.h"
#include "engine/Reflection.h"
#include "race/RaceManager.h"

namespace game {

VAROKETT_COMPONENT(UIRacingMode);

void UIRacingMode::Init(bool fadeIn) {
  if (fadeIn) FadeIn(2.0f);
  txtRaceInfo.clear();
  txtCountdown.clear();
}

void UIRacingMode::ShowRaceInfo(const std::string& info, float time) {
  RaceManager* race = RaceManager::I();
  if (race != nullptr && !race->showRaceInfoMessages) return;
  if (!txtRaceInfo.empty()) {
    raceInfos.push_back(info);
    return;
  }
  StartRoutine(ShowRaceInfoRoutine(info, time));
}

engine::Routine UIRacingMode::ShowRaceInfoRoutine(std::string info, float time) {
  txtRaceInfo = info;
  co_await engine::Seconds(time);
  txtRaceInfo.clear();
}

void UIRacingMode::FadeIn(float time) { StartRoutine("fade", Fade(1.0f, 0.0f, time)); }
void UIRacingMode::FadeOut(float time) { StartRoutine("fade", Fade(0.0f, 1.0f, time)); }

engine::Routine UIRacingMode::Fade(float from, float to, float time) {
  fadeAlpha = from;
  const float step = to > from ? 1.0f : -1.0f;
  while (step > 0 ? fadeAlpha < to : fadeAlpha > to) {
    fadeAlpha += step * clock().deltaTime / time;
    co_await engine::NextFrame();
  }
}

}  // namespace game
