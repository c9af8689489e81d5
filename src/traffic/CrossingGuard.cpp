#include "traffic/CrossingGuard.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "traffic/PathWalker.h"
#include "traffic/TrafficLightGroup.h"

namespace game {

VAROKETT_COMPONENT(CrossingGuard);

void CrossingGuard::OnCreate() {
  // Room for every car of a full grid and then some, so a look never allocates.
  found_.reserve(64);
}

void CrossingGuard::OnFrame() {
  if (!lights) return;
  racerNear = RacerOnApproach();
  Hold(*lights, street, racerNear, clock().time);
}

void CrossingGuard::Hold(TrafficLightGroup& lights, int street, bool racerNear, double now) {
  if (!racerNear || lights.active < 0 || lights.active >= static_cast<int>(lights.groups.size())) return;
  TrafficLightGroup::Group& group = lights.groups[static_cast<size_t>(lights.active)];
  const double timeUp = now - group.activeFor;
  if (lights.active == street) {
    // Green still running: its time is up now. Already in the all-red: that goes on.
    group.activeSince = std::min(group.activeSince, timeUp);
  } else {
    // The turn never runs out while a racer is near; once none is, the all-red starts.
    group.activeSince = std::max(group.activeSince, timeUp);
  }
}

bool CrossingGuard::RacerOnApproach() {
  engine::PhysicsWorld* physics = scene().GetSystem<engine::PhysicsWorld>();
  if (physics == nullptr || racers == 0 || approach.size() < 2) return false;
  // One walk of the broadphase over the whole strip's bounds, then each body's place
  // against the strip's pieces: the pieces are many, the racers near them few.
  core::Vec3 lo = approach.front(), hi = approach.front();
  for (const core::Vec3& p : approach) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  const core::Vec3 margin(width, 2.0f * height, width);
  physics->BodiesInBounds(lo - margin, hi + margin, found_, racers);
  for (engine::Rigidbody* body : found_) {
    engine::Transform& root = body->transform().root();
    // Traffic cars are not racers, even on a racer's layer.
    if (root.entity().GetComponent<PathWalker>() != nullptr) continue;
    if (OnApproach(body->transform().position())) return true;
  }
  return false;
}

bool CrossingGuard::OnApproach(core::Vec3 p) const {
  for (size_t i = 1; i < approach.size(); ++i) {
    const core::Vec3 a = approach[i - 1], b = approach[i];
    const float length = glm::length(b - a);
    if (length <= 0.0f) continue;
    // The piece's own frame: along it, across it, and up from its centre line. A car's
    // origin may sit a little below the line, so the strip reaches as far down as up.
    const core::Vec3 along = (b - a) / length;
    const core::Vec3 across = glm::normalize(glm::cross(core::kVecUp, along));
    const core::Vec3 up = glm::cross(along, across);
    const core::Vec3 d = p - 0.5f * (a + b);
    if (std::abs(glm::dot(d, along)) <= 0.5f * length && std::abs(glm::dot(d, across)) <= width &&
        std::abs(glm::dot(d, up)) <= height) {
      return true;
    }
  }
  return false;
}

}  // namespace game
