/*
 * Turns a cutoff into a low-shelf gain and, while enabled, links itself to the entity's
 * AudioSource through that source's filter_ pointer.
 */
#include "engine/audio/AudioHighPassFilter.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"

VAROKETT_COMPONENT(engine::AudioHighPassFilter);

namespace engine {

namespace {
// The output shelf's anchor frequency (Hz).
constexpr float kShelfFrequency = 250.0f;
}  // namespace

float AudioHighPassFilter::LowGainForCutoff(float cutoffHz) {
  // A gain of 1 cuts nothing; above the anchor, a 1000 Hz cutoff gives 0.25² = 0.0625.
  if (!std::isfinite(cutoffHz) || cutoffHz <= kShelfFrequency) return 1.0f;
  const float ratio = kShelfFrequency / cutoffHz;
  return ratio * ratio;
}

void AudioHighPassFilter::OnEnable() {
  if (auto* source = GetComponent<AudioSource>()) source->filter_ = this;
}

void AudioHighPassFilter::OnDisable() {
  // Clears the link only if it is still ours, so another filter's stays.
  if (auto* source = GetComponent<AudioSource>(); source != nullptr && source->filter_ == this) {
    source->filter_ = nullptr;
  }
}

}  // namespace engine
