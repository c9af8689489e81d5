/*
 * Drives one car from its pedal and steering inputs to wheel torques, body forces and finally a
 * wreck. The frame step picks gears, moves the clutch and updates nitro and sounds. The physics
 * step then refreshes the wheels and derives rpm, motor torque, brake torque and steering from
 * that state. The two halves meet in shared fields such as clutchInput, changingGear, cutGas,
 * direction and speed, so the order of calls inside each step matters. Timed work, namely engine
 * start and gear shifts, runs in named routines that flip flags the steps test. Once destroyed is
 * set, both steps shrink to a few lines.
 */
#include "vehicle/Mox_CarControllerV3.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "damage/CarCollision.h"
#include "data/Cars.h"
#include "data/GameSettings.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Scene.h"
#include "mode/GameManagerBase.h"
#include "platform/AudioManager.h"
#include "platform/Mox_CreateAudioSource.h"
#include "vehicle/CarBehaviour.h"
#include "vehicle/Mox_Exhaust.h"
#include "vehicle/Mox_WheelCollider.h"

namespace game {

using core::Clamp;
using core::Clamp01;
using core::Lerp;

namespace {
// Components of other subsystems the wreck removes; named, so this file needs none of them.
constexpr const char* kDriverComponents[] = {"CarPlayer", "CarAI", "PathWalker", "PathWalkerCar",
                                             "PathWalkerCarDynamic"};

// Matches the exact registered type name and skips components that are no longer alive, so a
// driver already removed does not count.
bool HasComponentNamed(const engine::Entity& e, std::string_view name) {
  for (const auto& c : e.components()) {
    if (c->alive() && c->type().name == name) return true;
  }
  return false;
}

// Applies the layer to the whole subtree, since setting it on the root is not relied on to reach
// the children.
void SetLayerRecursive(engine::Entity& e, int layer) {
  e.SetLayer(layer);
  for (engine::Transform* child : e.transform().children()) SetLayerRecursive(child->entity(), layer);
}
}  // namespace

float Mox_CarControllerV3::SoundVolume() { return AudioManager::SoundsFactor(); }

Mox_WheelCollider* Mox_CarControllerV3::FL() const { return FrontLeftWheelCollider.get(); }
Mox_WheelCollider* Mox_CarControllerV3::FR() const { return FrontRightWheelCollider.get(); }
Mox_WheelCollider* Mox_CarControllerV3::RL() const { return RearLeftWheelCollider.get(); }
Mox_WheelCollider* Mox_CarControllerV3::RR() const { return RearRightWheelCollider.get(); }

// Signed speed along the car's own z axis, in the body's velocity units and not km/h. It is
// negative when rolling backwards, which the unsigned speed field cannot show.
float Mox_CarControllerV3::ForwardVelocity() const {
  if (rigid == nullptr) return 0.0f;
  return transform().InverseTransformDirection(rigid->velocity()).z;
}

// ---- effective inputs --------------------------------------------------------------

float Mox_CarControllerV3::_gasInput() const {
  // No throttle without fuel, during a shift or while the limiter cuts the gas.
  if (fuelInput <= 0.25f || changingGear || cutGas) return 0.0f;
  // In reverse the pedals swap roles: with direction -1 and brakeInput 0.8 the effective throttle
  // is 0.8, and gasInput does the braking.
  return direction == 1 ? Clamp01(gasInput) : Clamp01(brakeInput);
}

float Mox_CarControllerV3::_brakeInput() const {
  if (cutGas) return 0.0f;
  return direction == 1 ? Clamp01(brakeInput) : Clamp01(gasInput);
}

// The result is a multiplier on motor torque, so 1 means no boost. Boost needs at least half
// effective throttle and some reserve left.
float Mox_CarControllerV3::_boostInput() const {
  if (useNOS && _gasInput() >= 0.5f && boostCur > 0.0f) return boostInput;
  return 1.0f;
}

// ---- lifecycle -----------------------------------------------------------------------

void Mox_CarControllerV3::OnCreate() {
  rigid = GetComponent<engine::Rigidbody>();
  if (rigid != nullptr) {
    rigid->SetMaxAngularVelocity(8.0f);
    rigid->SetDrag(0.05f);
    rigid->SetAngularDrag(0.25f);
    rigid->continuousCollision = true;  // at racing speed a step is longer than a barrier is thick
  } else {
    core::Log::Error("Mox_CarControllerV3 '" + entity().name() + "' has no rigid body");
  }
  allWheelColliders.clear();
  for (Mox_WheelCollider* w : entity().GetComponentsInChildren<Mox_WheelCollider>(true)) allWheelColliders.push_back(w);
  if (FL()) FL()->wheelModel = FrontLeftWheelTransform;
  if (FR()) FR()->wheelModel = FrontRightWheelTransform;
  if (RL()) RL()->wheelModel = RearLeftWheelTransform;
  if (RR()) RR()->wheelModel = RearRightWheelTransform;
  // Engine() overwrites steerAngle on every step, so the configured low-speed maximum is kept here
  // as the fixed end of that interpolation.
  orgSteerAngle = steerAngle;
  if (autoGenerateGearCurves) TorqueCurve();
  ApplyCarBehaviourSetting(*this, CarBehaviourType::SemiArcade);
  meshDeformer = GetComponent<MeshDeform>();
  carCollision = GetComponent<CarCollision>();
  stepHooks_.clear();
  for (const auto& c : entity().components()) {
    if (auto* hook = dynamic_cast<CarPhysicsStepHook*>(c.get())) stepHooks_.push_back(hook);
  }
  // Equal order values keep their component order, because the sort is stable.
  std::stable_sort(stepHooks_.begin(), stepHooks_.end(), [](const CarPhysicsStepHook* a, const CarPhysicsStepHook* b) {
    return a->carStepOrder() < b->carStepOrder();
  });
  // The marker's world position is converted to the car's local space, which is where the body
  // expects its centre of mass.
  if (rigid != nullptr && COM) rigid->SetCenterOfMass(transform().InverseTransformPoint(COM->transform().position()));
}

// OnDisable stops the shift routine before it can clear this flag. Left set, it would hold the
// throttle at zero and block further shifts by GearBox().
void Mox_CarControllerV3::OnEnable() { changingGear = false; }

// A gear change cut short by switching the car off is abandoned: no gear is engaged later.
void Mox_CarControllerV3::OnDisable() { StopRoutine("ChangingGear"); }

void Mox_CarControllerV3::OnBegin() {
  if (runEngineAtAwake) KillOrStartEngine();
  isPlayer = HasComponentNamed(entity(), "CarPlayer");
  volumeMultiplier = isPlayer ? 1.0f : 0.6f;
  CreateSounds();
}

void Mox_CarControllerV3::OnDestroy() {
  // A car that was not wrecked has empty handles here, so there is nothing to take back from the
  // particle manager.
  if (ParticleManager* pm = ParticleManager::Existing()) {
    if (psS) pm->RemoveCustomPS(psS);
    if (psF) pm->RemoveCustomPS(psF);
  }
  psS.reset();
  psF.reset();
}

// ---- engine start and gearbox routines ---------------------------------------------

void Mox_CarControllerV3::KillOrStartEngine() {
  // A start sequence in progress ignores the toggle. It lasts two seconds in all, one before the
  // engine runs and one after.
  if (engineStarting) return;
  if (engineRunning) {
    KillEngine();
  } else {
    StartEngine();
  }
}

// Without fuel _gasInput() returns 0 and the raw rpm drops to 0 on the next physics step. With
// canControl set, pressing the gas starts the engine again through FrameStep().
void Mox_CarControllerV3::KillEngine() {
  engineRunning = false;
  fuelInput = 0.0f;
}

void Mox_CarControllerV3::StartEngine() { StartRoutine("StartEngine", StartEngineRoutine()); }

engine::Routine Mox_CarControllerV3::StartEngineRoutine() {
  engineRunning = false;
  // Raised before the first wait so that FrameStep() does not launch another start on each frame
  // the gas is held.
  engineStarting = true;
  // The source is created on the first start and reused by later ones.
  if (!engineStartSound && engineStartClip) {
    engineStartSound = Mox_CreateAudioSource::NewAudioSource(entity(), "Engine Start AudioSource", 5, 50, 1,
                                                             engineStartClip.shared(), false, false, false, false);
  }
  if (engine::AudioSource* s = engineStartSound.get()) {
    s->volume = SoundVolume();
    s->Play();
  }
  co_await engine::Seconds(1.0);
  engineRunning = true;
  fuelInput = 1.0f;
  // The engine already pulls during this second wait, but engineStarting still blocks the toggle
  // and NOS().
  co_await engine::Seconds(1.0);
  engineStarting = false;
}

void Mox_CarControllerV3::ChangeGear(int gear) {
  // Set at once so later checks of the same frame see the change under way.
  changingGear = true;
  StartRoutine("ChangingGear", ChangingGear(gear));
}

// The old gear and direction stay in force until the delay has passed, with the throttle at zero
// meanwhile. The flag is cleared last, once gear and direction agree.
engine::Routine Mox_CarControllerV3::ChangingGear(int gear) {
  changingGear = true;
  GearShiftSound();
  co_await engine::Seconds(gearShiftingDelay);
  // Reverse has no gear index of its own: it is gear 0 with direction -1, so it shares the first
  // gear's speed and torque curve. GearBox() leaves reverse by asking for gear 0.
  if (gear == -1) {
    currentGear = 0;
    direction = -1;
  } else {
    currentGear = gear;
    direction = 1;
  }
  changingGear = false;
}

// ---- frame step ----------------------------------------------------------------------

void Mox_CarControllerV3::OnFrame() { FrameStep(); }

void Mox_CarControllerV3::FrameStep() {
  const float dt = clock().deltaTime;
  // A wreck no longer drives. Its smoke and fire just follow their spawn points, and the fire also
  // takes on the body's velocity.
  if (destroyed) {
    if (psS && smokeParticleSpawn) psS->pos = smokeParticleSpawn->transform().position();
    if (psF) {
      if (fireParticleSpawn) psF->pos = fireParticleSpawn->transform().position();
      if (rigid != nullptr) psF->vel = rigid->velocity();
    }
    return;
  }
  if (canControl) {
    if (!engineRunning && !engineStarting && gasInput != 0.0f) StartEngine();
    if (engine::Entity* wheel = steeringWheel.get()) {
      // Maps steering from -1..1 to 0..1. With the default angles, steerInput 0.5 becomes 0.75 and
      // gives a z angle of -90 degrees.
      wheel->transform().SetLocalEulerAngles(
          core::Lerp(steeringWheelLeft, steeringWheelRight, (steerInput + 1.0f) / 2.0f));
    }
    GearBox();
    Clutch();
  } else {
    // With control off the car is held by a full handbrake and an open clutch. Clutch() is not run
    // on this path, so clutchInput has to be set here.
    gasInput = 0.0f;
    brakeInput = 0.0f;
    steerInput = 0.0f;
    clutchInput = 1.0f;
    handbrakeInput = 1.0f;
    boostInput = 1.0f;
  }
  if (enabled()) {
    for (Mox_WheelCollider* w : {FL(), FR(), RL(), RR()}) {
      if (w != nullptr) w->UpdateWC();
    }
  }
  // Recomputed from nothing each frame, so a wheel that has gone away is not kept. On equal slip
  // the earlier wheel in the list wins.
  highestSlipWC = nullptr;
  for (const auto& ref : allWheelColliders) {
    Mox_WheelCollider* w = ref.get();
    if (w != nullptr && (highestSlipWC == nullptr || w->totalSlip > highestSlipWC->totalSlip)) highestSlipWC = w;
  }
  SkidSounds(dt);
  if (clock().timeScale != 0.0f) ChassisLean();
  Turbo(dt);
  NOS();
  WindSound();
  BrakeSound();
  ResetCar();
  if (Mox_Exhaust* e = exhaust.get()) e->UpdateE();
}

// ---- physics step --------------------------------------------------------------------

void Mox_CarControllerV3::OnPhysicsStep() { PhysicsStepBody(); }

void Mox_CarControllerV3::PhysicsStepBody() {
  // Converts m/s to km/h, so 10 m/s reads 36. This comes before the destroyed test, which keeps
  // speed current for a wreck too.
  if (rigid != nullptr) speed = glm::length(rigid->velocity()) * 3.6f;
  if (destroyed) return;
  // Wheels go first because the steps below read their rpm, slip and ground contact.
  for (Mox_WheelCollider* w : {FL(), FR(), RL(), RR()}) {
    if (w != nullptr) w->FixedUpdateWC();
  }
  // sleepingRigid was computed by Engine() in the previous step, so deformer, hooks and collision
  // recorder resume one step after the car wakes.
  if (enabled() && !sleepingRigid) {
    if (MeshDeform* deformer = meshDeformer.get()) deformer->FixedUpdateMD();
    for (CarPhysicsStepHook* hook : stepHooks_) hook->CarPhysicsStep();
    if (CarCollision* cc = carCollision.get()) cc->FixedUpdateCC();
  }
  Engine();
  Braking();
  AntiRollBars();
  DriftVariables();
  RevLimiter();
  Steering();
  if (steeringHelper) SteerHelper();
  if (tractionHelper) TractionHelper();
  // ESP comes after Braking() because both assign the wheels' brake torque and the last value
  // written is the one that holds.
  if (ESP) ESPCheck();
}

void Mox_CarControllerV3::Engine() {
  const float fixedDt = clock().fixedDeltaTime;
  // Narrows the steering range with speed. With the defaults, 50 km/h gives halfway between 40 and
  // 15, which is 27.5 degrees.
  steerAngle = Lerp(orgSteerAngle, highspeedsteerAngle, speed / highspeedsteerAngleAtspeed);
  if (rigid != nullptr) {
    sleepingRigid = glm::length(rigid->velocity()) < 0.01f && std::fabs(steerInput) < 0.01f &&
                    std::fabs(_gasInput()) < 0.01f && glm::length(rigid->angularVelocity()) < 0.01f;
  }
  // The inner max keeps the upper bound at 0 for an empty gearSpeed, since std::clamp needs its
  // bounds in order.
  const int gear = std::clamp(currentGear, 0, std::max(0, static_cast<int>(gearSpeed.size()) - 1));
  const float topOfGear = gearSpeed.empty() ? maxspeed : gearSpeed[static_cast<size_t>(gear)];
  const float rearSpeed = (RL() ? RL()->wheelRPMToSpeed : 0.0f) + (RR() ? RR()->wheelRPMToSpeed : 0.0f);
  // Share of the gear's top speed that the rear wheels feed back through the closed clutch. The
  // 0.5 averages the two wheels: both at 110 km/h in a 220 km/h gear give 0.5. Multiplying by
  // direction makes reverse speeds count as positive.
  const float wheelLoad =
      topOfGear != 0.0f ? Clamp01((1.0f - clutchInput) * rearSpeed * static_cast<float>(direction) * 0.5f / topOfGear)
                        : 0.0f;
  // With the clutch open the throttle revs the engine freely; with it closed the wheels set the
  // rpm. A load of 0.5 aims at 3850 rpm when the red line is 7000.
  const float load = Clamp01(_gasInput() * clutchInput + idleInput + wheelLoad);
  const float rpmCeiling = maxEngineRPM * 1.1f;
  // Moves at most 100 rpm per step at inertia 1. Multiplying by fuelInput drops the raw value to 0
  // as soon as the fuel is gone.
  rawEngineRPM =
      Clamp(core::MoveTowards(rawEngineRPM, rpmCeiling * load, engineInertia * 100.0f), 0.0f, rpmCeiling) * fuelInput;
  // The smoothed rpm follows faster at high revs. With a 0.02 s step the blend factor runs from
  // 0.1 near zero to 1 at the red line.
  engineRPM = Lerp(engineRPM, rawEngineRPM, Lerp(fixedDt * 5.0f, fixedDt * 50.0f, rawEngineRPM / maxEngineRPM));
  // GearBox() tests this before engaging reverse, so reverse has to wait for the first physics
  // step.
  canGoReverseNow = true;
  switch (driveType) {
    case DriveType::AWD:
      for (Mox_WheelCollider* w : {FL(), FR(), RL(), RR()}) {
        // Half torque on four wheels adds up to the same total as full torque on two.
        if (w != nullptr) ApplyMotorTorque(*w, engineTorque * 0.5f);
      }
      break;
    case DriveType::RWD:
      for (Mox_WheelCollider* w : {RL(), RR()}) {
        if (w != nullptr) ApplyMotorTorque(*w, engineTorque);
      }
      break;
    case DriveType::FWD:
      for (Mox_WheelCollider* w : {FL(), FR()}) {
        if (w != nullptr) ApplyMotorTorque(*w, engineTorque);
      }
      break;
  }
}

void Mox_CarControllerV3::ApplyMotorTorque(Mox_WheelCollider& wheel, float torque) {
  engine::WheelCollider* wc = wheel.WC();
  if (wc == nullptr) return;
  if (TCS) {
    // Slow wheels are exempt from traction control.
    if (std::fabs(wheel.rpm) < 100.0f) {
      TCSAct = false;
    } else {
      const float s = wheel.wheelHit.forwardSlip;
      if (s > 0.25f) {
        TCSAct = true;
        // Forward slip cuts torque in proportion: 3000 at slip 0.3 and strength 1 loses 900 and
        // leaves 2100.
        torque -= Clamp(s * torque * TCSStrength, 0.0f, engineTorque);
      } else {
        TCSAct = false;
        // The clamp discards positive values, so slip between 0 and 0.25 changes nothing, while
        // negative slip reduces the torque.
        torque += Clamp(s * torque * TCSStrength, -engineTorque, 0.0f);
      }
      // Keeps at least a quarter of engineTorque, so traction control alone cannot stop the car
      // from pulling.
      torque = Clamp(torque, engineTorque * 0.25f, engineTorque);
    }
  }
  // Must follow the traction control clamp, which would raise a zero back to a quarter of
  // engineTorque.
  if (OverTorque()) torque = 0.0f;
  const float boost = _boostInput();
  float f = 1.0f;
  if (!engineTorqueCurve.empty()) {
    const size_t gear = static_cast<size_t>(std::clamp(currentGear, 0, static_cast<int>(engineTorqueCurve.size()) - 1));
    // The curve is keyed by positive km/h, hence the direction factor for reverse. With no curves
    // the factor stays 1.
    f = engineTorqueCurve[gear].Evaluate(wheel.wheelRPMToSpeed * static_cast<float>(direction));
  }
  // Any zero factor removes the drive, for example a fully open clutch. Torque 1500 with clutch
  // 0.2, full gas and no boost gives 1200, negated in reverse.
  wc->motorTorque = torque * (1.0f - clutchInput) * boost * _gasInput() * f * static_cast<float>(direction);
  EngineSounds(clock().fixedDeltaTime);
}

void Mox_CarControllerV3::ApplyBrakeTorque(Mox_WheelCollider& wheel, float torque) {
  engine::WheelCollider* wc = wheel.WC();
  if (wc == nullptr) return;
  // Clamp01(torque) acts as a switch: any request of 1 or more counts fully, and no request means
  // no release. Slip 0.4 passes the default threshold of 0.35. A handbrake above 0.1 turns this
  // off so that the rear wheels can lock.
  if (ABS && handbrakeInput <= 0.1f && std::fabs(wheel.wheelHit.forwardSlip) * Clamp01(torque) >= ABSThreshold) {
    torque = 0.0f;
  }
  wc->brakeTorque = torque;
}

void Mox_CarControllerV3::Braking() {
  if (handbrakeInput > 0.1f) {
    for (Mox_WheelCollider* w : {RL(), RR()}) {
      // A full handbrake asks for 1.5 times the normal torque, 3750 with the default 2500.
      if (w != nullptr) ApplyBrakeTorque(*w, brakeTorque * 1.5f * handbrakeInput);
    }
    return;
  }
  // The pedal splits two to one: at full brake each front wheel gets 2500 and each rear wheel
  // 1250.
  const float front = brakeTorque * Clamp01(_brakeInput());
  for (Mox_WheelCollider* w : {FL(), FR()}) {
    if (w != nullptr) ApplyBrakeTorque(*w, front);
  }
  for (Mox_WheelCollider* w : {RL(), RR()}) {
    if (w != nullptr) ApplyBrakeTorque(*w, front * 0.5f);
  }
}

void Mox_CarControllerV3::ESPCheck() {
  Mox_WheelCollider *fl = FL(), *fr = FR(), *rl = RL(), *rr = RR();
  if (fl == nullptr || fr == nullptr || rl == nullptr || rr == nullptr) return;
  // Each axle's value is the sum of its two wheels, so 0.125 on both already reaches the default
  // threshold of 0.25.
  frontSlip = fl->wheelHit.sidewaysSlip + fr->wheelHit.sidewaysSlip;
  rearSlip = rl->wheelHit.sidewaysSlip + rr->wheelHit.sidewaysSlip;
  overSteering = std::fabs(frontSlip) >= ESPThreshold;
  // The two flags exclude each other, and the front axle's test takes precedence.
  underSteering = std::fabs(rearSlip) >= ESPThreshold && !overSteering;
  // Each correction runs whenever its own flag is set.
  if (underSteering) {
    // The sign of the slip selects the side. With frontSlip 0.2 the rear left wheel gets 2500 *
    // 0.5 * 0.2 = 250 and the rear right gets 0.
    ApplyBrakeTorque(*rl, brakeTorque * ESPStrength * std::max(0.0f, frontSlip));
    ApplyBrakeTorque(*rr, brakeTorque * ESPStrength * std::max(0.0f, -frontSlip));
  } else if (overSteering) {
    ApplyBrakeTorque(*fl, brakeTorque * ESPStrength * std::max(0.0f, -rearSlip));
    ApplyBrakeTorque(*fr, brakeTorque * ESPStrength * std::max(0.0f, rearSlip));
  }
}

void Mox_CarControllerV3::Steering() {
  // Drift correction is left out in gear 0, which also covers reverse.
  float a =
      (applyCounterSteering && currentGear != 0) ? steerAngle * (steerInput + driftAngle) : steerAngle * steerInput;
  // Input and drift can add up past full lock: 30 * (0.9 + 0.3) = 36 is brought back to 30.
  a = Clamp(a, -steerAngle, steerAngle);
  for (Mox_WheelCollider* w : {FL(), FR()}) {
    if (w != nullptr && w->WC() != nullptr) w->WC()->steerAngle = a;
  }
}

void Mox_CarControllerV3::SteerHelper() {
  if (rigid == nullptr) return;
  const auto makeMarker = [&](const char* name, core::Vec3 at) {
    engine::Entity& e = scene().CreateEntity(name, &transform());
    e.transform().SetLocalPosition(at);
    e.transform().SetLocalRotation(core::IdentityQuat());
    e.transform().SetLocalScale({0.1f, 0.1f, 3.0f});
    return engine::Ref<engine::Entity>(&e);
  };
  // The two markers are created on separate calls, each returning early, so correction starts on
  // the third call at the earliest.
  if (!steeringDirection) {
    steeringDirection = makeMarker("Steering Direction", {1.0f, 2.0f, 0.0f});
    return;
  }
  if (!velocityDirection) {
    velocityDirection = makeMarker("Velocity Direction", {-1.0f, 2.0f, 0.0f});
    return;
  }
  for (const auto& ref : allWheelColliders) {
    Mox_WheelCollider* w = ref.get();
    // One wheel without a contact normal cancels the aid for this step, because steering has no
    // hold on a car that is partly airborne.
    if (w == nullptr || w->wheelHit.normal == core::kVecZero) return;
  }
  const float vz = ForwardVelocity();
  // Yaw rate converted from radians to degrees. The speed factor fades it out below 1 m/s and
  // flips its sign when rolling backwards.
  velocityAngle = rigid->angularVelocity().y * Clamp(vz, -1.0f, 1.0f) * 57.29578f;
  engine::Transform& vel = velocityDirection->transform();
  engine::Transform& steer = steeringDirection->transform();
  vel.SetLocalRotation(core::NormalizedLerp(vel.localRotation(),
                                            core::Euler({0.0f, Clamp(velocityAngle / 3.0f, -45.0f, 45.0f), 0.0f}),
                                            clock().fixedDeltaTime * 20.0f));
  steer.SetLocalRotation(core::Euler({0.0f, FL() != nullptr ? FL()->steerAngle : 0.0f, 0.0f}));
  const core::Quat s = steer.localRotation();
  const core::Quat v = vel.localRotation();
  // Both rotations are pure yaw within a limited range, so the larger y component is the larger
  // yaw. That gives the unsigned angle its sign.
  const float d = core::AngleBetween(s, v) * (s.y > v.y ? 1.0f : -1.0f);
  rigid->AddRelativeTorque(core::kVecUp * (steerHelperAngularVelStrength * d * Clamp(vz, -10.0f, 10.0f) / 500.0f),
                           engine::ForceMode::VelocityChange);
  const float yaw = core::EulerYaw(transform().rotation());
  // Skips jumps such as the wrap from 359 to 1 degree, or a heading that changed while the aid was
  // paused in the air.
  if (std::fabs(oldRotation - yaw) < 10.0f) {
    const core::Quat turn =
        core::FromAxisAngle(core::kVecUp, (yaw - oldRotation) * steerHelperLinearVelStrength / 2.0f);
    rigid->SetVelocity(turn * rigid->velocity());
  }
  // Updated even when the turn was skipped, so the next step compares against a fresh heading.
  oldRotation = yaw;
}

void Mox_CarControllerV3::TractionHelper() {
  if (rigid == nullptr) return;
  const core::Vec3 up = transform().up();
  const core::Vec3 vel = rigid->velocity();
  // Removes the vertical part, leaving the direction of travel in the car's own floor plane.
  const core::Vec3 v = core::Normalized(vel - up * glm::dot(vel, up));
  // The clamp matters because rounding can push the product slightly beyond 1, where asin returns
  // NaN.
  angle = -std::asin(Clamp(glm::dot(glm::cross(transform().forward(), v), up), -1.0f, 1.0f));
  angularVelo = rigid->angularVelocity().y;
  for (Mox_WheelCollider* w : {FL(), FR()}) {
    if (w == nullptr) continue;
    // Opposite signs of slide angle and wheel angle reduce the front side grip. A yaw rate of 2 at
    // strength 0.1 gives 0.8; otherwise the grip is restored to 1.
    w->tractionHelpedSidewaysStiffness =
        angle * w->steerAngle < 0.0f ? 1.0f - Clamp01(tractionHelperStrength * std::fabs(angularVelo)) : 1.0f;
  }
}

void Mox_CarControllerV3::AntiRollBars() {
  if (rigid == nullptr) return;
  // Suspension travel as a fraction: 0 is fully compressed and 1 fully extended, which is also the
  // answer for a wheel in the air. A contact 0.45 below the wheel with radius 0.35 and suspension
  // distance 0.2 gives 0.5.
  const auto travel = [](Mox_WheelCollider* w) {
    if (w == nullptr || !w->isGrounded || w->WC() == nullptr) return 1.0f;
    const engine::WheelCollider& wc = *w->WC();
    const float y = w->transform().InverseTransformPoint(w->wheelHit.point).y;
    return wc.suspensionDistance > 0.0f ? (-y - wc.radius) / wc.suspensionDistance : 1.0f;
  };
  const auto push = [&](Mox_WheelCollider* w, float f) {
    // A wheel in the air receives no force, though its grounded partner still does.
    if (w == nullptr || !w->isGrounded || f == 0.0f) return;
    rigid->AddForceAtPosition(w->transform().up() * f, w->transform().position());
  };
  Mox_WheelCollider *fl = FL(), *fr = FR(), *rl = RL(), *rr = RR();
  // All four travels are read before any force is applied, so each pair works from the same state.
  const float tFL = travel(fl), tFR = travel(fr), tRL = travel(rl), tRR = travel(rr);
  // Travels of 0.3 left and 0.5 right give -1000: the compressed left side is pushed up by 1000
  // and the right side down by the same amount.
  float f = (tFL - tFR) * antiRollFrontHorizontal;
  push(fl, -f);
  push(fr, f);
  f = (tRL - tRR) * antiRollRearHorizontal;
  push(rl, -f);
  push(rr, f);
  f = (tFL - tRL) * antiRollVertical;
  push(fl, -f);
  push(rl, f);
  f = (tFR - tRR) * antiRollVertical;
  push(fr, -f);
  push(rr, f);
}

void Mox_CarControllerV3::DriftVariables() {
  const float rearRightSlip = RR() != nullptr ? RR()->wheelHit.sidewaysSlip : 0.0f;
  // Uses the flag from the previous step, as it is refreshed only on the next line. A slip of 0.4
  // then yields a drift angle of 0.3.
  driftAngle = (speed > 1.0f && driftingNow) ? rearRightSlip * 0.75f : 0.0f;
  driftingNow = std::fabs(rearRightSlip) > 0.25f;
}

void Mox_CarControllerV3::RevLimiter() {
  // Cutting and restoring use different limits so the gas does not flicker: with a red line of
  // 7000 it cuts at 7350 and returns below 7000. In between the flag keeps its value.
  if (useRevLimiter && engineRPM >= maxEngineRPM * 1.05f) {
    cutGas = true;
  } else if (engineRPM < maxEngineRPM) {
    cutGas = false;
  }
}

// ---- frame-step pieces ----------------------------------------------------------------

void Mox_CarControllerV3::Clutch() {
  const float dt = clock().deltaTime;
  // Idle support fades as the revs rise: 1 at standstill, 0.5 at 500 rpm and 0 at the default
  // 1000.
  idleInput = engineRunning ? Lerp(1.0f, 0.0f, engineRPM / minEngineRPM) : 0.0f;
  if (speed > 10.0f) {
    // A clutchInput of 1 is fully open and 0 fully closed. At speed it eases open for a shift and
    // closes again afterwards.
    clutchInput = cutGas ? 1.0f : Lerp(clutchInput, changingGear ? 1.0f : 0.0f, dt * 10.0f);
  } else if (cutGas) {
    clutchInput = 1.0f;
  } else {
    const float rear = ((RL() ? RL()->wheelRPMToSpeed : 0.0f) + (RR() ? RR()->wheelRPMToSpeed : 0.0f)) / 2.0f;
    // Pulling away: without gas the clutch heads for fully open. At full gas the target is 0.2 at
    // rest, 0.1 with the rear wheels at 5 km/h and 0 at 10.
    const float target = Lerp(1.0f, Lerp(0.2f, 0.0f, rear / 10.0f), std::fabs(_gasInput()));
    clutchInput = Lerp(clutchInput, target, dt * 50.0f);
  }
  // Overrides the easing above, so a pulled handbrake does not work against the engine.
  if (cutGas || handbrakeInput >= 0.1f) clutchInput = 1.0f;
  clutchInput = Clamp01(clutchInput);
}

void Mox_CarControllerV3::GearBox() {
  const float vz = ForwardVelocity();
  // The brake pedal engages reverse once the car has nearly stopped, then acts as throttle.
  // Releasing it while nearly stopped returns to gear 0.
  if (brakeInput > 0.9f && vz < 1.0f && canGoReverseNow && !changingGear && direction != -1) {
    ChangeGear(-1);
  } else if (brakeInput < 0.1f && vz > -1.0f && direction == -1 && !changingGear) {
    ChangeGear(0);
  }
  if (!gearSpeed.empty()) {
    const size_t g = static_cast<size_t>(std::clamp(currentGear, 0, static_cast<int>(gearSpeed.size()) - 1));
    // ChangeGear() sets changingGear at once, so a change begun above blocks this one. The check
    // for positive wheel rpm keeps a car rolling backwards from shifting up.
    if (currentGear < totalGears - 1 && !changingGear && speed >= gearSpeed[g] * 0.7f && FL() != nullptr &&
        FL()->rpm > 0.0f && g + 1 < gearSpeed.size()) {
      // Up and down limits are kept apart to avoid hunting. With six generated gears and 220 km/h,
      // gear 0 shifts up at about 25.7 km/h and gear 1 drops back below about 18.3.
      ChangeGear(currentGear + 1);
    } else if (currentGear >= 1 && g >= 1 && !changingGear && speed < gearSpeed[g - 1] * 0.5f && direction != -1) {
      ChangeGear(currentGear - 1);
    }
  }
  ReversingSound();
}

void Mox_CarControllerV3::NOS() {
  // With the engine off or still starting, the reserve neither drains nor recharges.
  if (!useNOS || !engineRunning || engineStarting) return;
  const float dt = clock().deltaTime;
  // Tests the raw gas pedal, so the brake pedal that drives the car in reverse does not spend
  // nitro. A full default reserve of 100 lasts 5 seconds.
  const bool boosting = boostInput > 1.5f && gasInput >= 0.8f && boostCur > 0.0f;
  if (boosting) {
    boostCur -= dt * boostUsageRate;
    boostLastUse = clock().time;
  } else if (clock().time - boostLastUse > boostRechargeCooldown) {
    boostCur += dt * boostRechargeRate;
  }
  NOSSoundStep(boosting);
  // Corrects the overshoot of the last drain or recharge step, keeping the reserve within
  // 0..boostMax.
  boostCur = Clamp(boostCur, 0.0f, boostMax);
}

void Mox_CarControllerV3::ResetCar() {
  if (rigid == nullptr) return;
  const float roll = core::EulerRoll(transform().rotation());
  // Roll is read as 0..360, so this range means tilted by more than 60 degrees to either side.
  if (speed < 5.0f && !rigid->isKinematic && roll > 60.0f && roll < 300.0f) {
    resetTime += clock().deltaTime;
    if (resetTime > 3.0f) {
      // Keeps the heading and clears pitch and roll; the lift by 1 on the next line gives the
      // wheels room above the ground.
      transform().SetRotation(core::Euler({0.0f, transform().localEulerAngles().y, 0.0f}));
      transform().SetPosition(transform().position() + core::Vec3(0.0f, 1.0f, 0.0f));
      resetTime = 0.0f;
    }
  }
}

void Mox_CarControllerV3::TorqueCurve() {
  // Rebuilds only after maxspeed has changed since the last build. defMaxSpeed starts at 0, so the
  // first call with a nonzero maxspeed goes through.
  if (defMaxSpeed == maxspeed) return;
  if (totalGears <= 0) {
    core::Log::Error("You are trying to set your vehicle gear to 0 or below! Why you trying to do this???");
    totalGears = 1;
    return;
  }
  const int n = totalGears;
  engineTorqueCurve.assign(static_cast<size_t>(n),
                           core::Curve(std::vector<core::Keyframe>{core::Keyframe{0.0f, 1.0f}}));
  currentGear = 0;
  if (autoGenerateTargetSpeedsForChangingGear) gearSpeed.assign(static_cast<size_t>(n), 0.0f);
  // A hand-made list that is too short is padded, because the loop below indexes one entry per
  // gear.
  if (gearSpeed.size() < static_cast<size_t>(n)) gearSpeed.resize(static_cast<size_t>(n), maxspeed);
  const float fn = static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    const auto idx = static_cast<size_t>(i);
    const float fi = static_cast<float>(i);
    // Spreads the gears evenly: with six gears and 220 km/h, index 2 tops out at 110.
    if (autoGenerateTargetSpeedsForChangingGear) gearSpeed[idx] = maxspeed * (fi + 1.0f) / fn;
    core::Curve& curve = engineTorqueCurve[idx];
    if (i == 0) {
      // The first gear pulls fully up to a third of its speed, then falls to 0.15 at the top.
      curve.SetKeys({core::Keyframe{0.0f, 1.0f}});
      curve.AddKey(gearSpeed[idx] / 3.0f, 1.0f);
      curve.AddKey(gearSpeed[idx], 0.15f);
    } else {
      // Higher gears start weak and peak where the previous gear ends. For index 2 of six at 220
      // km/h the keys are 0.125 at 0, 0.75 at about 73.3 and 0.15 at 110.
      curve.SetKeys({core::Keyframe{0.0f, 0.25f * (1.0f - (fi + 1.0f) / fn)}});
      curve.AddKey(maxspeed * fi / fn, 1.0f - 0.75f * fi / fn);
      curve.AddKey(gearSpeed[idx], 0.15f);
    }
    defMaxSpeed = maxspeed;
  }
}

