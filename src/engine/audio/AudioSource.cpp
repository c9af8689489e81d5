/*
 * Keeps one source's play state and position, and registers it with the scene's AudioDevice while
 * it is enabled. Play, UnPause and SetTime bump serial_ to ask for a restart at time_. Stopping or
 * disabling rewinds to zero, while pausing keeps the position.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(engine::AudioSource);

namespace engine {

float AudioSource::Rolloff(float distance, float minDistance, float maxDistance) {
  const float nearest = std::max(minDistance, 0.01f);
  // Keeps the clamp bounds in order when maxDistance is below minDistance. With 2 and 10, distance
  // 4 gives 0.5 and distance 50 gives 0.2.
  const float farthest = std::max(maxDistance, nearest);
  return nearest / std::clamp(distance, nearest, farthest);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip, std::string resourcePath) {
  // Setting the clip already held returns before Stop, so its playback carries on and the old path
  // stays.
  if (clip == clip_.shared()) return;
  Stop();
  // The path is settled before the clip is moved: argument order is unspecified.
  std::string path = clip ? std::move(resourcePath) : std::string();
  clip_ = AssetRef<AudioClip>(std::move(path), std::move(clip));
}

void AudioSource::Play() {
  if (!clip_) return;
  state_ = State::Playing;
  time_ = 0.0f;
  ++serial_;
  justStarted_ = true;
}

void AudioSource::Stop() {
  state_ = State::Stopped;
  time_ = 0.0f;
}

void AudioSource::Pause() {
  if (state_ == State::Playing) state_ = State::Paused;
}

void AudioSource::UnPause() {
  if (state_ != State::Paused) return;
  state_ = State::Playing;
  ++serial_;  // the voice was given back on pause; restart it where it stopped
  justStarted_ = true;
}

void AudioSource::SetTime(float seconds) {
  const float length = clip_ ? clip_->length() : 0.0f;
  // NaN would pass through clamp unchanged, so non-finite times become 0, as does any time without
  // a clip.
  time_ = std::isfinite(seconds) ? std::clamp(seconds, 0.0f, length) : 0.0f;
  ++serial_;
}

void AudioSource::OnEnable() {
  device_ = &scene().GetOrAddSystem<AudioDevice>();
  device_->AddSource(*this);
  auto* filter = GetComponent<AudioHighPassFilter>();
  filter_ = filter != nullptr && filter->isActiveAndEnabled() ? filter : nullptr;
  if (playOnStart) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (device_ != nullptr) device_->RemoveSource(*this);
  device_ = nullptr;
}

}  // namespace engine
