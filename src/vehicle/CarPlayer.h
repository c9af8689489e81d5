#pragma once
// The player's driver: every frame it reads the driving HUD's inputs and writes them
// into the car's controller. It also carries the camera anchors the player cameras hang
// on, and recolours the HUD's damage diagram when one of the car's parts is hit.
#include <vector>

#include "camera/CarCameraAnchors.h"
#include "core/Math.h"
#include "damage/CarDamageLinks.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace game {

class Mox_CarControllerV3;
class MobileControls;
class CarPart;

// The boost multiplier a driver sends while nitro is held (1 without).
inline constexpr float kNitroBoostInput = 2.5f;

// The shared rule of the player's and the test drivers: braking always wins over the gas,
// nitro asks for the boost multiplier. `handbrake` is 0 from the touch controls.
void SendDriverInputs(Mox_CarControllerV3& car, float accel, float brake, float steer, bool nitro,
                      float handbrake = 0.0f);

class CarPlayer;

// Makes a copy of a catalogue car (the player's kind of car) a computer car: it loses the
// player's driver and its cameras.
void StripPlayerParts(engine::Entity& car);

// Says in the scene why a spawned player's car cannot be driven (no controller, rigid body
// or wheels); true when it can.
bool CheckDrivable(engine::Entity& car);

// The car's CarPlayer, added (with its camera anchors placed for the car's size) when it
// has none, and switched on.
CarPlayer& EnsureCarPlayer(engine::Entity& car);

class CarPlayer : public engine::Component, public CarCameraAnchors, public PlayerCarFeedback {
 public:
  // Camera anchors on the car (child objects of the car template).
  engine::Ref<engine::Entity> cameraFP;      // driver's eye point
  engine::Ref<engine::Entity> cameraHood;    // on the bonnet
  engine::Ref<engine::Entity> cameraWheelL;  // beside the left front wheel
  engine::Ref<engine::Entity> cameraWheelR;  // beside the right front wheel
  engine::Ref<Mox_CarControllerV3> car_controller;
  core::Vec4 input{0.0f};  // last inputs: x accelerate, y brake, z steer, w boost
  engine::Ref<MobileControls> mobile;

  template <class V>
  void Visit(V& v) {
    v("cameraFP", cameraFP);
    v("cameraHood", cameraHood);
    v("cameraWheelL", cameraWheelL);
    v("cameraWheelR", cameraWheelR);
  }

  engine::Entity* DriverEyeAnchor() const override { return cameraFP.get(); }
  engine::Entity* LeftWheelAnchor() const override { return cameraWheelL.get(); }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnDestroy() override;

  void SendInputs(float accel, float brake, float steer, bool nitro, float handbrake = 0.0f);
  // Colours the part's piece of the HUD's damage diagram by its health, with a flash.
  void DamagedPart(const CarPart& part);

  // The player's screen answering the car's crashes: the camera jolt, the crash word on
  // the HUD and the HUD's car icon.
  void CrashContact(const engine::Contact& contact) override;
  void CrashWord(const std::string& word) override;
  void HealthColor(core::Color color) override;

 private:
  // The HUD drives this car only once it was set up with it, so a copy of a car
  // template that kept its CarPlayer (an opponent, a garage model) never takes the
  // player's inputs.
  bool HudDrivesThisCar() const;

  struct PartListener {
    engine::Ref<CarPart> part;
    int id = 0;
  };
  std::vector<PartListener> partListeners_;
};

}  // namespace game
