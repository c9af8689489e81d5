#pragma once
// The wheel camera beside the car's left front wheel.
#include "camera/PlayerCameraOnCar.h"

namespace game {

class PlayerCameraWheel : public PlayerCameraOnCar {
 public:
  template <class V>
  void Visit(V& v) {
    VisitBase(v);
  }

  void Disable() override;

 protected:
  engine::Entity* Anchor(const CarCameraAnchors& car) const override;
};

}  // namespace game
