/*
 * Samples the pose of every registered car and its wheels on each physics step, and later writes
 * those samples back to the same entities to replay the event. A recording runs CaptureReset,
 * AddCar for each car, CaptureStart, the physics steps, then CaptureEnd, which fixes progressMax
 * and may save a file. PlaybackRestart then lets PlaybackStep move progress and ShowSample pose
 * the scene. LoadSamples can replace the recorded samples with those of a file, after which the
 * capture calls do nothing. Dents are matched to samples through stepsRecorded_, the absolute step
 * count, because a full ring no longer starts at step 0.
 */
#include "replay/ReplayBase.h"

#include <algorithm>
#include <cmath>

#include "camera/PlayerCamera3rdPerson.h"
#include "camera/PlayerCameraManager.h"
#include "core/Log.h"
#include "data/CarIdentity.h"
#include "data/UtilityData.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "replay/ReplayCamera.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayStore.h"
#include "replay/UIReplay.h"

namespace game {

VAROKETT_COMPONENT(ReplayBase);

namespace {
// The first samples of every car are kept without reallocation: a race of a few minutes.
constexpr size_t kReservedSamples = 8192;
}  // namespace

ReplayBase* ReplayBase::I() {
  EventRecorder* recorder = EventRecorder::I();
  return recorder != nullptr ? engine::detail::CastComponent<ReplayBase>(recorder) : nullptr;
}

// Rounds up so that at least the requested time fits: 1800 s at a 0.02 s step gives 90000 samples.
// A result of 0 means no limit, which is also how SampleRing reads it.
size_t ReplayBase::SamplesKept() const {
  if (maxRecordSeconds <= 0.0f) return 0;
  const float step = clock().fixedDeltaTime > 0.0f ? clock().fixedDeltaTime : 0.02f;
  return static_cast<size_t>(std::ceil(maxRecordSeconds / step));
}

void ReplayBase::CaptureReset() {
  if (playingSavedFile) return;
  cars.clear();
  stepsRecorded_ = 0;
}

// Cars must be added before CaptureStart, which takes the dent base of those in the list at that
// moment. Their order matters too, since LoadSamples pairs saved cars with them by position.
void ReplayBase::AddCar(engine::Entity& root, const std::array<engine::Entity*, 4>& wheels) {
  Car car;
  car.transform = engine::Ref<engine::Entity>(root);
  for (size_t i = 0; i < 4; ++i) {
    engine::Entity* w = wheels[i];
    // A missing wheel leaves its slot empty, so the other wheels keep their places in the
    // front-left, front-right, rear-left, rear-right order.
    if (w == nullptr) continue;
    car.wheelTransforms[i] = engine::Ref<engine::Entity>(w);
    engine::Transform* parent = w->transform().parent();
    car.wheelTransformParents[i] = parent != nullptr ? engine::Ref<engine::Entity>(parent->entity()) : nullptr;
    car.wheelTransformPositions[i] = w->transform().localPosition();
  }
  const size_t kept = SamplesKept();
  // The capacity goes in before the reservation because reserve is cut to it: a limit of 3000
  // samples reserves 3000, not 8192.
  car.states.SetCapacity(kept);
  car.wheelRotations.SetCapacity(kept);
  car.states.reserve(kReservedSamples);
  car.wheelRotations.reserve(kReservedSamples);
  car.dents = std::make_shared<ReplayDents>();
  // The dents are handed the addresses of this recorder's step counter and capture flag, so the
  // recorder must stay in place while they are in use.
  car.dents->Attach(root, &stepsRecorded_, &capture);
  cars.push_back(std::move(car));
}

void ReplayBase::CaptureStart() {
  if (playingSavedFile) return;
  capture = true;
  // The replay starts from the bodies as they are now.
  for (Car& car : cars) {
    if (car.dents) car.dents->TakeBase();
  }
}

void ReplayBase::CaptureEnd() {
  if (playingSavedFile) return;
  // Remembering the old flag keeps a second call, or one without a CaptureStart, from writing
  // another file.
  const bool wasCapturing = capture;
  capture = false;
  // Set before SaveFinished, which gives up when there are no samples.
  progressMax = cars.empty() ? 0 : static_cast<int>(cars.front().states.size());
  if (wasCapturing && saveFinishedEvents) SaveFinished();
}

void ReplayBase::SaveFinished() {
  if (progressMax <= 0) return;
  std::optional<ReplayStore> store = ReplayStore::ForCurrentSaves();
  if (!store) return;
  std::string error;
  if (auto path = store->SaveFinished(ToRecord(), &error)) {
    lastSavedFile = *path;
  } else {
    core::Log::Warning("The replay could not be saved: " + error);
  }
}

// Capture takes precedence, so nothing is played back while a recording is running.
void ReplayBase::OnPhysicsStep() {
  if (capture) {
    Record();
  } else if (playback) {
    PlaybackStep();
  }
}

void ReplayBase::Record() {
  // A missing wheel is recorded as an identity rotation to keep the sample complete; ShowSample
  // skips wheels that have no entity.
  auto rotationOf = [](const engine::Ref<engine::Entity>& e) {
    return e ? e->transform().rotation() : core::IdentityQuat();
  };
  for (Car& car : cars) {
    if (!car.transform) continue;
    const engine::Transform& t = car.transform->transform();
    car.states.push_back({t.position(), t.rotation()});
    // Both rings get one entry per step, so the same index means the same moment in each.
    car.wheelRotations.push_back({rotationOf(car.wheelTransforms[0]), rotationOf(car.wheelTransforms[1]),
                                  rotationOf(car.wheelTransforms[2]), rotationOf(car.wheelTransforms[3])});
  }
  // Counted before the folding below, because FirstKept subtracts the ring's size from this total.
  // With a capacity of 90000, step 90001 drops the oldest sample and FirstKept becomes 1.
  ++stepsRecorded_;
  for (Car& car : cars) {
    if (car.dents && car.states.capacity() > 0 && car.states.size() == car.states.capacity()) {
      car.dents->FoldBefore(FirstKept(car));
    }
  }
}

// Also runs each time PlaybackStep reaches the end, so the camera setup and the fade are repeated
// on every loop. The playback speed is left as it was.
void ReplayBase::PlaybackRestart() {
  playback = true;
  progress = 0;
  // The route arrow guides a driver; a replay has none (its car scripts are gone, so
  // nothing would turn or hide it), and a saved derby's never even set it up.
  if (engine::Entity* arrow = scene().Find("WaypointArrow")) arrow->SetActive(false);
  if (PlayerCameraManager* cameras = PlayerCameraManager::I()) cameras->Set3rdPersonCam();
  // An existing replay camera is reused, so loops do not add further components to the chase
  // camera.
  if (auto* existing = scene().FindFirstOfType<ReplayCamera>()) {
    existing->TakeOver();
  } else if (auto* chase = scene().FindFirstOfType<PlayerCamera3rdPerson>(true)) {
    chase->entity().AddComponent<ReplayCamera>();
  } else {
    core::Log::Error(
        "Could not add a replay camera! Please ensure that you have an active PlayerCamera in your scene.");
  }
  if (UIReplay* screen = UIReplay::I()) screen->FadeIn(1.0f);
}

// Only moves the index; the cars follow at the next playback step, which first adds the playback
// speed. With 300 samples, 0.5 gives 150.
void ReplayBase::SetReplayProgress(float fraction) {
  progress = core::RoundToInt(static_cast<float>(progressMax) * fraction);
}

void ReplayBase::AdjustSpeed(int speed) {
  // Choosing the current speed again drops back to normal pace in the same direction: 4 becomes 1
  // and -4 becomes -1, while 0 stays 0.
  if (speed == playbackSpeed) speed = std::clamp(speed, -1, 1);
  playbackSpeed = speed;
}

void ReplayBase::PlaybackStep() {
  progress += playbackSpeed;
  // Valid samples end at progressMax - 1. With 100 samples at speed 4, 98 becomes 102 and playback
  // starts again from 0 without carrying the extra 2 over.
  if (progress >= progressMax) {
    ++playbackLoops;
    PlaybackRestart();
  } else if (progress < 0) {
    // Rewinding past the start does not loop: playback stops at the first sample and turns forward
    // at normal speed.
    progress = 0;
    playbackSpeed = 1;
  }
  const size_t firstCount = cars.empty() ? 0 : cars.front().states.size();
  progressPercent = firstCount > 0 ? static_cast<float>(progress) / static_cast<float>(firstCount) : 0.0f;
  ShowSample(progress);
}

void ReplayBase::ShowSample(int index) {
  for (Car& car : cars) {
    if (!car.transform || car.states.empty()) continue;
    // Clamped per car, so one with fewer samples holds its last pose while the others go on.
    const size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(car.states.size()) - 1));
    engine::Transform& t = car.transform->transform();
    t.SetPosition(car.states[i].pos);
    t.SetRotation(car.states[i].rot);
    const WheelRotations& w = car.wheelRotations[i];
    const core::Quat rotations[4] = {w.fl, w.fr, w.rl, w.rr};
    for (size_t k = 0; k < 4; ++k) {
      if (car.wheelTransforms[k]) car.wheelTransforms[k]->transform().SetRotation(rotations[k]);
    }
    // Converts the ring index to an absolute step: if the oldest kept sample is step 500, index 20
    // shows the dents up to step 520.
    if (car.dents) car.dents->ShowUpTo(FirstKept(car) + static_cast<long long>(i));
  }
}

