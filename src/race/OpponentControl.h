#pragma once
// The computer driver of a race car. Every frame after the countdown: a fan of nine rays
// brakes for what is straight ahead and steers round what is beside the car, a stuck car
// is put back on the route, a rubber band keeps the field near the player, and the car
// steers at its racer's look-ahead target with a slow sideways weave. It only writes the
// vehicle controller's inputs.
//
// The race controller adds one to every opponent; Statistics::AIMode() adds or enables it
// on any car (a finished or knocked-out player, the autopilot).
#include "core/Math.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "vehicle/SensorFan.h"

namespace game {

class Mox_CarControllerV3;
class Statistics;
class ProgressTracker;
class RaceManager;

class OpponentControl : public engine::Component {
 public:
  // ---- settings (every opponent gets these defaults) ----
  float accelerationSensitivity = 0.9f;  // throttle per km/h below the wanted speed, typical 0.9
  float brakeSensitivity = 0.65f;        // brake per km/h above the wanted speed, typical 0.65
  float steerSensitivity = 0.02f;        // steering input per degree of bearing to the aim point, typical 0.02
  float avoidanceSensitivity = 0.1f;     // largest steering correction from the side rays (input), typical 0.1
  float maxWanderDistance = 3.0f;        // amplitude of the sideways weave (m), typical 3
  float wanderRate = 0.2f;               // speed of the weave (noise units per s), typical 0.2
  bool randomMaxWanderDistance = false;  // draw the weave amplitude in [0, maxWanderDistance] at start
  bool randomWanderRate = false;         // draw the weave speed in [0.01, 0.2] at start
  float cautionSpeed = 0.45f;            // fraction of top speed wanted at full caution, typical 0.45
  float cautionAngle = 35.0f;            // angle where caution is full (deg), typical 35
  float cautionAmount = 60.0f;           // degrees of caution per rad/s of spin, typical 60
  float forward_rayDistance = 8.0f;      // forward ray length (m), typical 8
  float wideAngle_rayDistance = 8.0f;    // 30-degree rays' length (m), typical 8
  float shortAngle_rayDistance = 10.0f;  // 15- and 7-degree rays' length (m), typical 10
  float sideways_rayDistance = 4.0f;     // 90-degree rays' length (m), typical 4
  float rayHeight = 0.5f;                // ray origin above the car's position (m), typical 0.5
  float speedFactor = 1.0f;              // scales the wanted speed (ratio), the opponent's racingMaxSpeed
  float nitroProbability = 0.5f;         // chance of using nitro (0..1); not read by the driving

  // ---- working state ----
  engine::Ref<Mox_CarControllerV3> car_controller;
  engine::Ref<Statistics> stats;
  engine::Ref<ProgressTracker> pT;
  int layers = 0;            // what the rays see: the game settings' avoidance layers (bit mask)
  float randomValue = 0.0f;  // [0, 100): second noise coordinate, so each car weaves its own way
  int ignoreCollisionLayer = -1;
  engine::Ref<engine::Entity> target;  // the point being driven to
  bool shouldBrake = false;
  float avoidanceSteer = 0.0f;
  float newSteer = 0.0f;
  float stuckTimer = 0.0f;       // seconds spent below 5 mph in a started race
  float noProgressTimer = 0.0f;  // seconds since the car last reached a new route node
  int lastNodeSeen = -1;         // the route node it was driving to then
  float requiredSpeed = 0.0f;    // km/h
  float aproachingAngle = 0.0f;  // degrees between the target's heading and the car's
  float spinningAngle = 0.0f;    // yaw-rate caution (deg)
  float cautionRequired = 0.0f;  // 0..1
  float throttleSensitvity = 0.0f;
  float throttle = 0.0f;
  float targetAngle = 0.0f;  // bearing of the aim point (deg), positive to the right
  core::Vec3 offsetTargetPos{0.0f};
  core::Vec3 steerVector{0.0f};
  float rbF = 1.0f;  // rubber-band speed factor
  float d = 0.5f;    // rubber-band input: 0.5 level with the player, above ahead
  engine::RaycastHit hit;
  core::Vec3 rayStart{0.0f};

  template <class V>
  void Visit(V& v) {
    v("accelerationSensitivity", accelerationSensitivity);
    v("brakeSensitivity", brakeSensitivity);
    v("steerSensitivity", steerSensitivity);
    v("avoidanceSensitivity", avoidanceSensitivity);
    v("maxWanderDistance", maxWanderDistance);
    v("wanderRate", wanderRate);
    v("randomMaxWanderDistance", randomMaxWanderDistance);
    v("randomWanderRate", randomWanderRate);
    v("cautionSpeed", cautionSpeed);
    v("cautionAngle", cautionAngle);
    v("cautionAmount", cautionAmount);
    v("forward_rayDistance", forward_rayDistance);
    v("wideAngle_rayDistance", wideAngle_rayDistance);
    v("shortAngle_rayDistance", shortAngle_rayDistance);
    v("sideways_rayDistance", sideways_rayDistance);
    v("rayHeight", rayHeight);
    v("speedFactor", speedFactor);
    v("nitroProbability", nitroProbability);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;

  void Sensors();
  void CheckIfStuck();
  // Puts the car back when it reached no new route node for a long while; true when it did.
  bool CheckProgress(RaceManager& race);
  void Rb();
  void NavigateCar();
  void FeedInput(float motor, float brake, float steer);
  void SetMaxSpeedFactor(float f) { speedFactor = f; }
  // Nitro for `time` seconds of scaled time; nothing starts it yet.
  engine::Routine UseNitro(float time);

 private:
  SensorFanReading sensors_;  // the last frame's rays
};

}  // namespace game
