#pragma once
// A camera fixed to an anchor point on the player's car (the driver's eye, beside a
// wheel). The rig hangs on the anchor; a hit nudges and tilts it briefly.
#include "camera/PlayerCameraFollow.h"

namespace game {

class CarCameraAnchors;

class PlayerCameraOnCar : public PlayerCameraFollow {
 public:
  // Switches on, then hangs the rig on the car's anchor.
  void Enable() override;
  void OnAfterFrame() override;

 protected:
  // The car's anchor this camera hangs on, or null when the car has none.
  virtual engine::Entity* Anchor(const CarCameraAnchors& car) const = 0;
  float JoltScale() const override { return 0.5f; }
};

}  // namespace game
