#pragma once
// Records a time-trial lap (body pose, chassis angles, four wheel rotations per physics
// step) and plays the best one back on the see-through ghost copy of the car. The ghost is
// playback only: the race controller strips its colliders, so it touches nothing.
#include <vector>

#include "core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

struct VehiclePositions {
  core::Vec3 pos{0.0f};
  core::Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
  core::Vec3 chassisRot{0.0f};  // local Euler angles of the chassis (deg)

  template <class V>
  void Visit(V& v) {
    v("pos", pos);
    v("rot", rot);
    v("chassisRot", chassisRot);
  }
};

// Local rotations of the first four wheels.
struct WheelRotations {
  core::Quat rot1{1.0f, 0.0f, 0.0f, 0.0f}, rot2{1.0f, 0.0f, 0.0f, 0.0f}, rot3{1.0f, 0.0f, 0.0f, 0.0f},
      rot4{1.0f, 0.0f, 0.0f, 0.0f};

  template <class V>
  void Visit(V& v) {
    v("rot1", rot1);
    v("rot2", rot2);
    v("rot3", rot3);
    v("rot4", rot4);
  }
};

class GhostVehicle : public engine::Component {
 public:
  std::vector<VehiclePositions> vehiclePosition;
  std::vector<engine::Ref<engine::Entity>> vehicleWheels;  // transforms tagged "Wheel"
  std::vector<VehiclePositions> vehiclePositionCache;
  std::vector<WheelRotations> wheelRotationCache;
  std::vector<WheelRotations> wheelRotations;
  engine::Ref<engine::Entity> motorbikeChassis;  // the object named "Chassis", if any
  bool record = false;                           // append a sample every physics step
  bool play = false;                             // play one sample every physics step
  int progress = 0;                              // playback index

  // The recording travels with a copy of the car: the ghost is made by copying it.
  template <class V>
  void Visit(V& v) {
    v("vehiclePosition", vehiclePosition);
    v("vehicleWheels", vehicleWheels);
    v("vehiclePositionCache", vehiclePositionCache);
    v("wheelRotationCache", wheelRotationCache);
    v("wheelRotations", wheelRotations);
    v("motorbikeChassis", motorbikeChassis);
    v("record", record);
    v("play", play);
    v("progress", progress);
  }

  void OnBegin() override;
  void OnPhysicsStep() override;

  void CacheValues();
  void UseCachedValues();
  void ClearValues();

 private:
  void Record();
  void Play();
  // Leaves the ghost with no collider and a body that only playback moves.
  void StripPhysics();
};

}  // namespace game
