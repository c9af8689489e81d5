#pragma once
// The results screen at the end of an event: event and track, place, time, reward, the
// trophy, the coin balance counting up and the standings; buttons to play again, go back
// to the menu and watch the replay. At most one live copy per scene.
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

class UITextCounter;
class UIRanking;

class UIGameOver : public engine::Component {
 public:
  engine::Ref<engine::UIText> txtGameModeTrack;  // event name and track
  engine::Ref<engine::UIText> txtPlace;
  engine::Ref<engine::UIText> txtTime;  // races only
  engine::Ref<engine::UIText> txtReward;
  engine::Ref<UITextCounter> txtMoney;  // the coin balance
  engine::Ref<engine::UIButton> btnReplay;
  engine::Ref<engine::UIButton> btnSaveReplay;  // keeps this event's replay under its own name
  engine::Ref<engine::UIButton> btnRestart;     // 再来一次
  engine::Ref<engine::UIButton> btnMainMenu;    // 返回
  engine::Ref<engine::UIImage> imgTrophy;
  std::vector<engine::AssetRef<engine::Texture>> trophies;  // first place first
  engine::Ref<UIRanking> ranking;
  engine::Ref<engine::Entity> replayPrefab;  // the replay screen's template; none yet
  engine::Ref<engine::Entity> oReplay;       // that screen once made

  template <class V>
  void Visit(V& v) {
    v("txtGameModeTrack", txtGameModeTrack);
    v("txtPlace", txtPlace);
    v("txtTime", txtTime);
    v("txtReward", txtReward);
    v("txtMoney", txtMoney);
    v("btnReplay", btnReplay);
    v("btnSaveReplay", btnSaveReplay);
    v("btnRestart", btnRestart);
    v("btnMainMenu", btnMainMenu);
    v("imgTrophy", imgTrophy);
    v("trophies", trophies);
    v("ranking", ranking);
    v("replayPrefab", replayPrefab);
  }

  // The live screen, or null.
  static UIGameOver* instance();

  // A hidden copy of the template under `canvas` at local scale 1; null without a template
  // or when the template has no UIGameOver.
  static UIGameOver* Setup(const engine::Entity* screenTemplate, engine::Transform& canvas);

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override;

  // Shows the trophy for a place (1-based), clamped to the trophies there are.
  void SetTrophy(int place);
  void Replay();
  // Keeps the replay of this event where nothing removes it by itself; the button says
  // whether that worked.
  void SaveReplay();
  void LoadMainMenu();
  void LoadCurrentLevel();

 private:
  static inline engine::Ref<UIGameOver> instance_;
};

}  // namespace game
