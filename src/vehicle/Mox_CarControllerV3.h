#pragma once
// The vehicle controller on every car's root. Drivers write gasInput, brakeInput,
// steerInput, handbrakeInput, boostInput and canControl; every physics step the controller
// turns them into motor torque, brake torque and steering on its four wheels plus
// corrective forces on the body: an engine with rpm and per-gear torque curves, an
// automatic gearbox with timed shifts, a clutch, a rev limiter, TCS, ABS, ESP, steering
// and traction helpers, anti-roll bars, counter-steering, nitro, an engine that starts on
// the first press of the gas, self-righting, and the wreck shutdown.
//
// Order inside one frame: OnFrame (gearbox, clutch, wheel poses, sounds, nitro, reset),
// then the fixed steps (wheels, engine, brakes, anti-roll, drift, limiter, steering, aids).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Curve.h"
#include "core/Math.h"
#include "core/Random.h"
#include "damage/CarDamageLinks.h"
#include "damage/MeshDeform.h"
#include "damage/ParticleManager.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "vehicle/Mox_Exhaust.h"
#include "vehicle/Mox_WheelCollider.h"

namespace game {

enum class CarBehaviourType;

// Something on the car that runs its own physics step right after the wheels' (the mesh
// deformer, then the collision recorder). Lower order runs first.
class CarPhysicsStepHook {
 public:
  virtual ~CarPhysicsStepHook() = default;
  virtual int carStepOrder() const = 0;
  virtual void CarPhysicsStep() = 0;
};

class CarCollision;

class Mox_CarControllerV3 : public engine::Component, public CarWreck {
 public:
  enum class DriveType { FWD = 0, RWD = 1, AWD = 2 };
  using Clip = engine::AssetRef<engine::AudioClip>;
  using EntityRef = engine::Ref<engine::Entity>;

  // ---- engine and gearbox ----
  float engineTorque = 3000.0f;  // peak motor torque before curve, gas, clutch and boost (N*m), typical 2000-5000
  float brakeTorque = 2500.0f;   // brake torque at full brake (N*m), typical 2500
  float maxEngineRPM = 7000.0f;  // red line (rpm), typical 7000
  float minEngineRPM = 1000.0f;  // idle reference (rpm), typical 1000
  DriveType driveType = DriveType::AWD;                 // driven wheels
  bool canControl = false;                              // whether the driver's inputs are used
  bool runEngineAtAwake = true;                         // start the engine at first activation
  std::vector<core::Curve> engineTorqueCurve;           // torque factor per gear over wheel speed (km/h)
  std::vector<float> gearSpeed;                         // speed each gear reaches (km/h)
  float engineInertia = 1.0f;                           // rpm change per physics step / 100, typical 1
  bool useRevLimiter = true;                            // cut the gas above 1.05 x maxEngineRPM
  float maxspeed = 220.0f;                              // no motor torque above this speed (km/h), typical 160-260
  int totalGears = 6;                                   // forward gears, typical 6
  float gearShiftingDelay = 0.35f;                      // seconds a gear change takes, typical 0.35
  bool autoGenerateGearCurves = true;                   // build engineTorqueCurve (and gearSpeed) at creation
  bool autoGenerateTargetSpeedsForChangingGear = true;  // build gearSpeed with the curves

  // ---- steering ----
  float steerAngle = 40.0f;                   // low-speed maximum wheel angle (deg); then the current maximum
  float highspeedsteerAngle = 15.0f;          // maximum wheel angle at high speed (deg), typical 15
  float highspeedsteerAngleAtspeed = 100.0f;  // speed where the angle reaches highspeedsteerAngle (km/h)
  bool applyCounterSteering = true;           // add the drift angle to the driver's steering

