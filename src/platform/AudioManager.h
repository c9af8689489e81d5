#pragma once
// The scene's sound-effect settings: the one factor every sound effect's volume is
// multiplied by (the settings screen's sound switch, 0 or 1), and the countdown clips the
// race and derby play. One per scene, found lazily. It starts from the saved sound switch,
// so the switch holds in every scene, not only where the settings screen is.
#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Singleton.h"

namespace game {

class AudioManager : public engine::Component, public engine::SceneSingleton<AudioManager> {
 public:
  float volumeMulSounds = 1.0f;                             // sound-effect volume factor, 0 or 1 in practice
  engine::AssetRef<engine::AudioClip> countdownAudioBeep;   // each countdown number
  engine::AssetRef<engine::AudioClip> countdownAudioStart;  // the "go"

  template <class V>
  void Visit(V& v) {
    v("volumeMulSounds", volumeMulSounds, engine::Within{0, 1});
    v("countdownAudioBeep", countdownAudioBeep);
    v("countdownAudioStart", countdownAudioStart);
  }

  void OnCreate() override;
  void OnDestroy() override;

  // The factor sound players multiply by: the scene's manager's, or, in a scene without
  // one, the saved sound switch (1 on, 0 off).
  static float SoundsFactor();
  // The saved sound switch as a factor.
  static float SavedSoundsFactor();

  // The countdown clips of the scene's manager (empty where there is none) and the volume
  // they play at: 0.7 of the sound-effect factor.
  static engine::AssetRef<engine::AudioClip> CountdownBeep();
  static engine::AssetRef<engine::AudioClip> CountdownStart();
  static float CountdownVolume() { return SoundsFactor() * kCountdownVolume; }
  static constexpr float kCountdownVolume = 0.7f;
};

}  // namespace game
