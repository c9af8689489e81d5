#pragma once
// The points on a car the player cameras hang on. The car's driver component offers them;
// the cameras know the car only through this.
namespace engine {
class Entity;
}

namespace game {

class CarCameraAnchors {
 public:
  virtual engine::Entity* DriverEyeAnchor() const = 0;
  virtual engine::Entity* LeftWheelAnchor() const = 0;

 protected:
  ~CarCameraAnchors() = default;
};

}  // namespace game
