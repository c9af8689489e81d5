#pragma once
// Makes the audio sources of a car (grouped under its "All Audio Sources" child) and the
// one-off sources placed at a world point (crash sounds).
#include <memory>
#include <string>

#include "core/Math.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Entity.h"

namespace game::Mox_CreateAudioSource {

engine::AudioSource* NewAudioSource(engine::Entity& go, const std::string& audioName, float minDistance,
                                    float maxDistance, float volume, std::shared_ptr<engine::AudioClip> audioClip,
                                    bool loop, bool playNow, bool destroyAfterFinished, bool playOnAwake);
engine::AudioSource* NewAudioSource(core::Vec3 v, const std::string& audioName, float minDistance, float maxDistance,
                                    float volume, std::shared_ptr<engine::AudioClip> audioClip, bool loop, bool playNow,
                                    bool destroyAfterFinished);
void NewHighPassFilter(engine::AudioSource& source, float freq, int level);

}  // namespace game::Mox_CreateAudioSource
