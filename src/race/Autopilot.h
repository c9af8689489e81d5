#pragma once
// Lets the computer driver drive the player's car in races (the program's --autopilot
// option). The player's car only appears once the race controller first runs, so this
// watches for the car tagged "Player" and hands it to the computer driver when it exists;
// the car keeps its tag, so the race still treats it as the player's. The watcher
// survives scene loads and takes over the player's car of every race that follows.
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {

class Autopilot : public engine::Component {
 public:
  engine::Ref<engine::Entity> car;  // the player's car once it has been taken over

  template <class V>
  void Visit(V&) {}

  void OnFrame() override;
  // Gives `player` to the computer driver: its controls off, an enabled OpponentControl.
  static void TakeOver(engine::Entity& player);
};

// Call once, any time before the race starts (after the first scene is loaded is
// simplest): adds the watcher that takes over the player's car as soon as it is spawned.
// Returns it; a second call returns the same one.
Autopilot& EnableAutopilot(engine::Scene& scene);

}  // namespace game
