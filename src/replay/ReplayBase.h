#pragma once
// The event recorder and player: one pose sample per car per physics step, in memory only.
// Nothing is recorded or played while the time scale is 0 (no physics steps run).
#include <array>
#include <vector>

#include "core/Math.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"
#include "mode/EventRecorder.h"

namespace game {

class ReplayBase : public EventRecorder, public engine::SceneSingleton<ReplayBase> {
 public:
  using engine::SceneSingleton<ReplayBase>::I;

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
  struct Car : RecordedCar {
    std::vector<CarState> states;
    std::vector<WheelRotations> wheelRotations;
  };

  std::vector<Car> cars;
  int progress = 0;              // sample shown
  int progressMax = 0;           // samples of the first car when recording ended
  float progressPercent = 0.0f;  // progress / first car's sample count
  bool capture = false;
  bool playback = false;
  int playbackSpeed = 1;  // samples per physics step; 0 paused, negative backwards

  template <class V>
  void Visit(V& v) {
    v("playbackSpeed", playbackSpeed);
  }

  void OnCreate() override {
    EventRecorder::OnCreate();
    engine::SceneSingleton<ReplayBase>::SetInstance(this);
  }
  void OnDestroy() override {
    EventRecorder::OnDestroy();
    engine::SceneSingleton<ReplayBase>::ClearInstance(this);
  }
  void OnPhysicsStep() override;

  void CaptureReset() override { cars.clear(); }
  void AddCar(engine::Entity& root, const std::array<engine::Entity*, 4>& wheels) override;
  void CaptureStart() override { capture = true; }
  void CaptureEnd() override;
  void ForEachCar(const std::function<void(RecordedCar&)>& visit) override {
    for (Car& car : cars) visit(car);
  }

  void PlaybackRestart() override;
  void PlaybackPauseToggle() { playbackSpeed = playbackSpeed == 0 ? 1 : 0; }
  void PlaybackPause() { playbackSpeed = 0; }
  void SetReplayProgress(float fraction);
  void AdjustSpeed(int speed);

 private:
  void Record();
  void PlaybackStep();
};

}  // namespace game
