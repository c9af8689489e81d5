#pragma once
// The event recorder and player: one pose sample per car per physics step, kept in memory.
// Nothing is recorded or played while the time scale is 0 (no physics steps run).
//
// Memory: each car keeps at most `maxRecordSeconds` of samples (the oldest go first), so an
// event of any length holds a bounded recording; every shorter event is kept whole.
// A finished recording is also written to the data folder's replays/ (see ReplayStore.h).
#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/scene/Entity.h"
#include "mode/EventRecorder.h"
#include "replay/ReplayDents.h"

namespace game {

struct ReplayRecord;

// A list that keeps the last `capacity` entries it was given (all of them when the
// capacity is 0); index 0 is the oldest kept. It grows like a vector until full, then
// writes over the oldest, so a long recording stops allocating.
template <class T>
class SampleRing {
 public:
  void SetCapacity(size_t capacity) { capacity_ = capacity; }
  size_t capacity() const { return capacity_; }
  void reserve(size_t n) { items_.reserve(capacity_ > 0 ? std::min(n, capacity_) : n); }
  void clear() {
    items_.clear();
    start_ = 0;
  }
  void push_back(const T& item) {
    if (capacity_ == 0 || items_.size() < capacity_) {
      // Growing by doubling would overshoot the bound by up to twice; stop at it.
      if (capacity_ > 0 && items_.size() == items_.capacity())
        items_.reserve(std::min(capacity_, 2 * items_.size() + 1));
      items_.push_back(item);
      return;
    }
    items_[start_] = item;
    start_ = (start_ + 1) % items_.size();
  }
  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const T& operator[](size_t i) const { return items_[(start_ + i) % items_.size()]; }
  T& operator[](size_t i) { return items_[(start_ + i) % items_.size()]; }
  // Bytes held, kept or reserved.
  size_t bytesHeld() const { return items_.capacity() * sizeof(T); }

 private:
  std::vector<T> items_;
  size_t start_ = 0;
  size_t capacity_ = 0;
};

class ReplayBase : public EventRecorder {
 public:
  // The scene's recorder: the one the mode controllers see, as a ReplayBase.
  static ReplayBase* I();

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
    SampleRing<CarState> states;
    SampleRing<WheelRotations> wheelRotations;
    std::shared_ptr<ReplayDents> dents;  // what the car's body dents did, and when
  };

  std::vector<Car> cars;
  int progress = 0;              // sample shown
  int progressMax = 0;           // samples of the first car when recording ended
  float progressPercent = 0.0f;  // progress / first car's sample count
  bool capture = false;
  bool playback = false;
  int playbackSpeed = 1;             // samples per physics step; 0 paused, negative backwards
  float maxRecordSeconds = 1800.0f;  // samples kept per car (s of event); 0 keeps everything
  bool saveFinishedEvents = true;    // write each finished recording to the replays folder

  // Set while a saved replay plays: the scene's own capture calls leave it alone.
  bool playingSavedFile = false;
  // The file the last finished recording was written to; empty when none was.
  std::filesystem::path lastSavedFile;

  template <class V>
  void Visit(V& v) {
    v("playbackSpeed", playbackSpeed);
    v("maxRecordSeconds", maxRecordSeconds);
    v("saveFinishedEvents", saveFinishedEvents);
  }

  void OnPhysicsStep() override;

  void CaptureReset() override;
  void AddCar(engine::Entity& root, const std::array<engine::Entity*, 4>& wheels) override;
  void CaptureStart() override;
  void CaptureEnd() override;
  void ForEachCar(const std::function<void(RecordedCar&)>& visit) override {
    for (Car& car : cars) visit(car);
  }

  void PlaybackRestart() override;
  void PlaybackPauseToggle() { playbackSpeed = playbackSpeed == 0 ? 1 : 0; }
  void PlaybackPause() { playbackSpeed = 0; }
  void SetReplayProgress(float fraction);
  void AdjustSpeed(int speed);

  // The recording as a file would hold it (scene and race choices from the running event).
  ReplayRecord ToRecord() const;
  // Takes a saved recording's samples for the cars already added, in order; false with
  // the reason when the cars do not match.
  bool LoadSamples(const ReplayRecord& record, std::string& error);
  // Poses every car from sample i (clamped into the recording).
  void ShowSample(int i);
  // Keeps this event's replay under a name nothing removes by itself: a copy of the file
  // written when the event ended, or the recording itself when there is none.
  std::optional<std::filesystem::path> KeepReplay(std::string* error = nullptr);
  // Bytes the recording holds in memory.
  size_t bytesHeld() const;

  // Playback passes that reached the end (each one loops to the start).
  int playbackLoops = 0;

 private:
  void Record();
  void PlaybackStep();
  void SaveFinished();
  size_t SamplesKept() const;
  // The absolute step of a car's oldest kept sample.
  long long FirstKept(const Car& car) const { return stepsRecorded_ - static_cast<long long>(car.states.size()); }

  long long stepsRecorded_ = 0;  // steps captured since the reset, kept or not
};

}  // namespace game