  // ---- chassis aids ----
  float antiRollFrontHorizontal = 5000.0f;     // front anti-roll stiffness (N per unit travel), typical 5000
  float antiRollRearHorizontal = 5000.0f;      // rear anti-roll stiffness (N per unit travel), typical 5000
  float antiRollVertical = 0.0f;               // front-to-rear anti-pitch stiffness, typical 0
  bool ABS = true;                             // anti-lock brakes
  bool TCS = true;                             // traction control
  bool ESP = true;                             // stability aid
  bool steeringHelper = true;                  // yaw torque and velocity carried toward the steering
  bool tractionHelper = true;                  // front grip loss while counter-steering under yaw
  float ABSThreshold = 0.35f;                  // forward slip where ABS releases a brake (ratio)
  float TCSStrength = 1.0f;                    // how strongly TCS cuts torque, typical 1
  float ESPThreshold = 0.25f;                  // sideways slip counted as over/understeer (ratio)
  float ESPStrength = 0.5f;                    // fraction of brakeTorque ESP may apply, typical 0.5
  float steerHelperLinearVelStrength = 0.1f;   // share of a yaw change carried into the velocity, typical 0.1
  float steerHelperAngularVelStrength = 0.1f;  // yaw torque toward the steering direction, typical 0.1
  float tractionHelperStrength = 0.1f;         // front side-grip loss while counter-steering, typical 0.1
  float frontCamber = 0.0f;                    // front wheel camber (deg), typical 0
  float rearCamber = 0.0f;                     // rear wheel camber (deg), typical 0

  // ---- nitro and turbo ----
  float boostMax = 100.0f;             // nitro reserve capacity (units), typical 100
  float boostUsageRate = 20.0f;        // reserve used per second of boosting, typical 20
  float boostRechargeRate = 20.0f;     // reserve regained per second, typical 20
  float boostRechargeCooldown = 1.0f;  // seconds after the last use before recharging, typical 1
  bool useNOS = true;                  // nitro fitted
  bool useTurbo = true;                // turbo sound effects

  // ---- model references ----
  EntityRef steeringWheel;                             // optional visible steering wheel
  core::Vec3 steeringWheelLeft{0.0f, 0.0f, 180.0f};    // its local Euler angles at full left (deg)
  core::Vec3 steeringWheelRight{0.0f, 0.0f, -180.0f};  // its local Euler angles at full right (deg)
  EntityRef COM;                                       // centre-of-mass marker
  EntityRef FrontLeftWheelTransform, FrontRightWheelTransform, RearLeftWheelTransform, RearRightWheelTransform;
  engine::Ref<Mox_WheelCollider> FrontLeftWheelCollider, FrontRightWheelCollider, RearLeftWheelCollider,
      RearRightWheelCollider;
  EntityRef smokeParticleSpawn;  // where a wreck smokes
  EntityRef fireParticleSpawn;   // where a wreck burns

  // ---- sounds and body motion ----
  Clip engineClipOn;                       // engine under load loop
  Clip engineClipOff;                      // engine coasting loop
  Clip engineClipIdle;                     // engine idle loop
  Clip engineStartClip;                    // one-shot engine start
  float minEngineSoundPitch = 0.75f;       // engine pitch at 0 rpm, typical 0.75
  float maxEngineSoundPitch = 1.75f;       // engine pitch at 7000 rpm, typical 1.75
  EntityRef chassis;                       // optional object leaning with the car's motion
  EntityRef body;                          // optional body object leaning with the car's motion
  float chassisVerticalLean = 4.0f;        // chassis pitch per rad/s of pitch rate (deg), typical 4
  float chassisHorizontalLean = 4.0f;      // chassis roll per rad/s of yaw rate (deg), typical 4
  float bodyVerticalLean = 4.0f;           // body pitch per rad/s (deg), typical 4
  float bodyHorizontalLean = 4.0f;         // body roll per rad/s (deg), typical 4
  float chassisMaxRotationNoise = 0.001f;  // random chassis rotation (deg), typical 0.001
  float chassisMaxPositionNoise = 0.001f;  // engine vibration amplitude (m), typical 0.001
  float bodyMaxRotationNoise = 0.001f;     // random body rotation factor, typical 0.001
  float bodyMaxPositionNoise = 0.001f;     // road vibration amplitude (m), typical 0.001

  // ---- driver inputs ----
  float gasInput = 0.0f;        // throttle 0..1
  float brakeInput = 0.0f;      // brake 0..1; above 0.9 at a standstill it engages reverse
  float steerInput = 0.0f;      // -1 left .. 1 right
  float handbrakeInput = 0.0f;  // rear handbrake 0..1
  float boostInput = 1.0f;      // boost multiplier; 1 none, above 1.5 nitro requested (player sends 2.5)

