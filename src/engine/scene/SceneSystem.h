#pragma once
// A platform server attached to a scene (physics world, renderer, audio, input).
// Components talk to it; the scene calls it at fixed points of the frame.

namespace engine {

class Entity;

class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  // Lower runs first at each point of the frame.
  virtual int order() const { return 0; }
  // Inside each physics step, after every OnPhysicsStep and physics-step routine:
  // advance the simulation by dt and deliver contact and trigger hooks.
  virtual void Simulate(float /*dt*/) {}
  // Once per frame before OnFrame.
  virtual void PollInput() {}
  // Once per frame after OnAfterFrame.
  virtual void Render() {}
  // Told before an entity's components are torn down.
  virtual void OnEntityDestroyed(Entity& /*entity*/) {}
};

}  // namespace engine
