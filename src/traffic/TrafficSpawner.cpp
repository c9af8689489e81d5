/*
 * Clones randomly picked vehicle templates when the component begins, puts each on a random node
 * through its PathWalker and reports how many were made. Start positions are compared only with
 * vehicles from the same Spawn() call.
 */
#include "traffic/TrafficSpawner.h"

#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "core/RunReport.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Transform.h"
#include "traffic/Node.h"
#include "traffic/PathWalker.h"

namespace game {

VAROKETT_COMPONENT(TrafficSpawner);

void TrafficSpawner::OnBegin() { core::Report("traffic", {{"spawned", Spawn()}}); }

namespace {

// A vehicle set up inside another would stay there: neither one's ray, starting inside the
// other, sees it. A start this close to one already made is drawn again.
constexpr float kStartClearance = 6.0f;  // m between vehicle positions
constexpr int kStartTries = 8;

bool Clear(const std::vector<engine::Entity*>& made, const engine::Entity& car) {
  const core::Vec3 p = car.transform().position();
  for (const engine::Entity* other : made) {
    if (glm::length(other->transform().position() - p) < kStartClearance) return false;
  }
  return true;
}

}  // namespace

int TrafficSpawner::Spawn() {
  const std::vector<Node*> nodes = entity().GetComponentsInChildren<Node>(true);
  std::vector<const engine::EntityTemplate*> usable;
  // Empty references are dropped first, so the random pick below only has real templates to choose
  // from.
  for (const auto& v : vehicles) {
    if (v) usable.push_back(v.get());
  }
  if (usable.empty() || nodes.empty()) {
    if (amount > 0) core::Log::Warning(entity().name() + " has no vehicles or no nodes; no traffic is made");
    return 0;
  }
  std::vector<engine::Entity*> made;
  made.reserve(static_cast<size_t>(std::max(0, amount)));
  for (int i = 0; i < amount; ++i) {
    const engine::EntityTemplate& tmpl =
        *usable[static_cast<size_t>(core::Random::Range(0, static_cast<int>(usable.size())))];
    engine::Entity* car = engine::Clone(tmpl, core::Vec3(0.0f), core::IdentityQuat());
    if (car == nullptr) continue;
    car->SetName("TrafficVehicle" + std::to_string(i));
    PathWalker* walker = car->GetComponent<PathWalker>();
    // The car joins made only after this loop, so Clear() does not measure it against itself. If
    // all eight tries land within 6 m of another vehicle, the last node drawn is kept, so crowding
    // does not lower the count. A car without a walker stays where it was cloned and still counts.
    for (int attempt = 0; walker != nullptr && attempt < kStartTries; ++attempt) {
      walker->Setup(*nodes[static_cast<size_t>(core::Random::Range(0, static_cast<int>(nodes.size())))]);
      if (Clear(made, *car)) break;
    }
    made.push_back(car);
  }
  return static_cast<int>(made.size());
}

}  // namespace game