ReplayRecord ReplayBase::ToRecord() const {
  ReplayRecord record;
  record.scene = scene().name();
  const bool derby = record.scene.find("Demolition") != std::string::npos;
  record.track = derby ? UtilityData::demoTrack : UtilityData::raceTrack;
  record.raceType = UtilityData::raceType;
  record.laps = UtilityData::laps;
  record.difficulty = UtilityData::difficulty;
  record.step = clock().fixedDeltaTime;
  // Every car is cut to the shortest recording, so all cars in the record have the same number of
  // poses.
  size_t samples = cars.empty() ? 0 : cars.front().states.size();
  for (const Car& car : cars) samples = std::min(samples, car.states.size());
  for (const Car& car : cars) {
    ReplayCarRecord out;
    if (car.transform) {
      out.name = car.transform->name();
      out.tag = car.transform->tag();
      if (const auto* identity = car.transform->GetComponent<CarIdentity>()) out.carId = identity->SaveId();
    }
    if (car.dents) out.dents = car.dents->Export(FirstKept(car));
    out.poses.resize(samples);
    for (size_t i = 0; i < samples; ++i) {
      ReplayPose& p = out.poses[i];
      p.pos = car.states[i].pos;
      p.rot = car.states[i].rot;
      const WheelRotations& w = car.wheelRotations[i];
      p.wheels[0] = w.fl;
      p.wheels[1] = w.fr;
      p.wheels[2] = w.rl;
      p.wheels[3] = w.rr;
    }
    record.cars.push_back(std::move(out));
  }
  return record;
}

