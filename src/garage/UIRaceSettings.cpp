#include "garage/UIRaceSettings.h"

#include <algorithm>
#include <array>

#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "engine/data/Reflection.h"
#include "platform/LocalizationManager.h"
#include "platform/Widgets.h"

VAROKETT_COMPONENT(game::UIRaceSettings);

namespace game {

using widgets::OnClick;

namespace {

constexpr int kLastOfferedType = 4;  // Elimination; the time trial is not offered here

// By race type number: Circuit, LapKnockout, SpeedTrap, Checkpoints, Elimination.
constexpr std::array<const char*, kLastOfferedType + 1> kRaceTypeNames = {"环赛", "圈数淘汰赛", "测速赛", "检查点赛",
                                                                          "淘汰赛"};

// A value stepped one past either end of first … last comes round to the other end.
int Wrap(int value, int first, int last) {
  if (value < first) return last;
  if (value > last) return first;
  return value;
}

}  // namespace

void UIRaceSettings::OnCreate() {
  for (size_t i = 0; i < btnDifficulties.size(); ++i)
    OnClick(btnDifficulties[i], [this, i] { SetDifficulty(static_cast<int>(i)); });
  OnClick(btnRaceTypeLeft, [this] { ChangeRaceType(-1); });
  OnClick(btnRaceTypeRight, [this] { ChangeRaceType(1); });
  OnClick(btnLapsLeft, [this] { ChangeLaps(-1); });
  OnClick(btnLapsRight, [this] { ChangeLaps(1); });
}

void UIRaceSettings::OnBegin() {
  // What the screen shows is what the race gets: choices it does not offer (a time trial,
  // laps outside the limits, from an earlier run) start from the nearest offered one.
  if (UtilityData::raceType < 0 || UtilityData::raceType > kLastOfferedType) UtilityData::raceType = 0;
  if (const GameSettings* settings = GameSettings::I())
    UtilityData::laps =
        std::clamp(UtilityData::laps, settings->lapsMin, std::max(settings->lapsMin, settings->lapsMax));
  SetDifficulty(1);
}

void UIRaceSettings::SetDifficulty(int d) {
  UtilityData::difficulty = d;
  Refresh();
}

void UIRaceSettings::SetRaceTrack(int d) {
  UtilityData::raceTrack = d;
  Refresh();
}

void UIRaceSettings::ChangeRaceType(int r) {
  UtilityData::raceType = Wrap(UtilityData::raceType + r, 0, kLastOfferedType);
  Refresh();
}

void UIRaceSettings::ChangeLaps(int l) {
  const GameSettings* settings = GameSettings::I();
  const int lapsMin = settings != nullptr ? settings->lapsMin : 1;
  const int lapsMax = settings != nullptr ? settings->lapsMax : 10;
  UtilityData::laps = Wrap(UtilityData::laps + l, lapsMin, lapsMax);
  Refresh();
}

std::string UIRaceSettings::RaceTypeText(int raceType) {
  const int shown = raceType < 0 || raceType > kLastOfferedType ? 0 : raceType;
  return LocalizationManager::GetInstance().Text("race_type_" + std::to_string(shown),
                                                 kRaceTypeNames[static_cast<size_t>(shown)]);
}

core::Vec3 UIRaceSettings::LapRewards(core::Vec3 rewards, int laps) {
  // Worked in tenths so whole rewards stay whole (100 over 3 laps is 120, not 120.00001).
  const auto scaled = [laps](float reward) {
    return static_cast<float>(static_cast<double>(reward) * (9.0 + laps) / 10.0);
  };
  return {scaled(rewards.x), scaled(rewards.y), scaled(rewards.z)};
}

void UIRaceSettings::Refresh() {
  for (size_t i = 0; i < imgDifficulties.size(); ++i) {
    if (engine::UIImage* image = imgDifficulties[i].get())
      image->texture = static_cast<int>(i) <= UtilityData::difficulty ? diff : diffEmpty;
  }
  if (txtRaceType) txtRaceType->SetText(RaceTypeText(UtilityData::raceType));
  if (txtLaps) txtLaps->SetText(std::to_string(UtilityData::laps));
  const DifficultySetting setting = GameSettings::ChosenDifficulty();
  if (txtOpponents) txtOpponents->SetText(OpponentsText(setting.opponents));
  if (txtRewards) txtRewards->SetText(RewardsText(LapRewards(setting.rewards, UtilityData::laps)));
}

}  // namespace game