  // ---- state ----
  float speed = 0.0f;  // km/h
  float orgSteerAngle = 0.0f;
  float defMaxSpeed = 0.0f;
  float fuelInput = 0.0f;
  int currentGear = 0;
  int direction = 1;
  bool changingGear = false;
  bool engineStarting = false;
  bool engineRunning = false;
  bool canGoReverseNow = false;
  float clutchInput = 0.0f;
  float idleInput = 0.0f;
  bool cutGas = false;
  float engineRPM = 0.0f;
  float rawEngineRPM = 0.0f;
  EntityRef steeringDirection, velocityDirection;
  float velocityAngle = 0.0f;
  float oldRotation = 0.0f;
  float angle = 0.0f;
  float angularVelo = 0.0f;
  bool TCSAct = false;
  bool overSteering = false;
  bool underSteering = false;
  float frontSlip = 0.0f;
  float rearSlip = 0.0f;
  float driftAngle = 0.0f;
  bool driftingNow = false;
  float boostCur = 0.0f;
  double boostLastUse = 0.0;
  float resetTime = 0.0f;
  bool sleepingRigid = false;
  Mox_WheelCollider* highestSlipWC = nullptr;
  bool isPlayer = false;
  float volumeMultiplier = 0.6f;
  bool destroyed = false;
  engine::Rigidbody* rigid = nullptr;
  std::vector<engine::Ref<Mox_WheelCollider>> allWheelColliders;
  engine::Ref<Mox_Exhaust> exhaust;        // registered by the exhaust itself
  engine::Ref<MeshDeform> meshDeformer;    // the car's dents; stepped before the collision recorder
  engine::Ref<CarCollision> carCollision;  // the car's collision recorder, found at creation
  ParticleManager::CustomPS psS, psF;
  float turboBoost = 0.0f;

  // Sound sources (created at first activation).
  engine::Ref<engine::AudioSource> engineSoundOn, engineSoundOff, engineSoundIdle, reversingSound, brakeSound, NOSSound,
      blowSound, turboSound, windSound, gearShiftingSound, wheelSound, skidSound, engineStartSound;

  // The game-wide sound-effect factor the car sounds are multiplied by (0..1): the scene's
  // audio manager's.
  static float SoundVolume();

  template <class V>
  void Visit(V& v) {
    v("engineTorque", engineTorque);
    v("brakeTorque", brakeTorque);
    v("maxEngineRPM", maxEngineRPM);
    v("minEngineRPM", minEngineRPM);
    v("driveType", driveType);
    v("canControl", canControl);
    v("runEngineAtAwake", runEngineAtAwake);
    v("engineTorqueCurve", engineTorqueCurve);
    v("gearSpeed", gearSpeed);
    v("engineInertia", engineInertia);
    v("useRevLimiter", useRevLimiter);
    v("steerAngle", steerAngle);
    v("highspeedsteerAngle", highspeedsteerAngle);
    v("highspeedsteerAngleAtspeed", highspeedsteerAngleAtspeed);
    v("antiRollFrontHorizontal", antiRollFrontHorizontal);
    v("antiRollRearHorizontal", antiRollRearHorizontal);
    v("antiRollVertical", antiRollVertical);
    v("maxspeed", maxspeed);
    v("totalGears", totalGears);
    v("gearShiftingDelay", gearShiftingDelay);
    v("autoGenerateGearCurves", autoGenerateGearCurves);
    v("autoGenerateTargetSpeedsForChangingGear", autoGenerateTargetSpeedsForChangingGear);
    v("ABS", ABS);
    v("TCS", TCS);
    v("ESP", ESP);
    v("steeringHelper", steeringHelper);
    v("tractionHelper", tractionHelper);
    v("ABSThreshold", ABSThreshold);
    v("TCSStrength", TCSStrength);
    v("ESPThreshold", ESPThreshold);
    v("ESPStrength", ESPStrength);
    v("steerHelperLinearVelStrength", steerHelperLinearVelStrength);
    v("steerHelperAngularVelStrength", steerHelperAngularVelStrength);
    v("tractionHelperStrength", tractionHelperStrength);
    v("applyCounterSteering", applyCounterSteering);
    v("frontCamber", frontCamber);
    v("rearCamber", rearCamber);
    v("boostMax", boostMax);
    v("boostUsageRate", boostUsageRate);
    v("boostRechargeRate", boostRechargeRate);
    v("boostRechargeCooldown", boostRechargeCooldown);
    v("useNOS", useNOS);
    v("useTurbo", useTurbo);
    v("steeringWheel", steeringWheel);
    v("steeringWheelLeft", steeringWheelLeft);
    v("steeringWheelRight", steeringWheelRight);
    v("COM", COM);
    v("FrontLeftWheelTransform", FrontLeftWheelTransform);
    v("FrontRightWheelTransform", FrontRightWheelTransform);
    v("RearLeftWheelTransform", RearLeftWheelTransform);
    v("RearRightWheelTransform", RearRightWheelTransform);
    v("FrontLeftWheelCollider", FrontLeftWheelCollider);
    v("FrontRightWheelCollider", FrontRightWheelCollider);
    v("RearLeftWheelCollider", RearLeftWheelCollider);
    v("RearRightWheelCollider", RearRightWheelCollider);
    v("smokeParticleSpawn", smokeParticleSpawn);
    v("fireParticleSpawn", fireParticleSpawn);
    v("engineClipOn", engineClipOn);
    v("engineClipOff", engineClipOff);
    v("engineClipIdle", engineClipIdle);
    v("engineStartClip", engineStartClip);
    v("minEngineSoundPitch", minEngineSoundPitch);
    v("maxEngineSoundPitch", maxEngineSoundPitch);
    v("chassis", chassis);
    v("body", body);
    v("chassisVerticalLean", chassisVerticalLean);
    v("chassisHorizontalLean", chassisHorizontalLean);
    v("bodyVerticalLean", bodyVerticalLean);
    v("bodyHorizontalLean", bodyHorizontalLean);
    v("chassisMaxRotationNoise", chassisMaxRotationNoise);
    v("chassisMaxPositionNoise", chassisMaxPositionNoise);
    v("bodyMaxRotationNoise", bodyMaxRotationNoise);
    v("bodyMaxPositionNoise", bodyMaxPositionNoise);
  }

