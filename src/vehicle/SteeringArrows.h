#pragma once
// An older steering control from two TouchButtons: holding one eases the value towards
// half lock that way, and the value goes to the car tagged "Car" as the message
// "SetSteeringInput". Kept for development scenes.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace game {

class TouchButton;

class SteeringArrows : public engine::Component {
 public:
  static constexpr float kHalfLock = 0.5f;  // the value a held arrow reaches
  static constexpr float kRate = 2.0f;      // how fast it gets there (1/s)

  engine::Ref<TouchButton> left, right;
  engine::Ref<engine::Entity> car;  // found by the "Car" tag when empty
  float value = 0.0f;               // -0.5 .. 0.5

  template <class V>
  void Visit(V& v) {
    v("left", left);
    v("right", right);
    v("car", car);
  }

  void OnFrame() override;
};

}  // namespace game
