#include "race/ProgressTracker.h"

#include <cmath>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "race/RaceManager.h"
#include "race/Statistics.h"

namespace game {

VAROKETT_COMPONENT(ProgressTracker);

WaypointCircuit* ProgressTracker::FindCircuit() const {
  // The loaded track's route first: the racing scene holds every track, one active.
  if (RaceManager* race = RaceManager::I(); race != nullptr && race->pathContainer) {
    if (auto* c = race->pathContainer->GetComponent<WaypointCircuit>()) return c;
  }
  return scene().FindFirstOfType<WaypointCircuit>();
}

void ProgressTracker::OnCreate() {
  engine::Entity& point = scene().CreateEntity("New Progress Tracker");
  target = engine::Ref<engine::Entity>(point);
  circuit = engine::Ref<WaypointCircuit>(FindCircuit());
  myStats = engine::Ref<Statistics>(GetComponent<Statistics>());
  if (myStats) myStats->target = target;
  lastPosition = transform().position();
}

void ProgressTracker::OnBegin() {
  if (target) target->SetName(entity().name() + "_ProgressTracker");
  if (!circuit) circuit = engine::Ref<WaypointCircuit>(FindCircuit());
  lastPosition = transform().position();
}

void ProgressTracker::OnFrame() {
  RaceManager* race = RaceManager::I();
  if (race == nullptr || !circuit || !target) return;
  const float dt = clock().deltaTime;
  const core::Vec3 position = transform().position();
  if (dt > 0.0f) speed = core::Lerp(speed, glm::length(position - lastPosition) / dt, dt);

  target->transform().SetPosition(
      circuit->GetRoutePosition(progressDistance + lookAheadForTargetOffset + lookAheadForTargetFactor * speed));
  const RoutePoint ahead =
      circuit->GetRoutePoint(progressDistance + lookAheadForSpeedOffset + lookAheadForSpeedFactor * speed);
  target->transform().SetRotation(core::Facing(ahead.direction));

  // The progress point chases the car: half the gap forward once the car is ahead of it,
  // half the gap back once the car has fallen more than 5 m behind it.
  progressPoint = circuit->GetRoutePoint(progressDistance);
  const core::Vec3 delta = progressPoint.position - position;
  const float along = glm::dot(delta, progressPoint.direction);
  if (along < 0.0f) {
    progressDistance += glm::length(delta) * 0.5f;
  } else if (along > 5.0f) {
    progressDistance -= glm::length(delta) * 0.5f;
  }
  lastPosition = position;

  if (!myStats) {
    myStats = engine::Ref<Statistics>(GetComponent<Statistics>());
    if (!myStats) return;
  }
  if (myStats->knockedOut) return;  // completion freezes
  if (myStats->finishedRace) {
    raceCompletion = 100.0f;
    return;
  }
  const float whole = circuit->length() * static_cast<float>(race->totalLaps);
  if (whole <= 0.0f) return;
  // Two decimals, halves to even (the default rounding mode).
  raceCompletion = static_cast<float>(std::nearbyint(static_cast<double>(progressDistance) / whole * 10000.0) / 100.0);
}

void ProgressTracker::OnDestroy() {
  if (target) scene().Destroy(*target);
}

}  // namespace game
