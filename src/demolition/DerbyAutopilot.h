#pragma once
// Lets the derby driver drive the player's car (the program's --autopilot option in the
// demolition scene). The watcher survives scene loads; once a derby has spawned the car
// tagged "Player", it switches the player's controls off and gives the car a CarAI. The
// controls stay on the car, switched off, so the car is still the player's when it is
// wrecked.
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {

class DerbyAutopilot : public engine::Component {
 public:
  engine::Ref<engine::Entity> car;  // the player's car once it has been taken over

  template <class V>
  void Visit(V&) {}

  void OnFrame() override;
  static void TakeOver(engine::Entity& player);
};

// Adds the watcher (once; a second call returns the same one).
DerbyAutopilot& EnableDerbyAutopilot(engine::Scene& scene);

}  // namespace game
