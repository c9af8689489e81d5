/*
 * Plays a crate-opening reveal: a ring of cloned crates turns at a speed set by a curve, then the
 * crate nearest a marker bursts open on a randomly picked car while the others drop. OnBegin
 * builds the ring, InitUnlock starts the countdown, and OnFrame drives the rotator until time runs
 * out and then calls Open. UICarUnlock starts it all through the shared CarUnlock instance.
 */
#include "garage/CarUnlock.h"

#include <cmath>
#include <limits>

#include "camera/RotateAround.h"
#include "camera/SmoothFollow.h"
#include "core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(game::UnlockContainer);
VAROKETT_COMPONENT(game::CarUnlock);
VAROKETT_COMPONENT(game::UICarUnlock);

namespace game {

namespace {
constexpr float kRingStepDegrees = 30.0f;
constexpr float kMaxDropSpeed = 5.0f;  // the other crates fall at up to this (m/s)
constexpr float kBurstForce = 1000.0f;
constexpr float kBurstHeight = 2.0f;  // the burst comes from this far above the crate (m)
constexpr float kBurstRadius = 30.0f;
constexpr float kBurstUpwards = 1.0f;
constexpr float kWallLifetime = 2.0f;  // seconds a burst wall stays
}  // namespace

void CarUnlock::OnCreate() { SetInstance(this); }

void CarUnlock::OnBegin() {
  const core::Vec3 centre = transform().position();
  const engine::EntityTemplate* t = crate.get();
  for (int i = 0; t != nullptr && i < numObjects; ++i) {
    const float angle = glm::radians(kRingStepDegrees * static_cast<float>(i));
    // Crate 0 stands on the +z side and crate 3, at 90°, on +x. Twelve close the circle, and a
    // thirteenth would land on the first.
    const core::Vec3 at{centre.x + std::sin(angle) * radius, centre.y, centre.z + std::cos(angle) * radius};
    engine::Entity* c = engine::Clone(*t, at, core::IdentityQuat(), &transform());
    if (c == nullptr) continue;
    c->transform().LookAt(centre);
    containers.emplace_back(c);
  }
  rotator = GetComponent<RotateAround>();
  if (RotateAround* r = rotator.get()) r->rotationSpeed = 0.0f;
  timer = 0.0f;
}

// Calling this again during a run restarts the countdown from its full length.
void CarUnlock::InitUnlock() {
  inProgress = true;
  timer = timeUntilUnlock;
}

void CarUnlock::OnFrame() {
  if (!inProgress) return;
  if (timer <= 0.0f) {
    Open();
    return;
  }
  // Runs from 0 to 1: with 4 seconds in total and 1 left it is 0.75. The test avoids dividing by a
  // zero duration.
  const float progress = timeUntilUnlock > 0.0f ? (timeUntilUnlock - timer) / timeUntilUnlock : 1.0f;
  if (RotateAround* r = rotator.get()) r->rotationSpeed = rotationSpeedCurve.Evaluate(progress) * maxRotationSpeed;
  timer -= clock().deltaTime;
}

void CarUnlock::Open() {
  if (RotateAround* r = rotator.get()) r->rotationSpeed = 0.0f;
  // Cleared before the early return below, so Open runs once per InitUnlock even when no crate is
  // left.
  inProgress = false;
  const core::Vec3 marker = unlockClosest ? unlockClosest->transform().position() : transform().position();
  // The size stands for "none found", as no index can equal it.
  size_t chosen = containers.size();
  float nearest = std::numeric_limits<float>::max();
  for (size_t i = 0; i < containers.size(); ++i) {
    const engine::Entity* c = containers[i].get();
    if (c == nullptr) continue;
    const float d = glm::distance(c->transform().position(), marker);
    if (d < nearest) {  // on equal distances the earlier crate wins
      nearest = d;
      chosen = i;
    }
  }
  if (chosen == containers.size()) return;
  engine::Entity& box = *containers[chosen].get();
  opened = &box;
  // the garage camera turns to the crate that opens
  if (auto* camera = scene().FindFirstOfType<SmoothFollow>(true)) camera->target = &box;
  // Taken out before the loop so the opening crate gets no falling body. A later run then chooses
  // among the crates that remain.
  containers.erase(containers.begin() + static_cast<std::ptrdiff_t>(chosen));
  for (const auto& ref : containers) {
    engine::Entity* other = ref.get();
    if (other == nullptr) continue;
    auto* body = other->GetComponent<engine::Rigidbody>();
    if (body == nullptr) body = &other->AddComponent<engine::Rigidbody>();
    body->SetVelocity({0.0f, -core::Random::Range(0.0f, kMaxDropSpeed), 0.0f});
  }
  const core::Vec3 burst = box.transform().position() + core::Vec3(0.0f, kBurstHeight, 0.0f);
  // The car is placed by this component's offsets, so a crate without one shows neither a burst
  // nor a car.
  if (auto* container = box.GetComponent<UnlockContainer>()) {
    for (const auto& w : container->walls) {
      engine::Entity* wall = w.get();
      if (wall == nullptr) continue;
      auto* body = wall->GetComponent<engine::Rigidbody>();
      if (body == nullptr) body = &wall->AddComponent<engine::Rigidbody>();
      body->AddExplosionForce(kBurstForce, burst, kBurstRadius, kBurstUpwards);
      scene().Destroy(*wall, kWallLifetime);
    }
    if (!cars.empty()) {
      const int pick = core::Random::Range(0, static_cast<int>(cars.size()));
      if (const engine::EntityTemplate* car = cars[static_cast<size_t>(pick)].get()) {
        engine::Entity* shown = engine::Clone(*car, &box.transform());
        if (shown != nullptr) {
          // The clone is a child of the crate, so offset and rotation are relative to the crate
          // and turn with it.
          shown->transform().SetLocalPosition(container->carOffset);
          shown->transform().SetLocalRotation(core::Euler(container->carRotation));
          shown->SetActive(true);
          revealed = shown;
        }
      }
    }
  }
}

void UICarUnlock::Unlock() {
  // Hidden first, so a second press cannot restart the countdown.
  if (engine::Entity* b = btnUnlock.get()) b->SetActive(false);
  if (CarUnlock* reveal = CarUnlock::I()) reveal->InitUnlock();
}

}  // namespace game
