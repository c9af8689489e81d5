#pragma once
// Lets the computer drive the player's car (the program's --autopilot option), in races and
// derbies alike. The player's car only appears once the event's controller first runs, so
// this watches for the car tagged "Player" and hands it to the controller's own computer
// driver when it exists; the car keeps its tag, so the event still treats it as the
// player's. The watcher survives scene loads and takes over the player's car of every event
// that follows.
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
};

// Call once, any time before the event starts (after the first scene is loaded is
// simplest): adds the watcher that takes over the player's car as soon as it is spawned.
// Returns it; a second call returns the same one.
Autopilot& EnableAutopilot(engine::Scene& scene);

}  // namespace game
