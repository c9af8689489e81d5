#pragma once
// The derby's difficulty picker, shown before a derby: a row of difficulty images filled
// up to the chosen one, the chosen difficulty's number of opponents and the coins for the
// first three places. The choice goes to UtilityData::difficulty, which the derby reads.
#include <string>
#include <vector>

#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

struct DifficultySetting;

class UIDemolitionSettings : public engine::Component {
 public:
  engine::Ref<engine::UIText> txtOpponents;
  engine::Ref<engine::UIText> txtRewards;
  std::vector<engine::Ref<engine::UIImage>> imgDifficulties;   // easiest first
  engine::AssetRef<engine::Texture> diff;                      // a level up to the chosen one
  engine::AssetRef<engine::Texture> diffEmpty;                 // a level above it
  std::vector<engine::Ref<engine::UIButton>> btnDifficulties;  // button i chooses difficulty i

  template <class V>
  void Visit(V& v) {
    v("txtOpponents", txtOpponents);
    v("txtRewards", txtRewards);
    v("imgDifficulties", imgDifficulties);
    v("diff", diff);
    v("diffEmpty", diffEmpty);
    v("btnDifficulties", btnDifficulties);
  }

  void OnCreate() override;
  // The picker always opens on difficulty 1, whatever was chosen before.
  void OnBegin() override;

  // Bound to the difficulty buttons, each with its index.
  void SetDifficulty(int d);
  void ReloadUI();

  // "参赛人数: 5"
  static std::string OpponentsText(const DifficultySetting& setting);
  // "奖励:\n第一名 - 500\n第二名 - 300\n第三名 - 150.5", each reward in its shortest form.
  static std::string RewardsText(const DifficultySetting& setting);
  // The chosen difficulty's settings, the index clamped into the game settings' list (with
  // its defaults when the list is empty).
  static DifficultySetting Chosen();
};

}  // namespace game
