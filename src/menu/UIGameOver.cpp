/*
 * Connects the results screen's buttons to restarting, leaving and the replay. Setup copies the
 * template and hands back its controller; OnCreate registers the first live copy in instance_ and
 * wires the buttons, and OnDestroy clears that entry. Both ways out go through LeaveScreenFor,
 * while Replay swaps this panel for a replay screen that is made once and kept in oReplay.
 */
#include "menu/UIGameOver.h"

#include <algorithm>

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "menu/SceneSwitch.h"
#include "menu/UITextCounter.h"
#include "mode/GameManagerBase.h"
#include "mode/UIRanking.h"
#include "platform/Constant.h"
#include "platform/LocalizationText.h"
#include "replay/ReplayBase.h"
#include "replay/UIReplay.h"

namespace game {

VAROKETT_COMPONENT(UIGameOver);

UIGameOver* UIGameOver::instance() { return instance_.get(); }

UIGameOver* UIGameOver::Setup(const engine::Entity* screenTemplate, engine::Transform& canvas) {
  return ScreenController<UIGameOver>(CopyScreen(screenTemplate, canvas, "UIGameOver"), "UIGameOver");
}

void UIGameOver::OnCreate() {
  // A second copy switches itself off before any handler is added, so the registered one stays the
  // only screen in use.
  if (instance_ && instance_.get() != this) {
    entity().SetActive(false);
    return;
  }
  instance_ = engine::Ref<UIGameOver>(this);
  if (btnRestart) btnRestart->onClick.Add([this] { LoadCurrentLevel(); });
  if (btnMainMenu) btnMainMenu->onClick.Add([this] { LoadMainMenu(); });
  // Worked from the keys and pads too, starting on 再来一次.
  KeyboardFocus(entity(), btnRestart.get());
  if (btnReplay) {
    // Until there is a replay screen to open, the button is not offered.
    if (!replayPrefab) {
      btnReplay->entity().SetActive(false);
    } else {
      btnReplay->onClick.Add([this] { Replay(); });
    }
  }
  if (btnSaveReplay) {
    if (!replayPrefab) {
      btnSaveReplay->entity().SetActive(false);
    } else {
      btnSaveReplay->onClick.Add([this] { SaveReplay(); });
    }
  }
}

void UIGameOver::OnBegin() {
  // The publisher hears the game is over; the offer of videos is asked but not used here.
  if (Constant* bridge = Constant::instance()) {
    bridge->changeState(3);
    bridge->getReward();
  }
}

void UIGameOver::OnDestroy() {
  // Only the registered copy clears the entry; a duplicate being destroyed must leave it alone.
  if (instance_.get() == this) instance_.reset();
}

void UIGameOver::SetTrophy(int place) {
  if (!imgTrophy || trophies.empty()) return;
  // Places count from 1, indexes from 0. With three trophies, place 2 gives index 1, place 5 is
  // clamped to 3 and gives index 2, and place 0 gives index 0.
  const int i = std::clamp(place, 1, static_cast<int>(trophies.size())) - 1;
  imgTrophy->texture = trophies[static_cast<size_t>(i)];
}

void UIGameOver::Replay() {
  if (!replayPrefab) {
    core::Log::Warning("UIGameOver: there is no replay screen to show");
    return;
  }
  GameManagerBase* mode = GameManagerBase::I();
  if (mode == nullptr) return;
  // Made at the first use, as a sibling of this screen; later calls reuse it. prevPanel gives the
  // replay screen its link to this one.
  if (!oReplay && transform().parent() != nullptr) {
    if (UIReplay* screen = UIReplay::Setup(*replayPrefab, *transform().parent())) {
      oReplay = engine::Ref<engine::Entity>(screen->entity());
      screen->prevPanel = engine::Ref<engine::Entity>(entity());
    }
  }
  entity().SetActive(false);
  if (oReplay) oReplay->SetActive(true);
  mode->ReplayPlaybackStart();
}

void UIGameOver::SaveReplay() {
  ReplayBase* replay = ReplayBase::I();
  // This text is what gets logged when there is no ReplayBase at all, since KeepReplay is then not
  // called to fill in a reason.
  std::string error = "there is no recording of this event";
  const std::optional<std::filesystem::path> kept = replay != nullptr ? replay->KeepReplay(&error) : std::nullopt;
  if (!kept) core::Log::Warning("The replay was not kept: " + error);
  if (!btnSaveReplay) return;
  if (auto* label = btnSaveReplay->entity().GetComponentInChildren<engine::UIText>()) {
    LocalizationText::Show(*label, kept ? "results_saved" : "results_save_failed", kept ? "已保存" : "保存失败");
  }
  // After a success the button is disabled so the same replay is not kept twice; after a failure
  // it stays usable for another try.
  btnSaveReplay->interactable = !kept;
}

void UIGameOver::LoadMainMenu() { LeaveScreenFor(entity(), "MainMenu"); }

// Playing again means loading the scene by its own current name.
void UIGameOver::LoadCurrentLevel() { LeaveScreenFor(entity(), Utility::GetSceneName()); }

}  // namespace game
