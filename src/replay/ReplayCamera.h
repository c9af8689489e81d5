#pragma once
// The camera of a replay: it takes over the player's camera rig, hangs to one side of the
// watched car at a fixed world offset, slides back and forth along the world's forward
// axis, and turns smoothly to keep the car in view.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class ReplayCamera : public engine::Component {
 public:
  engine::Ref<engine::Entity> target;    // the car watched; unset: the object tagged "Player"
  core::Vec3 offset{10.0f, 5.0f, 0.0f};  // from the target in world axes (m); z is replaced by `distance`
  float distance = 10.0f;                // current slide along world z (m); recomputed every frame
  float maxDistance = 20.0f;             // the slide runs between -maxDistance and +maxDistance (m); typical 20
  float speed = 2.5f;                    // slide speed (m/s of game time); typical 2.5
  float rotationSpeed = 5.0f;            // how fast the view turns to the target (1/s); typical 5

  template <class V>
  void Visit(V& v) {
    v("target", target);
    v("offset", offset);
    v("maxDistance", maxDistance);
    v("speed", speed);
    v("rotationSpeed", rotationSpeed);
  }

  void OnBegin() override { TakeOver(); }
  void OnFrame() override;
  void OnAfterFrame() override;

  // The chase camera on this rig stops driving it; its engine camera and the rig's
  // listener stay on. Also after every restart of the replay, which switches the chase
  // camera back on.
  void TakeOver();
};

}  // namespace game
