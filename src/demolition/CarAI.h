#pragma once
// The computer driver of a derby car: a small timed state machine. For a random while it
// either roams towards a random point of the arena or hunts a random other car, aiming
// where that car will be; stopped against something, it backs off for two to three
// seconds. It writes gas, brake and steering into the car's controller every frame. The
// derby adds one to every computer car (and to the player's car on autopilot), so its
// settings are these defaults, slightly randomised per car when it starts.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace engine {
class Rigidbody;
}

namespace game {

class GameManager;
class Mox_CarControllerV3;

class CarAI : public engine::Component {
 public:
  enum class State { Idle = 0, Chase = 1, Reversing = 2 };

  static constexpr float kStuckSpeed = 1.0f;       // at or below this a car may be stuck (m/s)
  static constexpr float kStuckRayHeight = 0.75f;  // the stuck ray's start above the car, along its up (m)
  static constexpr float kStuckRayLength = 5.0f;   // how far ahead something makes it stuck (m)
  static constexpr float kMaxLeadSeconds = 2.0f;   // the longest lead on a hunted car (s)

  State state = State::Idle;
  float maxSteer = 1.0f;                            // largest steering input it uses (0..1)
  float maxGas = 1.0f;                              // gas while hunting (0..1); roaming uses 70 % of it
  float minDistanceToWP = 5.0f;                     // a roaming car within this of its point has arrived (m)
  core::Vec2 actionTimerMinMax{1.0f, 3.0f};         // range of a hunt's length (s); a roam lasts half a draw
  float gas = 0.0f, brake = 0.0f, newSteer = 0.0f;  // this frame's inputs
  float actionTimer = 0.0f;                         // time in the current action (s)
  float actionTimerNew = 0.0f;                      // the current action's length (s)
  engine::Ref<engine::Entity> wp;                   // the roaming point
  engine::Ref<engine::Entity> target;               // the hunted car
  engine::Ref<engine::Rigidbody> targetRigidbody;
  engine::Ref<Mox_CarControllerV3> car;

  template <class V>
  void Visit(V& v) {
    v("maxSteer", maxSteer);
    v("maxGas", maxGas);
    v("minDistanceToWP", minDistanceToWP);
    v("actionTimerMinMax", actionTimerMinMax);
  }

  void OnBegin() override;
  void OnFrame() override;

  void ChooseNextAction();
  // Steers at a world point: twice maxSteer times the sine of its bearing, mirrored while
  // the car moves backwards.
  void CalcSteering(core::Vec3 point);
  void GetWP();
  void GetTarget();

  // Where to aim at a hunted car: where it will be after a lead of one second per 100 m of
  // distance, two seconds at most.
  static core::Vec3 AimPoint(core::Vec3 from, core::Vec3 targetPosition, core::Vec3 targetVelocity);
  // Whether something that is not this car stands within the stuck ray ahead.
  bool BlockedAhead() const;

 private:
  GameManager* game() const;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::CarAI::State, {game::CarAI::State::Idle, "Idle"}, {game::CarAI::State::Chase, "Chase"},
                    {game::CarAI::State::Reversing, "Reversing"});
