#pragma once
// The first-person camera at the driver's eye point.
#include "camera/PlayerCameraOnCar.h"

namespace game {

class PlayerCamera1stPerson : public PlayerCameraOnCar {
 public:
  template <class V>
  void Visit(V& v) {
    VisitBase(v);
  }

 protected:
  engine::Entity* Anchor(const CarCameraAnchors& car) const override;
};

}  // namespace game
