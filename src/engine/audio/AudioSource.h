#pragma once
// A sound emitter on an entity. Set the fields freely every frame (they are read once per
// frame by the audio device when it renders); Play/Stop/Pause take effect at once for
// isPlaying() and reach the output at the next render.
//
// Loudness heard = volume × rolloff(distance) blended by spatialBlend, × the master volume.
// Rolloff (the curve games call "logarithmic"): 1 inside minDistance, then
// minDistance / distance (−6 dB per doubling of distance) out to maxDistance, where it stops
// falling and holds minDistance / maxDistance. spatialBlend 0 ignores position (2D, no
// rolloff, centred); 1 is fully 3D (rolloff and panning from the listener's point of view).
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/data/AssetRef.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioDevice;
class AudioHighPassFilter;

class AudioSource : public Component {
 public:
  float volume = 1.0f;         // loudness factor before rolloff and master volume, 0..1; typical 1
  float pitch = 1.0f;          // playback speed and tone factor (2 = an octave up), ≥ 0; typical 0.5..3
  bool loop = false;           // restart at the end of the clip
  float spatialBlend = 0.0f;   // 0 = 2D (no position), 1 = 3D; typical 1 on cars
  float minDistance = 1.0f;    // distance (m) inside which the source is at full volume; typical 1..5
  float maxDistance = 500.0f;  // distance (m) past which the rolloff stops falling; typical 10..50
  bool playOnStart = true;     // plays the clip whenever the component becomes enabled

  template <class V>
  void Visit(V& v) {
    v("clip", clip_);  // a resource path in scene files, e.g. "Sounds/EngineOn_3500"
    v("volume", volume);
    v("pitch", pitch);
    v("loop", loop);
    v("spatialBlend", spatialBlend);
    v("minDistance", minDistance);
    v("maxDistance", maxDistance);
    v("playOnStart", playOnStart);
  }

  const std::shared_ptr<AudioClip>& clip() const { return clip_.shared(); }
  const std::string& clipPath() const { return clip_.path(); }
  // Changing the clip stops the source. The path is what scene files and dumps show
  // (empty for clips made in code).
  void SetClip(std::shared_ptr<AudioClip> clip, std::string resourcePath = {});

  // Starts the clip from the beginning (restarts it when already playing). No clip: nothing.
  void Play();
  void Stop();
  // Keeps the position; UnPause (or Play to restart) continues.
  void Pause();
  void UnPause();
  bool isPlaying() const { return state_ == State::Playing; }
  bool isPaused() const { return state_ == State::Paused; }
  // Playback position in seconds within the clip (at most one frame old while playing).
  float time() const { return time_; }
  void SetTime(float seconds);

  // The distance factor of a fully 3D source (see the top of this file).
  static float Rolloff(float distance, float minDistance, float maxDistance);

  // True while the device mixes it on a real output voice (false when virtual or silent output).
  bool hasVoice() const { return voice_ >= 0; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class AudioDevice;
  friend class AudioHighPassFilter;
  enum class State { Stopped, Playing, Paused };

  AssetRef<AudioClip> clip_;
  AudioDevice* device_ = nullptr;  // set while registered (enabled and live)
  Ref<AudioHighPassFilter> filter_;
  State state_ = State::Stopped;
  float time_ = 0.0f;
  unsigned serial_ = 0;       // bumped when playback must restart at time_
  bool justStarted_ = false;  // started since the last render: its time has not run yet
  int voice_ = -1;            // index of the device voice mixing it, -1 when none
  int registryIndex_ = -1;    // position in the device's source list
};

}  // namespace engine
