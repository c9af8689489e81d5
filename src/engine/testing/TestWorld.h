#pragma once
// A headless scene for tests and benchmarks: create entities and components in code,
// advance frames of a given length (fixed steps included), scale time, read the log.
#include <string>

#include "core/Log.h"
#include "engine/scene/Scene.h"

namespace engine {

class TestWorld {
 public:
  TestWorld() { scene_.MakeCurrent(); }

  Scene& scene() { return scene_; }
  Entity& Create(std::string name = "Entity", Transform* parent = nullptr) {
    return scene_.CreateEntity(std::move(name), parent);
  }
  template <class T>
  T& Add(std::string name = "Entity") {
    return Create(std::move(name)).AddComponent<T>();
  }

  // Advances n frames of dt seconds of real time each.
  void Advance(int frames, float dt = 0.02f) {
    for (int i = 0; i < frames; ++i) scene_.Frame(dt);
  }
  // Advances frames until at least `seconds` of real time have passed.
  void AdvanceSeconds(double seconds, float dt = 0.02f) {
    const double end = scene_.clock().realtimeSinceStartup + seconds - 1e-9;
    while (scene_.clock().realtimeSinceStartup < end) scene_.Frame(dt);
  }
  void SetTimeScale(float scale) { scene_.SetTimeScale(scale); }
  const core::LogCapture& log() const { return log_; }
  core::LogCapture& log() { return log_; }

 private:
  core::LogCapture log_;
  Scene scene_;
};

}  // namespace engine