bool ReplayBase::LoadSamples(const ReplayRecord& record, std::string& error) {
  // Checked before anything is changed, so a mismatch leaves the current recording as it was.
  if (record.cars.size() != cars.size()) {
    error = "it holds " + std::to_string(record.cars.size()) + " cars and the scene has " + std::to_string(cars.size());
    return false;
  }
  for (size_t c = 0; c < cars.size(); ++c) {
    Car& car = cars[c];
    const ReplayCarRecord& from = record.cars[c];
    car.states.clear();
    car.wheelRotations.clear();
    // A saved replay is shown whole, however long.
    car.states.SetCapacity(0);
    car.wheelRotations.SetCapacity(0);
    car.states.reserve(from.poses.size());
    car.wheelRotations.reserve(from.poses.size());
    for (const ReplayPose& p : from.poses) {
      car.states.push_back({p.pos, p.rot});
      car.wheelRotations.push_back({p.wheels[0], p.wheels[1], p.wheels[2], p.wheels[3]});
    }
    if (car.dents) car.dents->Load(from.dents);
  }
  playingSavedFile = true;
  capture = false;
  progressMax = static_cast<int>(record.sampleCount());
  // Makes the absolute count equal the sample count, so FirstKept is 0 for a car with that many
  // poses and its dents are looked up from step 0.
  stepsRecorded_ = progressMax;
  return true;
}

std::optional<std::filesystem::path> ReplayBase::KeepReplay(std::string* error) {
  std::optional<ReplayStore> store = ReplayStore::ForCurrentSaves();
  if (!store) {
    if (error != nullptr) *error = "no data folder is open";
    return std::nullopt;
  }
  std::error_code ec;
  // The error code overload keeps a file system failure from throwing. If the file has gone, the
  // recording in memory is used instead.
  if (!lastSavedFile.empty() && std::filesystem::exists(lastSavedFile, ec)) return store->Keep(lastSavedFile, error);
  if (progressMax <= 0) {
    if (error != nullptr) *error = "there is no recording of this event";
    return std::nullopt;
  }
  return store->SaveKept(ToRecord(), error);
}

// Counts reserved space rather than samples in use, so the figure is already above zero once a car
// has been added.
size_t ReplayBase::bytesHeld() const {
  size_t n = cars.capacity() * sizeof(Car);
  for (const Car& car : cars) {
    n += car.states.bytesHeld() + car.wheelRotations.bytesHeld() + (car.dents ? car.dents->bytesHeld() : 0);
  }
  return n;
}

}  // namespace game
