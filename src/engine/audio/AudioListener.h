#pragma once
// The ears of the scene: put one on the camera entity. The audio device hears from the
// most recently enabled listener; with none enabled nothing is heard.
#include "engine/scene/Component.h"

namespace engine {

class AudioDevice;

class AudioListener : public Component {
 public:
  template <class V>
  void Visit(V&) {}

  void OnEnable() override;
  void OnDisable() override;

 private:
  AudioDevice* device_ = nullptr;
};

}  // namespace engine
