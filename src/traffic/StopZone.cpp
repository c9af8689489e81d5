#include "traffic/StopZone.h"

#include <algorithm>

#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Transform.h"
#include "traffic/PathWalker.h"

namespace game {

VAROKETT_COMPONENT(StopZone);

namespace {

PathWalker* WalkerOf(engine::Collider& collider) {
  return collider.transform().root().entity().GetComponent<PathWalker>();
}

}  // namespace

void StopZone::OnCreate() {
  c = engine::Ref<engine::Collider>(GetComponent<engine::Collider>());
  // Room for a queue's head from each lane it covers, so holding a car never allocates.
  inside.reserve(8);
}

void StopZone::OnDisable() { ReleaseAll(); }

void StopZone::OnTriggerEntered(engine::Collider& other) {
  PathWalker* walker = WalkerOf(other);
  if (walker == nullptr) return;
  const bool held = std::any_of(inside.begin(), inside.end(), [&](const auto& w) { return w.get() == walker; });
  if (held) return;
  inside.emplace_back(walker);
  walker->ToggleStop(true);
}

void StopZone::OnTriggerLeft(engine::Collider& other) {
  PathWalker* walker = WalkerOf(other);
  if (walker == nullptr) return;
  auto it = std::find_if(inside.begin(), inside.end(), [&](const auto& w) { return w.get() == walker; });
  if (it == inside.end()) return;
  inside.erase(it);
  walker->ToggleStop(false);
}

void StopZone::ReleaseAll() {
  for (auto& walker : inside) {
    if (walker) walker->ToggleStop(false);
  }
  inside.clear();
}

void StopZone::Green() {
  red_ = false;
  ReleaseAll();
  if (c) c->SetEnabled(false);
  Show(green);
}

void StopZone::Red() {
  // Already red, it goes on holding whom it holds: forgetting them would leave them stopped
  // for good, as the next green releases only the cars it knows.
  if (red_) return;
  red_ = true;
  inside.clear();
  if (c) c->SetEnabled(true);
  Show(red);
}

void StopZone::Show(const engine::AssetRef<engine::Material>& material) {
  if (mesh && material) mesh->SetMaterial(material.shared());
}

}  // namespace game
