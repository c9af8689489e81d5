#pragma once
// The race settings screen before a race: the difficulty (a row of steps filled up to the
// chosen one), the race type and the number of laps, each stepped round in a circle, with
// the chosen difficulty's number of opponents and the place rewards for these laps. The
// choices go to UtilityData, which the racing scene reads.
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

class UIRaceSettings : public engine::Component {
 public:
  engine::Ref<engine::UIText> txtOpponents, txtRewards, txtRaceType, txtLaps;
  std::vector<engine::Ref<engine::UIImage>> imgDifficulties;   // one per difficulty step, easiest first
  engine::AssetRef<engine::Texture> diff;                      // a step up to the chosen one
  engine::AssetRef<engine::Texture> diffEmpty;                 // a step above it
  std::vector<engine::Ref<engine::UIButton>> btnDifficulties;  // button i chooses difficulty i
  engine::Ref<engine::UIButton> btnRaceTypeLeft, btnRaceTypeRight, btnLapsLeft, btnLapsRight;

  template <class V>
  void Visit(V& v) {
    v("txtOpponents", txtOpponents);
    v("txtRewards", txtRewards);
    v("txtRaceType", txtRaceType);
    v("txtLaps", txtLaps);
    v("imgDifficulties", imgDifficulties);
    v("diff", diff);
    v("diffEmpty", diffEmpty);
    v("btnDifficulties", btnDifficulties);
    v("btnRaceTypeLeft", btnRaceTypeLeft);
    v("btnRaceTypeRight", btnRaceTypeRight);
    v("btnLapsLeft", btnLapsLeft);
    v("btnLapsRight", btnLapsRight);
  }

  void OnCreate() override;
  // Every visit starts at difficulty 1.
  void OnBegin() override;

  void SetDifficulty(int d);
  // r is −1 or +1: the five types Circuit … Elimination in a circle (no time trial here).
  void ChangeRaceType(int r);
  // l is −1 or +1: lapsMin … lapsMax in a circle.
  void ChangeLaps(int l);
  void SetRaceTrack(int d);
  void Refresh();

  // The name shown for a race type number.
  static std::string RaceTypeText(int raceType);
  // The place rewards as a race of `laps` laps would show them: each × (1 + (laps − 1) / 10).
  static core::Vec3 LapRewards(core::Vec3 rewards, int laps);
};

}  // namespace game