// ---- wreck -----------------------------------------------------------------------------

void Mox_CarControllerV3::Destroy() {
  if (destroyed) return;
  canControl = false;
  // Has to be read before the loop below removes the driver components, CarPlayer among them.
  const bool player = HasComponentNamed(entity(), "CarPlayer");
  if (GameManagerBase* mode = GameManagerBase::Instance()) mode->DestroyedCar(entity(), player);
  for (const auto& c : entity().components()) {
    for (const char* name : kDriverComponents) {
      if (c->alive() && c->type().name == name) scene().Destroy(*c);
    }
  }
  gasInput = 0.0f;
  brakeInput = 0.1f;
  steerInput = 0.0f;
  handbrakeInput = 0.0f;
  GameSettings* settings = GameSettings::I();
  SetLayerRecursive(entity(), settings != nullptr ? settings->layerDestroyed : 17);
  engineRunning = false;
  fuelInput = 0.0f;
  // One last run of both steps while destroyed is still false, so the wheels receive the shut-down
  // state. It must come before the wheels are destroyed and the flag is set.
  FrameStep();
  PhysicsStepBody();
  SwitchOffSounds();
  for (Mox_WheelCollider* w : {FL(), FR(), RL(), RR()}) {
    if (w != nullptr) w->Destroy();
  }
  if (Mox_Exhaust* e = exhaust.get()) {
    e->Destroy();
    exhaust.reset();
  }
  destroyed = true;
  highestSlipWC = nullptr;  // its wheel is on its way out
  if (ParticleManager* pm = ParticleManager::I()) {
    const auto make = [&](int id) {
      const engine::ParticleEmitter* t = pm->Emitter(id);
      // If the manager has no emitter for this id, the effect falls back to zero emission and a
      // lifetime of 1.
      return pm->AddCustomPS(id, true, t ? t->maxEmissionRate() : 0.0f, t ? t->lifetime.y : 1.0f,
                             t ? t->startColor : engine::Color{}, {3.0f, 3.0f}, t ? t->startSpeed.y : 0.0f);
    };
    // The handles are kept so FrameStep() can move the effects with the wreck and OnDestroy() can
    // remove them.
    psS = make(ParticleManager::IdSmoke);
    psF = make(ParticleManager::IdFire);
  }
  if (engine::Transform* colliderChild = transform().Find("Collider")) {
    if (auto* collider = colliderChild->entity().GetComponent<engine::Collider>()) {
      if (settings != nullptr && settings->materialDestroyed)
        collider->SetMaterial(settings->materialDestroyed.shared());
    }
  }
}

VAROKETT_COMPONENT(Mox_CarControllerV3);

}  // namespace game
