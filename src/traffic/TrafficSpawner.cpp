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

void TrafficSpawner::OnBegin() {
  const std::vector<Node*> nodes = entity().GetComponentsInChildren<Node>(true);
  int spawned = 0;
  std::vector<const engine::EntityTemplate*> usable;
  for (const auto& v : vehicles) {
    if (v) usable.push_back(v.get());
  }
  if (usable.empty() || nodes.empty()) {
    if (amount > 0) core::Log::Warning(entity().name() + " has no vehicles or no nodes; no traffic is made");
  } else {
    for (int i = 0; i < amount; ++i) {
      const engine::EntityTemplate& tmpl =
          *usable[static_cast<size_t>(core::Random::Range(0, static_cast<int>(usable.size())))];
      engine::Entity* car = engine::Clone(tmpl, core::Vec3(0.0f), core::IdentityQuat());
      if (car == nullptr) continue;
      car->SetName("TrafficVehicle" + std::to_string(i));
      Node& start = *nodes[static_cast<size_t>(core::Random::Range(0, static_cast<int>(nodes.size())))];
      if (PathWalker* walker = car->GetComponent<PathWalker>()) walker->Setup(start);
      ++spawned;
    }
  }
  core::Report("traffic", {{"spawned", spawned}});
}

}  // namespace game
