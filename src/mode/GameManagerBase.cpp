/*
 * The capture hooks pass straight to the scene's recorder and do nothing when there is none.
 * Starting playback sets the flag, strips the recorded cars and only then restarts the recorder.
 * Stripping puts the wheels back, stops the physics, then walks each car's hierarchy removing
 * scripts and sounds. Countdown sounds share one source, made on first use.
 */
#include "mode/GameManagerBase.h"

#include <vector>

#include "data/Serialization.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/scene/Scene.h"
#include "mode/EventRecorder.h"

namespace game {
namespace {

EventRecorder* Recorder() { return EventRecorder::I(); }

template <class T>
void DestroyAll(engine::Entity& e) {
  std::vector<T*> found;
  e.GetComponents<T>(found);
  for (T* c : found) e.scene().Destroy(*c);
}

// Walks the entity's own component list while destroying, so it relies on Destroy leaving that
// list in place; alive() skips components already destroyed.
void DestroyScripts(engine::Entity& e) {
  for (const auto& c : e.components()) {
    if (c->alive() && c->type().script) e.scene().Destroy(*c);
  }
}

}  // namespace

bool GameManagerBase::SilenceCarObject(engine::Entity& e) {
  std::vector<engine::WheelCollider*> wheels;
  e.GetComponents<engine::WheelCollider>(wheels);
  for (auto* w : wheels) w->SetEnabled(false);
  DestroyAll<engine::AudioSource>(e);
  if (e.GetComponent<engine::ParticleEmitter>() != nullptr || e.GetComponent<engine::Camera>() != nullptr) {
    e.scene().Destroy(e);
    return true;
  }
  return false;
}

namespace {
// Depth first from e, scripts before the rest; children of an object that silence destroyed are
// not visited. The function comes in as a pointer because SilenceCarObject is protected and cannot
// be named here.
void StripBelow(engine::Entity& e, bool (*silence)(engine::Entity&)) {
  DestroyScripts(e);
  if (silence(e)) return;
  for (engine::Transform* child : e.transform().children()) StripBelow(child->entity(), silence);
}
}  // namespace

// An empty clip returns before any source is made. Later calls reuse the source, so a new clip
// replaces the last one.
void GameManagerBase::PlayCountdownSound(const engine::AssetRef<engine::AudioClip>& clip, float volume) {
  if (!clip) return;
  if (!countdownAudio_) {
    engine::Entity& holder = scene().CreateEntity("Countdown Audio", &transform());
    auto& source = holder.AddComponent<engine::AudioSource>();
    source.playOnStart = false;
    source.spatialBlend = 0.0f;
    countdownAudio_ = engine::Ref<engine::AudioSource>(source);
  }
  countdownAudio_->volume = volume;
  countdownAudio_->SetClip(clip.shared(), clip.path());
  countdownAudio_->Play();
}

void GameManagerBase::ReplayCaptureInit() {
  if (EventRecorder* r = Recorder()) r->CaptureReset();
}

void GameManagerBase::ReplayCaptureStart() {
  if (EventRecorder* r = Recorder()) r->CaptureStart();
}

void GameManagerBase::ReplayCaptureEnd() {
  if (EventRecorder* r = Recorder()) r->CaptureEnd();
}

void GameManagerBase::ReplayAddRacer(engine::Entity& car, const std::array<engine::Entity*, 4>& wheels) {
  if (EventRecorder* r = Recorder()) r->AddCar(car, wheels);
}

void GameManagerBase::ReplayPlaybackStart() {
  startedReplay = true;
  ClearRacersForReplay();
  if (EventRecorder* r = Recorder()) r->PlaybackRestart();
}

void GameManagerBase::ClearRacersForReplay() {
  EventRecorder* recorder = Recorder();
  if (recorder == nullptr) return;
  recorder->ForEachCar([](EventRecorder::RecordedCar& car) {
    if (!car.transform) return;
    // Wheels torn off in play go back where they were registered.
    for (size_t i = 0; i < 4; ++i) {
      engine::Entity* wheel = car.wheelTransforms[i].get();
      if (wheel == nullptr) continue;
      engine::Entity* parent = car.wheelTransformParents[i].get();
      // The parent comes first because the local position set next is measured from it.
      wheel->transform().SetParent(parent != nullptr ? &parent->transform() : nullptr, false);
      wheel->transform().SetLocalPosition(car.wheelTransformPositions[i]);
    }
    engine::Entity* first = car.wheelTransforms[0].get();
    if (first != nullptr && first->GetComponent<engine::Rigidbody>() != nullptr) {
      for (auto& w : car.wheelTransforms) {
        if (w) DestroyAll<engine::Rigidbody>(*w);
      }
    }
    if (first != nullptr && first->GetComponent<engine::Collider>() != nullptr) {
      for (auto& w : car.wheelTransforms) {
        if (w) DestroyAll<engine::Collider>(*w);
      }
    }
    engine::Entity& root = *car.transform;
    if (auto* body = root.GetComponent<engine::Rigidbody>()) {
      // The root keeps its body, but a kinematic one is not pushed by forces or gravity, which
      // would fight the replay's movement.
      body->SetUseGravity(false);
      body->SetKinematic(true);
    }
    // Follows child links from the root, so the wheels must already be back under their parents or
    // a detached one would be missed.
    StripBelow(root, &SilenceCarObject);
  });
}

}  // namespace game
