/*
 * Turns clicks on the difficulty buttons into the shared choice and redraws the picker from it.
 * SetDifficulty stores the index in UtilityData::difficulty before ReloadUI reads it back, so this
 * component keeps no copy of its own. Button slots, images and texts may each be empty and are
 * then skipped.
 */
#include "demolition/UIDemolitionSettings.h"

#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "engine/data/Reflection.h"
#include "engine/ui/UIButton.h"

namespace game {

VAROKETT_COMPONENT(UIDemolitionSettings);

DifficultySetting UIDemolitionSettings::Chosen() { return GameSettings::ChosenDifficulty(); }

std::string UIDemolitionSettings::OpponentsText(const DifficultySetting& setting) {
  return game::OpponentsText(setting.opponents);
}

std::string UIDemolitionSettings::RewardsText(const DifficultySetting& setting) {
  return game::RewardsText(setting.rewards);
}

void UIDemolitionSettings::OnCreate() {
  for (size_t i = 0; i < btnDifficulties.size(); ++i) {
    // The index is captured by value because the loop variable is gone by the time a click
    // arrives.
    if (engine::UIButton* b = btnDifficulties[i].get())
      b->onClick.Add([this, i] { SetDifficulty(static_cast<int>(i)); });
  }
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
    // With three images and difficulty 1, images 0 and 1 get diff and image 2 gets diffEmpty.
    image->texture = static_cast<int>(i) > UtilityData::difficulty ? diffEmpty : diff;
  }
  const DifficultySetting setting = Chosen();
  if (txtOpponents) txtOpponents->SetText(OpponentsText(setting));
  if (txtRewards) txtRewards->SetText(RewardsText(setting));
}

}  // namespace game
