#pragma once
// Derby spawn points: the children of this object, handed out in a shuffled order.
#include <vector>

#include "core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace game {

class Spawnpoints : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  // Every child transform in hierarchy order, then shuffled (each exactly once).
  std::vector<engine::Transform*> GetSpawnpoints() const;
};

// Editor aid: the points to mark, and their colour.
class SpawnpointContainer : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Entity>> spawnpoints;  // the marked points
  core::Vec4 spawnpointColor{1.0f, 0.0f, 0.0f, 0.5f};    // marker colour (red, half see-through)

  template <class V>
  void Visit(V& v) {
    v("spawnpoints", spawnpoints);
    v("spawnpointColor", spawnpointColor);
  }
};

// A group of waypoints: its children in hierarchy order.
class WaypointGroup : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  std::vector<engine::Transform*> GetWaypoints() const;
};

// Transforms below `root` (root excluded), depth first, parent before children.
std::vector<engine::Transform*> DescendantsInOrder(const engine::Transform& root);

}  // namespace game
