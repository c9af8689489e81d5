/*
 * Drives a traffic car towards a target node by writing gas, brake and steering to its vehicle
 * controller; only a rescue moves the car directly. Setup gives the first target, and without one
 * a frame does nothing. A frame first moves the target on, then reads the ray fan, rescues a stuck
 * car, works out throttle and steering, and feeds the controller. These steps pass their results
 * through member fields, so their order matters: the last one combines what the sensors and the
 * navigation left there.
 */
#include "traffic/PathWalkerCarDynamic.h"

#include <cmath>
#include <string>

#include "core/Noise.h"
#include "core/Random.h"
#include "data/Cars.h"
#include "engine/data/Reflection.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

VAROKETT_COMPONENT(PathWalkerCarDynamic);

using core::Vec3;

namespace {

constexpr float kMphPerMetrePerSecond = 2.237f;
constexpr float kStuckSpeedMph = 5.0f;      // at or below this it counts as stuck
constexpr float kStuckSeconds = 10.0f;      // stuck this long, it is put back on the path
constexpr float kStuckLift = 1.0f;          // put back this far above its target node (m)
constexpr float kResetDirectionAt = 0.01f;  // faces the path's way this far into the next connection
constexpr float kDirectionSample = 0.5f;    // the path's way on is read halfway along connection 0

}  // namespace

void PathWalkerCarDynamic::OnCreate() {
  if (!car_controller) car_controller = engine::Ref<Mox_CarControllerV3>(GetComponent<Mox_CarControllerV3>());
  if (car_controller) car_controller->canControl = true;
  randomValue = core::Random::Value() * 100.0f;
  layers = avoidanceLayers;
}

void PathWalkerCarDynamic::OnBegin() {
  if (randomMaxWanderDistance) maxWanderDistance = core::Random::Range(0.0f, maxWanderDistance);
  if (randomWanderRate) wanderRate = core::Random::Range(0.01f, 0.2f);
  ignoreCollisionLayer = scene().layers().NameToLayer("IgnoreCollision");
  // Its own look: an opponent's colours, wheels and number from the catalogue.
  Cars* cars = Cars::I();
  CarInfo* info = GetComponent<CarInfo>();
  if (cars != nullptr && info != nullptr && !cars->aiRacers.empty()) {
    // The look only: the car keeps the name it was given, so a report naming it never
    // mistakes it for the racer whose colours it wears.
    const std::string name = entity().name();
    info->SetupAI(cars->aiRacers[static_cast<size_t>(core::Random::Range(0, static_cast<int>(cars->aiRacers.size())))]);
    entity().SetName(name);
  }
}

// The node it is placed on is also its first target, so PassNode normally draws a way on in the
// first frame.
void PathWalkerCarDynamic::Setup(Node& node) {
  targetNode = engine::Ref<Node>(&node);
  target = engine::Ref<engine::Entity>(&node.entity());
  transform().SetPosition(node.position());
}

void PathWalkerCarDynamic::OnFrame() {
  if (!targetNode) return;
  PassNode();
  Sensors();
  CheckIfStuck();
  Navigate();
  FeedInput();
}

void PathWalkerCarDynamic::PassNode() {
  if (glm::length(transform().position() - targetNode->position()) > nodepassDistance) return;
  if (targetNode->next.empty()) return;
  nextNodeIndex = core::Random::Range(0, static_cast<int>(targetNode->next.size()));
  Node* next = targetNode->next[static_cast<size_t>(nextNodeIndex)].node.get();
  // A connection without a node keeps the old target, and the draw is repeated next frame while
  // the car is still in range.
  if (next == nullptr) return;
  targetNode = engine::Ref<Node>(next);
  target = engine::Ref<engine::Entity>(&next->entity());
}

void PathWalkerCarDynamic::Sensors() {
  // Cleared first, so a scene without physics keeps no braking or correction from an earlier
  // frame.
  avoidanceSteer = 0.0f;
  shouldBrake = false;
  const engine::Transform& car = transform();
  rayStart = car.position() + core::kVecUp * rayHeight;
  engine::PhysicsWorld* physics = scene().GetSystem<engine::PhysicsWorld>();
  if (physics == nullptr) return;
  const SensorFanRange range{forward_rayDistance, wideAngle_rayDistance, shortAngle_rayDistance, sideways_rayDistance};
  CastSensorFan(*physics, entity(), rayStart, car.up(), car.forward(), range, avoidanceSensitivity, layers, sensors_);
  shouldBrake = sensors_.shouldBrake;
  avoidanceSteer = sensors_.avoidanceSteer;
  if (sensors_.anyHit) hit = sensors_.hit;
}

