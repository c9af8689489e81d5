/*
 * Keeps the listener registered with the scene's AudioDevice while enabled, holding the device
 * pointer so that OnDisable can unregister from the same one.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioDevice.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(engine::AudioListener);

namespace engine {

void AudioListener::OnEnable() {
  device_ = &scene().GetOrAddSystem<AudioDevice>();
  device_->AddListener(*this);
}

void AudioListener::OnDisable() {
  if (device_ != nullptr) device_->RemoveListener(*this);
  device_ = nullptr;
}

}  // namespace engine
