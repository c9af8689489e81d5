#pragma once
// The event's recorder as the mode controllers drive it: they reset it, name the cars as
// they spawn, start and end the capture and start the playback. The replay player is the
// one implementation; it lives above the modes, so they reach it only through this.
#include <array>
#include <functional>

#include "core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"

namespace game {

class EventRecorder : public engine::Component, public engine::SceneSingleton<EventRecorder> {
 public:
  // A car as it was registered: what playback needs to put it back together.
  struct RecordedCar {
    engine::Ref<engine::Entity> transform;                             // the car root
    std::array<engine::Ref<engine::Entity>, 4> wheelTransforms;        // FL, FR, RL, RR
    std::array<engine::Ref<engine::Entity>, 4> wheelTransformParents;  // parents when added
    std::array<core::Vec3, 4> wheelTransformPositions{};               // local positions when added
  };

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }

  virtual void CaptureReset() = 0;
  virtual void AddCar(engine::Entity& root, const std::array<engine::Entity*, 4>& wheels) = 0;
  virtual void CaptureStart() = 0;
  virtual void CaptureEnd() = 0;
  virtual void PlaybackRestart() = 0;
  virtual void ForEachCar(const std::function<void(RecordedCar&)>& visit) = 0;
};

}  // namespace game
