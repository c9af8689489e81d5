/*
 * The saved toggle links the parts: a button press only writes it, and each frame reads it back to
 * set the master volume and choose the indicator.
 */
#include "platform/MusicManager.h"

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/audio/AudioDevice.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "platform/Widgets.h"

VAROKETT_COMPONENT(game::MusicManager);

namespace game {

namespace {
void OnPress(const engine::Ref<engine::Entity>& e, std::function<void()> f) {
  if (engine::Entity* x = e.get()) {
    if (auto* b = x->GetComponent<engine::UIButton>()) b->onClick.Add(std::move(f));
  }
}
}  // namespace

void MusicManager::OnBegin() {
  if (!Serialization::HasKey(SaveKeys::kMusicToggle)) setMusic(SaveKeys::kDefaultMusicToggle);
  // An indicator stands for the present state, so pressing it asks for the opposite: music_on,
  // visible at 1, writes 0.
  OnPress(music_on, [this] { setMusic(0); });
  OnPress(music_off, [this] { setMusic(1); });
}

void MusicManager::setMusic(int i) { Serialization::SetInt(SaveKeys::kMusicToggle, i); }

void MusicManager::OnFrame() {
  const int music = Serialization::GetInt(SaveKeys::kMusicToggle, SaveKeys::kDefaultMusicToggle);
  // A saved value other than 0 or 1 leaves the volume and both indicators as they were.
  if (music != 0 && music != 1) return;
  if (auto* audio = scene().GetSystem<engine::AudioDevice>()) audio->SetMasterVolume(static_cast<float>(music));
  widgets::Show(music_on, music == 1);
  widgets::Show(music_off, music == 0);
}

}  // namespace game
