#pragma once
// The scene's background music: an optional intro, then a shuffled playlist on one 2D
// source. A clip is picked at random, never the one that just played while there are two
// or more; a playlist of one repeats its clip. The music switch only sets the source's
// volume, so with music off the playlist still runs silently and switching it on resumes
// whatever clip is current. Clip ends are timed in real time: the music plays on while the
// game is paused.
#include <vector>

#include "core/Random.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Singleton.h"

namespace game {

class BackgroundMusic : public engine::Component, public engine::SceneSingleton<BackgroundMusic> {
 public:
  engine::AssetRef<engine::AudioClip> intro;                    // played first when set
  std::vector<engine::AssetRef<engine::AudioClip>> audioClips;  // the playlist
  engine::Ref<engine::AudioSource> audioSrc;                    // the music's source (made when empty)
  float audioLength = 0.0f;                                     // length of the clip now playing (s)
  double audioStartTime = 0.0;                                  // real time it started (s since the program started)

  template <class V>
  void Visit(V& v) {
    v("intro", intro);
    v("audioClips", audioClips);
    v("audioSrc", audioSrc);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnDestroy() override;

  void SetVolume(float f);
  // Plays a random clip of the playlist other than the current one (when there are two or more).
  void NextClip();
  // Index in the playlist of the clip now playing; -1 for the intro or nothing.
  int currentIndex() const { return current_; }
  // Reseeds the shuffle (tests; the shuffle starts from the real clock otherwise).
  void SeedShuffle(std::uint64_t seed) { rng_.Seed(seed); }

 private:
  void Play(const engine::AssetRef<engine::AudioClip>& clip, int index);
  engine::AudioSource& Source();

  core::Rng rng_;
  int current_ = -1;
};

}  // namespace game
