#pragma once
// The event recorder and player: one pose sample per car per physics step, in memory only.
// Nothing is recorded or played while the time scale is 0 (no physics steps run).
#include <array>
#include <vector>

#include "core/Math.h"
#include "engine/scene/Singleton.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class ReplayBase : public engine::Component, public engine::SceneSingleton<ReplayBase> {
 public:
  struct CarState {
    core::Vec3 pos{0.0f};
    core::Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct WheelRotations {
    core::Quat fl{1.0f, 0.0f, 0.0f, 0.0f};
    core::Quat fr{1.0f, 0.0f, 0.0f, 0.0f};
    core::Quat rl{1.0f, 0.0f, 0.0f, 0.0f};
    core::Quat rr{1.0f, 0.0f, 0.0f, 0.0f};
  };
  struct Car {
    engine::Ref<engine::Entity> transform;                 // the car root
    std::array<engine::Ref<engine::Entity>, 4> wheelTransforms;        // FL, FR, RL, RR
    std::array<engine::Ref<engine::Entity>, 4> wheelTransformParents;  // parents when added
    std::array<core::Vec3, 4> wheelTransformPositions{};               // local positions when added
    std::vector<CarState> states;
    std::vector<WheelRotations> wheelRotations;
  };

  std::vector<Car> cars;
  int progress = 0;             // sample shown
  int progressMax = 0;          // samples of the first car when recording ended
  float progressPercent = 0.0f; // progress / first car's sample count
  bool capture = false;
  bool playback = false;
  int playbackSpeed = 1;        // samples per physics step; 0 paused, negative backwards

  template <class V>
  void Visit(V& v) {
    v("playbackSpeed", playbackSpeed);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }
  void OnPhysicsStep() override;

  void CaptureReset() { cars.clear(); }
  void AddCar(engine::Entity& root, const std::array<engine::Entity*, 4>& wheels);
  void CaptureStart() { capture = true; }
  void CaptureEnd();

  void PlaybackRestart();
  void PlaybackPauseToggle() { playbackSpeed = playbackSpeed == 0 ? 1 : 0; }
  void PlaybackPause() { playbackSpeed = 0; }
  void SetReplayProgress(float fraction);
  void AdjustSpeed(int speed);

 private:
  void Record();
  void PlaybackStep();
};

}  // namespace game