void PathWalkerCarDynamic::CheckIfStuck() {
  const engine::Rigidbody* body =
      car_controller && car_controller->rigid != nullptr ? car_controller->rigid : GetComponent<engine::Rigidbody>();
  const float mph = body != nullptr ? glm::length(body->velocity()) * kMphPerMetrePerSecond : 0.0f;
  if (mph > kStuckSpeedMph) {
    stuckTimer = 0.0f;
    return;
  }
  stuckTimer += clock().deltaTime;
  if (stuckTimer < kStuckSeconds) return;
  stuckTimer = 0.0f;
  // Back above the node it was driving to, facing the way the path leaves the node after it.
  engine::Transform& tr = transform();
  tr.SetPosition(targetNode->position() + core::kVecUp * kStuckLift);
  Vec3 way = tr.forward();
  const std::vector<NodeConnection>& next = targetNode->next;
  if (!next.empty()) {
    // The index may have been drawn from the previous node's longer list, so the remainder keeps
    // it in range: 2 with two connections gives 0.
    if (const Node* on = next[static_cast<size_t>(nextNodeIndex) % next.size()].node.get()) {
      way = on->GetDirection(0, kResetDirectionAt);
    }
  }
  // Height is dropped to set the car down level. A purely vertical way leaves nothing to face, so
  // the rotation is then kept.
  const Vec3 flat(way.x, 0.0f, way.z);
  if (glm::length(flat) > 1e-6f) tr.SetRotation(core::Facing(flat, core::kVecUp));
  if (engine::Rigidbody* rb = GetComponent<engine::Rigidbody>()) {
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
  }
}

void PathWalkerCarDynamic::Navigate() {
  if (!car_controller) return;
  const Mox_CarControllerV3& cc = *car_controller;
  const engine::Transform& car = transform();
  target = engine::Ref<engine::Entity>(&targetNode->entity());
  const Vec3 dir = targetNode->GetDirection(0, kDirectionSample);
  aproachingAngle = core::Angle(dir, car.forward());
  // With the default fields, 22.5 degrees off gives caution 0.5, and the wanted speed falls from
  // 50 to 47.5 km/h.
  cautionRequired = core::InverseLerp(0.0f, cautionAngle, aproachingAngle);
  requiredSpeed = core::Lerp(maxSpeed, maxSpeed * cautionSpeed, cautionRequired);

  const float time = static_cast<float>(clock().time);
  // Noise of about 0..1 is stretched to -1..1 across the path: 0.75 gives 0.5, half of
  // maxWanderDistance to one side.
  offsetTargetPos = targetNode->position() + glm::cross(dir, core::kVecUp) *
                                                 (2.0f * core::PerlinNoise(time * wanderRate, randomValue) - 1.0f) *
                                                 maxWanderDistance;
  throttleSensitvity = requiredSpeed >= cc.speed ? accelerationSensitivity : brakeSensitivity;
  // The noise factor runs from about 1 to 2, so the result can exceed 1 in size and FeedInput
  // clamps it again. At 1 km/h too fast with the default brakeSensitivity, -0.5 times 1.5 gives
  // -0.75, which becomes 0.75 brake.
  throttle = core::Clamp((requiredSpeed - cc.speed) * throttleSensitvity, -1.0f, 1.0f) *
             (core::PerlinNoise(time, randomValue) + 1.0f);
  steerVector = car.InverseTransformPoint(offsetTargetPos);
  // An aim point 3 m to the right and 3 m ahead lies at 45 degrees, which the default
  // steerSensitivity turns into 0.45.
  targetAngle = glm::degrees(std::atan2(steerVector.x, steerVector.z));
  newSteer = core::Clamp(targetAngle * steerSensitivity, -1.0f, 1.0f) * core::Sign(cc.speed);
}

void PathWalkerCarDynamic::FeedInput() {
  if (!car_controller) return;
  Mox_CarControllerV3& cc = *car_controller;
  // Braking for an obstacle overrides the throttle, but the steering below still applies.
  if (shouldBrake) {
    cc.gasInput = 0.0f;
    cc.brakeInput = 1.0f;
  } else {
    cc.gasInput = core::Clamp(throttle, 0.0f, 1.0f);
    cc.brakeInput = -core::Clamp(throttle, -1.0f, 0.0f);
  }
  float steer = core::Clamp(avoidanceSteer + newSteer, -1.0f, 1.0f);
  if (cc.direction == -1) steer = -steer;
  cc.steerInput = steer;
  cc.handbrakeInput = 0.0f;
}

}  // namespace game
