/*
 * Turns UtilityData::difficulty into the picker's images and texts, and into the setting the derby
 * starts with. SetDifficulty stores the index as given and redraws; Chosen clamps it on each read,
 * so the picker's texts and the derby use the same entry.
 */
#include "demolition/UIDemolitionSettings.h"

#include <algorithm>
#include <charconv>

#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(UIDemolitionSettings);

namespace {

// The shortest text that reads back as the same number: 500, 150.5.
std::string Number(float value) {
  char buf[32];
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

}  // namespace

DifficultySetting UIDemolitionSettings::Chosen() {
  const GameSettings* settings = GameSettings::I();
  if (settings == nullptr || settings->difficulties.empty()) return {};
  const int last = static_cast<int>(settings->difficulties.size()) - 1;
  // With three difficulties, last is 2: an index of 5 gives entry 2 and -1 gives entry 0. The
  // empty list must return earlier, since clamp needs last to be at least 0.
  return settings->difficulties[static_cast<size_t>(std::clamp(UtilityData::difficulty, 0, last))];
}

std::string UIDemolitionSettings::OpponentsText(const DifficultySetting& setting) {
  return "参赛人数: " + std::to_string(setting.opponents);
}

std::string UIDemolitionSettings::RewardsText(const DifficultySetting& setting) {
  return "奖励:\n第一名 - " + Number(setting.rewards.x) + "\n第二名 - " + Number(setting.rewards.y) + "\n第三名 - " +
         Number(setting.rewards.z);
}

void UIDemolitionSettings::OnBegin() {
  SetDifficulty(1);
  ReloadUI();
}

void UIDemolitionSettings::SetDifficulty(int d) {
  UtilityData::difficulty = d;
  ReloadUI();
}

void UIDemolitionSettings::ReloadUI() {
  for (size_t i = 0; i < imgDifficulties.size(); ++i) {
    engine::UIImage* image = imgDifficulties[i].get();
    if (image == nullptr) continue;
    // Difficulty 1 fills images 0 and 1 and shows the later ones empty.
    image->texture = static_cast<int>(i) > UtilityData::difficulty ? diffEmpty : diff;
  }
  const DifficultySetting setting = Chosen();
  if (txtOpponents) txtOpponents->SetText(OpponentsText(setting));
  if (txtRewards) txtRewards->SetText(RewardsText(setting));
}

}  // namespace game
