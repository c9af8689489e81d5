/*
 * Keeps the scene's direction arrow turned towards the player's next waypoint. OnCreate looks up
 * the car's Statistics and the arrow once; OnFrame then decides whether to show the arrow and
 * eases it round by a share of the remaining turn. ShouldHide uses both references unchecked, so
 * it must be called after OnFrame's null tests.
 */
#include "race/WaypointArrow.h"

#include "engine/data/Reflection.h"
#include "engine/render/Camera.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "mode/GameManagerBase.h"
#include "race/Statistics.h"

namespace game {

VAROKETT_COMPONENT(WaypointArrow);

void WaypointArrow::OnCreate() {
  _stats = engine::Ref<Statistics>(GetComponent<Statistics>());
  waypointArrow = engine::Ref<engine::Entity>(scene().Find("WaypointArrow"));
}

bool WaypointArrow::ShouldHide() const {
  if (_stats->finishedRace || _stats->knockedOut) return true;
  const engine::Entity& root = waypointArrow->transform().root().entity();
  if (const auto* camera = root.GetComponent<engine::Camera>(); camera != nullptr && !camera->enabled()) return true;
  const GameManagerBase* mode = GameManagerBase::I();
  return mode != nullptr && mode->gameOver;
}

void WaypointArrow::OnFrame() {
  if (!waypointArrow || !_stats || !entity().CompareTag("Player") || _stats->path.empty()) return;
  if (ShouldHide()) {
    waypointArrow->SetActive(false);
    return;
  }
  waypointArrow->SetActive(true);
  // Wraps at the end of the route: node 12 of a 12-point path is point 0 again. The empty path was
  // turned away above, so this does not divide by zero.
  const size_t next = static_cast<size_t>(_stats->currentNodeNumber) % _stats->path.size();
  const engine::Entity* waypoint = _stats->path[next].get();
  if (waypoint == nullptr) return;
  engine::Transform& arrow = waypointArrow->transform();
  core::Vec3 toward = waypoint->transform().position() - arrow.position();
  toward.y = 0.0f;
  // Directly above or below the waypoint there is no level direction to face, so the arrow keeps
  // its heading.
  if (glm::length(toward) < 1e-4f) return;
  // No time passed (a paused race): the arrow holds still. Turning it by nothing would still
  // round its rotation through the camera's and move it by a hair every frame.
  if (clock().deltaTime <= 0.0f) return;
  const core::Quat target = core::Facing(toward);
  arrow.SetRotation(core::Slerp(arrow.rotation(), target, rotateSpeed * clock().deltaTime));
}

}  // namespace game
