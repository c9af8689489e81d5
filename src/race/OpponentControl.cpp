#include "race/OpponentControl.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Noise.h"
#include "core/Random.h"
#include "data/GameSettings.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "race/ProgressTracker.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/SensorFan.h"

namespace game {

VAROKETT_COMPONENT(OpponentControl);

namespace {

constexpr float kMphPerMetrePerSecond = 2.237f;
constexpr float kStuckSpeedMph = 5.0f;       // at or below this the car counts as stuck
constexpr float kStuckSeconds = 10.0f;       // stuck this long and the car is put back
constexpr float kRespawnPassThrough = 3.0f;  // seconds a respawned car passes through others
// A car that shuffles back and forth (faster than the stuck speed now and then) but reaches
// no new route node this long is stuck as well: thrown over a barrier, wedged in a wall.
constexpr float kNoProgressSeconds = 20.0f;

}  // namespace

// ---- set-up --------------------------------------------------------------------

void OpponentControl::OnCreate() {
  car_controller = engine::Ref<Mox_CarControllerV3>(GetComponent<Mox_CarControllerV3>());
  stats = engine::Ref<Statistics>(GetComponent<Statistics>());
  pT = engine::Ref<ProgressTracker>(GetComponent<ProgressTracker>());
  randomValue = core::Random::Range(0.0f, 100.0f);
  if (randomValue >= 100.0f) randomValue = 0.0f;  // the range includes its end; the lookups want [0, 100)
  if (GameSettings* settings = GameSettings::I()) layers = static_cast<int>(settings->avoidanceLayers);
}

void OpponentControl::OnBegin() {
  if (randomMaxWanderDistance) maxWanderDistance = core::Random::Range(0.0f, maxWanderDistance);
  if (randomWanderRate) wanderRate = core::Random::Range(0.01f, 0.2f);
  ignoreCollisionLayer = scene().layers().NameToLayer("IgnoreCollision");
}

// ---- every frame ---------------------------------------------------------------

void OpponentControl::OnFrame() {
  RaceManager* race = RaceManager::I();
  if (race == nullptr || !stats || race->startCountdown) return;
  Sensors();
  CheckIfStuck();
  Rb();
  NavigateCar();
}

void OpponentControl::Sensors() {
  avoidanceSteer = 0.0f;
  shouldBrake = false;
  const engine::Transform& car = transform();
  rayStart = car.position() + core::kVecUp * rayHeight;
  engine::PhysicsWorld* physics = scene().GetSystem<engine::PhysicsWorld>();
  if (physics == nullptr) return;
  // The rays start inside this car's own body: the nearest other object is what counts, so
  // the car's whole hierarchy is left out. Trigger volumes (finish line, checkpoints) are
  // not obstacles.
  const SensorFanRange range{forward_rayDistance, wideAngle_rayDistance, shortAngle_rayDistance, sideways_rayDistance};
  CastSensorFan(*physics, entity(), rayStart, car.up(), car.forward(), range, avoidanceSensitivity,
                static_cast<engine::LayerMask>(layers), sensors_);
  shouldBrake = sensors_.shouldBrake;
  avoidanceSteer = sensors_.avoidanceSteer;
  if (sensors_.anyHit) hit = sensors_.hit;
}

void OpponentControl::CheckIfStuck() {
  RaceManager* race = RaceManager::I();
  if (race == nullptr || !race->raceStarted) {
    stuckTimer = 0.0f;
    noProgressTimer = 0.0f;
    return;
  }
  if (CheckProgress(*race)) return;
  const engine::Rigidbody* body =
      car_controller && car_controller->rigid != nullptr ? car_controller->rigid : GetComponent<engine::Rigidbody>();
  const float mph = body != nullptr ? glm::length(body->velocity()) * kMphPerMetrePerSecond : 0.0f;
  if (mph > kStuckSpeedMph) {
    stuckTimer = 0.0f;
    return;
  }
  stuckTimer += clock().deltaTime;
  if (stuckTimer >= kStuckSeconds) {
    if (stats && stats->lastPassedNode) race->RespawnRacer(entity(), *stats->lastPassedNode, kRespawnPassThrough);
    stuckTimer = 0.0f;
  }
}

bool OpponentControl::CheckProgress(RaceManager& race) {
  const int node = stats ? stats->currentNodeNumber : -1;
  if (node != lastNodeSeen || !stats || stats->knockedOut) {
    lastNodeSeen = node;
    noProgressTimer = 0.0f;
    return false;
  }
  noProgressTimer += clock().deltaTime;
  if (noProgressTimer < kNoProgressSeconds) return false;
  noProgressTimer = 0.0f;
  stuckTimer = 0.0f;
  if (stats->lastPassedNode) race.RespawnRacer(entity(), *stats->lastPassedNode, kRespawnPassThrough);
  return true;
}

void OpponentControl::Rb() {
  RaceManager* race = RaceManager::I();
  const ProgressTracker* player = race != nullptr ? race->playerPT.get() : nullptr;
  // Alone on the track (or no player yet) counts as level with the player.
  d = player != nullptr && pT ? ((pT->raceCompletion - player->raceCompletion) / 100.0f + 1.0f) * 0.5f : 0.5f;
  const GameSettings* settings = GameSettings::I();
  // A missing curve must not stop the field: no keys means no rubber band.
  rbF = settings != nullptr && !settings->rbCurve.keys().empty() ? settings->rbCurve.Evaluate(d) : 1.0f;
}

void OpponentControl::NavigateCar() {
  target = stats->target;
  if (!target || !car_controller) return;
  const engine::Transform& car = transform();
  const engine::Transform& aim = target->transform();
  const Mox_CarControllerV3& cc = *car_controller;

  aproachingAngle = core::Angle(aim.forward(), car.forward());
  const engine::Rigidbody* body = cc.rigid != nullptr ? cc.rigid : GetComponent<engine::Rigidbody>();
  spinningAngle = body != nullptr ? glm::length(body->angularVelocity()) * cautionAmount : 0.0f;
  cautionRequired = core::InverseLerp(0.0f, cautionAngle, std::max(aproachingAngle, spinningAngle));
  requiredSpeed = core::Lerp(cc.maxspeed, cc.maxspeed * cautionSpeed, cautionRequired) * 0.95f * rbF * speedFactor;

  const float time = static_cast<float>(clock().time);
  offsetTargetPos = aim.position() +
                    aim.right() * (2.0f * core::PerlinNoise(time * wanderRate, randomValue) - 1.0f) * maxWanderDistance;

  throttleSensitvity = requiredSpeed >= cc.speed ? accelerationSensitivity : brakeSensitivity;
  throttle = core::Clamp((requiredSpeed - cc.speed) * throttleSensitvity, -1.0f, 1.0f) *
             (core::PerlinNoise(time, randomValue) + 1.0f);

  steerVector = car.InverseTransformPoint(offsetTargetPos);
  targetAngle = glm::degrees(std::atan2(steerVector.x, steerVector.z));
  newSteer = core::Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f) * core::Sign(cc.speed);

  FeedInput(throttle, throttle, newSteer);
}

void OpponentControl::FeedInput(float motor, float brake, float steer) {
  if (!car_controller) return;
  Mox_CarControllerV3& cc = *car_controller;
  if (shouldBrake) {
    cc.gasInput = 0.0f;
    cc.brakeInput = 1.0f;
  } else {
    cc.gasInput = core::Clamp(motor, 0.0f, 1.0f);
    cc.brakeInput = -core::Clamp(brake, -1.0f, 0.0f);
  }
  float sum = avoidanceSteer + steer;
  if (cc.direction == -1) sum = -sum;
  cc.steerInput = core::Clamp(sum, -1.0f, 1.0f);
  cc.handbrakeInput = 0.0f;
}

engine::Routine OpponentControl::UseNitro(float time) {
  if ((stats && stats->knockedOut) || !car_controller || car_controller->boostInput > 1.0f) co_return;
  car_controller->boostInput = 2.5f;
  co_await engine::Seconds(time);
  if (car_controller) car_controller->boostInput = 1.0f;
}

}  // namespace game
