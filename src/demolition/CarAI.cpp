/*
 * Drives a derby car by switching between reversing out of a jam, chasing another car and roaming
 * to waypoints. Each frame after the countdown, OnFrame runs a timer, has ChooseNextAction pick a
 * new state when it expires, then turns the state into gas, brake and steering for the car
 * controller. Chase and Idle both steer through CalcSteering, towards a moving car's predicted
 * position or a waypoint. Targets and waypoints come from the GameManager's lists, and losing one
 * brings the next choice forward.
 */
#include "demolition/CarAI.h"

#include <algorithm>
#include <vector>

#include "core/Random.h"
#include "damage/GameHealth.h"
#include "demolition/GameManager.h"
#include "demolition/UIHealthAI.h"
#include "engine/data/Reflection.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

VAROKETT_COMPONENT(CarAI);

GameManager* CarAI::game() const { return GameManager::I(); }

void CarAI::OnBegin() {
  car = engine::Ref<Mox_CarControllerV3>(GetComponent<Mox_CarControllerV3>());
  // Every car drives a little differently.
  maxGas -= core::Random::Range(0.0f, 0.2f);
  maxSteer -= core::Random::Range(0.0f, 0.1f);
  // The health markers are over the computer cars; the player's car on autopilot has none.
  auto* health = GetComponent<GameHealth>();
  if (UIHealthAI* markers = UIHealthAI::I(); markers != nullptr && health != nullptr && !entity().CompareTag("Player"))
    markers->AddCar(*health, entity());
}

void CarAI::OnFrame() {
  const GameManager* g = game();
  // Leaves before the timer advances and before any input is written to the controller.
  if (g != nullptr && g->countdown) return;
  actionTimer += clock().deltaTime;
  if (actionTimer >= actionTimerNew) ChooseNextAction();
  gas = 0.0f;
  brake = 0.0f;
  switch (state) {
    case State::Reversing:
      // No gas and full brake at a standstill: the controller reverses the car.
      newSteer = 0.0f;
      brake = 1.0f;
      break;
    case State::Chase:
      // With no target, gas stays 0 for this frame and the newly chosen state drives from the next
      // one.
      if (!target) {
        ChooseNextAction();
        break;
      }
      {
        const engine::Rigidbody* body = targetRigidbody.get();
        const core::Vec3 velocity = body != nullptr ? body->velocity() : core::Vec3(0.0f);
        CalcSteering(AimPoint(transform().position(), target->transform().position(), velocity));
      }
      gas = maxGas;
      break;
    case State::Idle:
      if (!wp || glm::distance(transform().position(), wp->transform().position()) < minDistanceToWP) {
        ChooseNextAction();
        break;
      }
      CalcSteering(wp->transform().position());
      gas = maxGas * 0.7f;
      break;
  }
  if (Mox_CarControllerV3* c = car.get()) {
    c->gasInput = gas;
    // CalcSteering can return up to twice maxSteer, so the limit is applied here.
    c->steerInput = std::clamp(newSteer, -maxSteer, maxSteer);
    c->handbrakeInput = 0.0f;
    c->brakeInput = brake;
  }
}

bool CarAI::BlockedAhead() const {
  auto* physics = scene().GetSystem<engine::PhysicsWorld>();
  if (physics == nullptr) return false;
  const engine::Transform& t = transform();
  engine::RaycastHit hit;
  return physics->RaycastIgnoring(entity(), t.position() + t.up() * kStuckRayHeight, t.forward(), hit, kStuckRayLength);
}

void CarAI::ChooseNextAction() {
  actionTimer = 0.0f;
  const auto* body = GetComponent<engine::Rigidbody>();
  const float speed = body != nullptr ? glm::length(body->velocity()) : 0.0f;
  // Standing still is not enough: something must also be in front. Without a rigidbody the speed
  // counts as 0 and the ray alone decides.
  if (speed <= kStuckSpeed && BlockedAhead()) {
    state = State::Reversing;
    actionTimerNew = core::Random::Range(2.0f, 3.0f);
    return;
  }
  if (core::Random::Range(0, 2) == 1) {
    state = State::Chase;
    GetTarget();
    actionTimerNew = core::Random::Range(actionTimerMinMax.x, actionTimerMinMax.y);
  } else {
    state = State::Idle;
    GetWP();
    actionTimerNew = core::Random::Range(actionTimerMinMax.x, actionTimerMinMax.y) * 0.5f;
  }
}

// Steers by the sine of the angle to the point, doubled: 30 degrees off gives 0.5 / 0.5, already
// full maxSteer. A point straight behind gives 0.
void CarAI::CalcSteering(core::Vec3 point) {
  // Flattened to the car's height so that a height difference does not weaken the steering.
  point.y = transform().position().y;
  const core::Vec3 local = transform().InverseTransformPoint(point);
  const float distance = glm::length(local);
  newSteer = distance > 0.0f ? maxSteer * local.x / (distance * 0.5f) : 0.0f;
  // Rolling backwards, the same wheel angle swings the nose the other way.
  if (car && car->direction < 0) newSteer = -newSteer;
}

void CarAI::GetWP() {
  const GameManager* g = game();
  if (g == nullptr || g->waypoints.empty()) {
    wp.reset();
    return;
  }
  wp = g->waypoints[static_cast<size_t>(core::Random::Range(0, static_cast<int>(g->waypoints.size())))];
}

void CarAI::GetTarget() {
  // Cleared first, so that finding no other car leaves no stale target and OnFrame chooses again.
  target.reset();
  targetRigidbody.reset();
  const GameManager* g = game();
  if (g == nullptr) return;
  std::vector<engine::Entity*> candidates;
  for (const auto& c : g->activeCars) {
    if (c && c.get() != &entity()) candidates.push_back(c.get());
  }
  if (candidates.empty()) return;
  engine::Entity* chosen = candidates[static_cast<size_t>(core::Random::Range(0, static_cast<int>(candidates.size())))];
  target = engine::Ref<engine::Entity>(chosen);
  targetRigidbody = engine::Ref<engine::Rigidbody>(chosen->GetComponent<engine::Rigidbody>());
}

core::Vec3 CarAI::AimPoint(core::Vec3 from, core::Vec3 targetPosition, core::Vec3 targetVelocity) {
  // One second of lead per 100 m, up to the cap: at 20 m the lead is 0.2 s, so a target doing 10
  // m/s is aimed at 2 m ahead.
  const float lead = std::min(glm::distance(from, targetPosition) / 100.0f, kMaxLeadSeconds);
  return targetPosition + targetVelocity * lead;
}

}  // namespace game
