/*
 * Flattens an object's whole subtree into a list of transforms, kept in hierarchy order for
 * waypoints and reshuffled on each call for spawn points.
 */
#include "race/Spawnpoints.h"

#include <utility>

#include "core/Random.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(Spawnpoints);
VAROKETT_COMPONENT(SpawnpointContainer);
VAROKETT_COMPONENT(WaypointGroup);

namespace {
void Collect(const engine::Transform& t, std::vector<engine::Transform*>& out) {
  for (engine::Transform* child : t.children()) {
    // Adding the child before recursing keeps parents first: A(B, C), D gives A, B, C, D.
    out.push_back(child);
    Collect(*child, out);
  }
}
}  // namespace

std::vector<engine::Transform*> DescendantsInOrder(const engine::Transform& root) {
  std::vector<engine::Transform*> out;
  Collect(root, out);
  return out;
}

std::vector<engine::Transform*> Spawnpoints::GetSpawnpoints() const {
  std::vector<engine::Transform*> points = DescendantsInOrder(transform());
  const int count = static_cast<int>(points.size());
  for (int i = 0; i < count; ++i) {
    // Drawing from i upward leaves the slots before i settled; j equal to i keeps that point in
    // place.
    const int j = core::Random::Range(i, count);
    std::swap(points[static_cast<size_t>(i)], points[static_cast<size_t>(j)]);
  }
  return points;
}

std::vector<engine::Transform*> WaypointGroup::GetWaypoints() const { return DescendantsInOrder(transform()); }

}  // namespace game
