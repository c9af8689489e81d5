#include "traffic/CrossingGuard.h"

#include <algorithm>

#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "traffic/PathWalker.h"
#include "traffic/TrafficLightGroup.h"

namespace game {

VAROKETT_COMPONENT(CrossingGuard);

void CrossingGuard::OnCreate() {
  // A car's body is several colliders; room for a few cars' worth, so a look never allocates.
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
  if (physics == nullptr || racers == 0) return false;
  for (size_t i = 1; i < approach.size(); ++i) {
    const core::Vec3 a = approach[i - 1], b = approach[i];
    const float length = glm::length(b - a);
    if (length <= 0.0f) continue;
    const core::Vec3 center = 0.5f * (a + b) + core::kVecUp * height;
    const core::Vec3 half(width, height, 0.5f * length);
    physics->OverlapBox(center, half, core::Facing(b - a, core::kVecUp), found_, racers, engine::QueryTriggers::Ignore);
    for (engine::Collider* c : found_) {
      // Traffic cars are not racers, even on a racer's layer.
      if (c->transform().root().entity().GetComponent<PathWalker>() == nullptr) return true;
    }
  }
  return false;
}

}  // namespace game
