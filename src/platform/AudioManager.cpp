#include "platform/AudioManager.h"

#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(game::AudioManager);

namespace game {

void AudioManager::OnCreate() {
  SetInstance(this);
  volumeMulSounds = SavedSoundsFactor();
}

void AudioManager::OnDestroy() { ClearInstance(this); }

float AudioManager::SavedSoundsFactor() { return Serialization::GetSounds() ? 1.0f : 0.0f; }

engine::AssetRef<engine::AudioClip> AudioManager::CountdownBeep() {
  AudioManager* manager = I();
  return manager != nullptr ? manager->countdownAudioBeep : engine::AssetRef<engine::AudioClip>();
}

engine::AssetRef<engine::AudioClip> AudioManager::CountdownStart() {
  AudioManager* manager = I();
  return manager != nullptr ? manager->countdownAudioStart : engine::AssetRef<engine::AudioClip>();
}

// Every manager registers itself when created, so with none registered there is none to
// find: no scene walk, which sound players asking every frame could not afford.
float AudioManager::SoundsFactor() { return HasInstance() ? I()->volumeMulSounds : SavedSoundsFactor(); }

}  // namespace game
