#pragma once
// One wheel of a car, over the physics wheel on the same entity: reads the ground
// contact and slips, looks up the surface it stands on (grip, sounds, smoke, skidmarks),
// places the visible wheel, emits tyre smoke and lays skidmarks. The controller calls its
// frame and physics steps itself, in a fixed order; the engine only creates it.
#include "core/Math.h"
#include "damage/ParticleManager.h"
#include "data/GameSettings.h"
#include "engine/data/Fields.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Mox_CarControllerV3;

class Mox_WheelCollider : public engine::Component {
 public:
  float startSlipValue = 0.25f;  // slip where skid sound and skidmarks begin (ratio), typical 0.25

  template <class V>
  void Visit(V& v) {
    v("startSlipValue", startSlipValue);
  }

  // ---- state ----
  Mox_CarControllerV3* carController = nullptr;
  engine::Rigidbody* rigid = nullptr;
  engine::WheelCollider* wheelCollider = nullptr;
  engine::Ref<engine::Entity> wheelModel;
  bool leftWheel = false;
  bool frontWheel = false;
  float camber = 0.0f;
  float steerAngle = 0.0f;
  bool isGrounded = false;
  engine::WheelHit wheelHit;
  float rpm = 0.0f;
  float wheelRPMToSpeed = 0.0f;
  float wheelSlipAmountSideways = 0.0f;
  float wheelSlipAmountForward = 0.0f;
  float totalSlip = 0.0f;
  int lastSkidmark = -1;
  engine::WheelFrictionCurve forwardFrictionCurve;
  engine::WheelFrictionCurve sidewaysFrictionCurve;
  float orgForwardStiffness = 1.0f;
  float orgSidewaysStiffness = 1.0f;
  float tractionHelpedSidewaysStiffness = 1.0f;
  const GroundType* gT = nullptr;  // the surface under the wheel (never null after creation)
  engine::Ref<engine::Entity> psSpawn;
  ParticleManager::CustomPS psS;
  core::Vec3 skidPoint{0.0f};
  core::Vec3 wheelWorldPosition{0.0f};
  core::Quat wheelWorldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  core::Vec3 wheelLocalEuler{0.0f};

  // The wheel collider on this entity, looked up on first use.
  engine::WheelCollider* WC();

  // The creation step; runs once, from whichever of the wheel and its controller is created
  // first, so the controller's behaviour preset always lands on set-up wheels.
  void Setup();

  void UpdateWC();
  void FixedUpdateWC();
  void SkidMarks();
  // The same curve with four values replaced (stiffness kept).
  static engine::WheelFrictionCurve SetFrictionCurves(engine::WheelFrictionCurve curve, float extremumSlip,
                                                      float extremumValue, float asymptoteSlip, float asymptoteValue);
  // Hands back the smoke emitter and removes the wheel-collider object.
  void Destroy();

  // A surface used when no game settings are loaded: plain asphalt grip, no marks.
  static const GroundType& FallbackGround();

  void OnCreate() override;
  void OnBegin() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void WriteFriction();
  bool setUp_ = false;
  const GroundType* frictionGround_ = nullptr;  // the surface whose grip the collider holds
};

}  // namespace game