  // ---- effective inputs ----
  float _gasInput() const;
  float _brakeInput() const;
  float _boostInput() const;
  bool IsBoosting() const { return boostCur > 0.0f && boostInput >= 1.5f; }
  bool Reversing() const { return direction == -1; }
  bool OverTorque() const { return speed > maxspeed || !engineRunning; }

  // ---- operations ----
  void KillOrStartEngine();
  void KillEngine();
  void StartEngine();
  // The wreck sequence; a second call does nothing.
  void Destroy() override;
  void TorqueCurve();
  void ChangeGear(int gear);  // starts the timed ChangingGear routine; -1 is reverse

  // Internal steps, public for tests that drive one formula at a time.
  void ApplyMotorTorque(Mox_WheelCollider& wheel, float torque);
  void ApplyBrakeTorque(Mox_WheelCollider& wheel, float torque);
  void Engine();
  void Braking();
  void AntiRollBars();
  void SteerHelper();
  void TractionHelper();
  void ESPCheck();
  void Steering();
  void Clutch();
  void GearBox();
  void NOS();
  void DriftVariables();
  void RevLimiter();
  void ResetCar();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnPhysicsStep() override;
  void OnDestroy() override;

 private:
  engine::Routine StartEngineRoutine();
  engine::Routine ChangingGear(int gear);
  void FrameStep();
  void PhysicsStepBody();
  Mox_WheelCollider* FL() const;
  Mox_WheelCollider* FR() const;
  Mox_WheelCollider* RL() const;
  Mox_WheelCollider* RR() const;
  float ForwardVelocity() const;

  // Sounds and body motion (Mox_CarSounds.cpp).
  void CreateSounds();
  void EngineSounds(float dt);
  void SkidSounds(float dt);
  void WindSound();
  void BrakeSound();
  void ReversingSound();
  void GearShiftSound();
  void NOSSoundStep(bool boosting);
  void Turbo(float dt);
  void SwitchOffSounds();
  void ChassisLean();

  std::vector<CarPhysicsStepHook*> stepHooks_;
  float verticalLeanC_ = 3.0f, horizontalLeanC_ = 3.0f, verticalLeanB_ = 3.0f, horizontalLeanB_ = 3.0f;
  core::Rng fxRng_{0xCA75};  // sound and body noise; keeps off the game's shared sequence
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::Mox_CarControllerV3::DriveType, {game::Mox_CarControllerV3::DriveType::FWD, "FWD"},
                    {game::Mox_CarControllerV3::DriveType::RWD, "RWD"},
                    {game::Mox_CarControllerV3::DriveType::AWD, "AWD"});
