#include "platform/BackgroundMusic.h"

#include <chrono>

#include "core/Log.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(game::BackgroundMusic);

namespace game {

void BackgroundMusic::OnCreate() {
  SetInstance(this);
  // Its own generator: the music's shuffle must not move the game's seeded draws.
  rng_.Seed(static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void BackgroundMusic::OnDestroy() { ClearInstance(this); }

engine::AudioSource& BackgroundMusic::Source() {
  if (engine::AudioSource* s = audioSrc.get()) return *s;
  auto& s = entity().AddComponent<engine::AudioSource>();
  s.playOnStart = false;
  s.spatialBlend = 0.0f;
  audioSrc = engine::Ref<engine::AudioSource>(s);
  return s;
}

void BackgroundMusic::OnBegin() {
  engine::AudioSource& source = Source();
  source.loop = false;
  SetVolume(Serialization::GetMusic() ? 1.0f : 0.0f);
  if (intro) {
    Play(intro, -1);
  } else {
    NextClip();
  }
}

void BackgroundMusic::OnFrame() {
  if (audioLength <= 0.0f) return;  // nothing to play
  if (clock().realtimeSinceStartup >= audioStartTime + audioLength) NextClip();
}

void BackgroundMusic::SetVolume(float f) { Source().volume = f; }

void BackgroundMusic::NextClip() {
  const int n = static_cast<int>(audioClips.size());
  if (n == 0) {
    audioLength = 0.0f;
    return;
  }
  int index = rng_.Range(0, n);
  if (index == current_) index = (index + 1) % n;
  Play(audioClips[static_cast<size_t>(index)], index);
}

void BackgroundMusic::Play(const engine::AssetRef<engine::AudioClip>& clip, int index) {
  current_ = index;
  audioStartTime = clock().realtimeSinceStartup;
  if (!clip) {
    // A missing clip would end at once and spin the playlist every frame; it is skipped
    // at the next clip end of a second's wait.
    core::Log::Warning("BackgroundMusic: a playlist clip is missing");
    audioLength = 1.0f;
    return;
  }
  audioLength = clip->length();
  engine::AudioSource& source = Source();
  source.SetClip(clip.shared(), clip.path());
  source.Play();
}

}  // namespace game
