#include "menu/UIPause.h"

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/audio/AudioDevice.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "menu/SceneSwitch.h"
#include "mode/GameManagerBase.h"

namespace game {

VAROKETT_COMPONENT(UIPause);

namespace {

void SetMasterVolume(engine::Scene& scene, float volume) {
  if (auto* audio = scene.GetSystem<engine::AudioDevice>()) audio->SetMasterVolume(volume);
}

}  // namespace

UIPause* UIPause::Setup(const engine::Entity* menuTemplate, engine::Transform& canvas) {
  return ScreenController<UIPause>(CopyScreen(menuTemplate, canvas, "UIPause"), "UIPause");
}

void UIPause::OnCreate() {
  if (btnResume) btnResume->onClick.Add([this] { Unpause(); });
  if (btnRestart) btnRestart->onClick.Add([this] { LoadCurrentLevel(); });
  if (btnMainMenu) btnMainMenu->onClick.Add([this] { LoadMainMenu(); });
  // Worked from the keys and pads too: the arrows or stick pick, Enter or A presses, and
  // the back press that paused (Escape, B, Start) resumes.
  engine::UIFocusGroup& keys = KeyboardFocus(entity(), btnResume.get());
  keys.onBack.Add([this] { Unpause(); });
}

void UIPause::OnEnable() { SetMasterVolume(scene(), 0.0f); }
void UIPause::OnDisable() { SetMasterVolume(scene(), 1.0f); }

void UIPause::Unpause() {
  entity().SetActive(false);
  SetMasterVolume(scene(), 1.0f);
  if (GameManagerBase* mode = GameManagerBase::I()) mode->PauseGame(false);
}

namespace {

// The load restored the time scale; a race still paused after a failed load stops again.
void PauseAgain() {
  GameManagerBase* mode = GameManagerBase::I();
  if (mode != nullptr && mode->Paused()) mode->scene().SetTimeScale(0.0f);
}

}  // namespace

void UIPause::LoadMainMenu() { LeaveScreenFor(entity(), "MainMenu", PauseAgain); }

void UIPause::LoadCurrentLevel() { LeaveScreenFor(entity(), Utility::GetSceneName(), PauseAgain); }

void UIPause::MenuEnable(engine::Entity* g) { ShowObject(g, true); }
void UIPause::MenuDisable(engine::Entity* g) { ShowObject(g, false); }

}  // namespace game
