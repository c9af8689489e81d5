#pragma once
// The common base of the two mode controllers (races and derbies): one way to reach the
// scene's controller whatever the mode, the flags both share, and the replay hooks.
#include <array>
#include <span>

#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

class GameManagerBase : public engine::Component, public engine::SceneSingleton<GameManagerBase> {
 public:
  engine::Ref<engine::Entity> playerCarTransform;  // the player's car, set when it spawns
  bool playing = false;                            // the event is running (derbies)
  bool gameOver = false;                           // the race or event has ended
  bool startedReplay = false;                      // replay playback started; never cleared within a scene

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }

  void ReplayCaptureInit();
  void ReplayCaptureStart();
  void ReplayCaptureEnd();
  // Registers a car with its wheels: front left, front right, rear left, rear right.
  void ReplayAddRacer(engine::Entity& car, const std::array<engine::Entity*, 4>& wheels);
  void ReplayPlaybackStart();

  // Leaves the recorded cars as passive models that only the replay moves.
  virtual void ClearRacersForReplay();

  // A car was wrecked (its controller's shutdown tells the mode): a derby ranks it; a race
  // has nothing to do, its cars cannot be wrecked.
  virtual void DestroyedCar(engine::Entity& car, bool isPlayer) {
    (void)car;
    (void)isPlayer;
  }

  // The --autopilot option's way in: the mode's own computer driver takes the player's car.
  // A mode without one leaves the car to the player.
  virtual void HandPlayerToComputer(engine::Entity& player) { (void)player; }

  // The pause menu's way in: a mode that can pause stops its clock and shows the menu.
  virtual void PauseGame(bool pause) { (void)pause; }
  virtual bool Paused() const { return false; }
  // The course the event runs on, as points round it (empty where there is none), for the
  // cameras that show the whole event.
  virtual std::span<const core::Vec3> CoursePoints() const { return {}; }

  // A countdown beep or start sound on the controller's own source at that volume (the
  // countdown, a time checkpoint, a time trial's start).
  void PlayCountdownSound(const engine::AssetRef<engine::AudioClip>& clip, float volume);

 protected:
  // One object of a car becoming a passive model (replays, ghosts): its wheel colliders
  // stop, its sounds go, and an object carrying a particle emitter or a camera is
  // destroyed. True when the object itself is going.
  static bool SilenceCarObject(engine::Entity& e);

 private:
  engine::Ref<engine::AudioSource> countdownAudio_;
};

}  // namespace game
