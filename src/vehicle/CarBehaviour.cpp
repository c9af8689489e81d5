/*
 * Fits a car controller to a driving preset. PresetFor picks a constant table of switches, ranges,
 * minimums and tyre values, and ApplyCarBehaviourSetting writes it to the controller first and
 * then to each wheel. Ranges and minimums only move values that fall outside them, so a car's own
 * tuning survives where the preset allows it. Tyre curves start from the friction the engine's
 * wheel collider holds at that moment.
 */
#include "vehicle/CarBehaviour.h"

#include <optional>

#include "core/Log.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"

namespace game {
namespace {

// Lower bound first: with hi < lo a value below lo still becomes lo.
float ClampPreset(float v, float lo, float hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}

struct Range {
  float lo, hi;
};
struct Curve4 {
  float exSlip, exValue, asSlip, asValue;
};

// An empty optional leaves the car's value alone, while false switches a helper off, so the code
// that applies a preset tests for presence, not for the value. The anti-roll minimum, tyre curves
// and force point range are not optional and reach every car. The tables fill these fields by
// position: a field added or moved here must be matched in each of them.
struct Preset {
  std::optional<bool> steeringHelper, tractionHelper, abs, tcs, esp, counterSteer;
  std::optional<Range> linearVel, angularVel, tractionStrength, highSteer, gearDelay;
  bool highSteerAtSpeed = false;  // clamp [100, maxspeed]
  std::optional<float> minEngineTorque;
  float minAntiRoll;
  Curve4 forward, sideways;
  Range forceAppPoint;
};

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid.
const Preset& PresetFor(CarBehaviourType type) {
  static const Preset kSemiArcade{true,
                                  true,
                                  {},
                                  {},
                                  {},
                                  {},
                                  Range{0.2f, 1},
                                  Range{0.35f, 1},
                                  Range{0.25f, 1},
                                  {},
                                  {},
                                  false,
                                  {},
                                  5000,
                                  {0.2f, 2, 2, 2},
                                  {0.25f, 2, 2, 2},
                                  {0.35f, 1}};
  static const Preset kDrift{false,
                             false,
                             false,
                             false,
                             false,
                             true,
                             {},
                             {},
                             {},
                             Range{40, 50},
                             Range{0, 0.15f},
                             true,
                             5000.0f,
                             3500,
                             {0.25f, 1, 0.8f, 0.5f},
                             {0.4f, 1, 0.5f, 0.75f},
                             {0.1f, 1}};
  // Range{1, 1} pins the angular helper strength to exactly 1, whatever the car had.
  static const Preset kArcade{
      true,      true,          false,          true, false, {},    Range{0.5f, 1},  Range{1, 1},
      {},        Range{30, 50}, Range{0, 0.1f}, true, {},    50000, {0.2f, 2, 2, 2}, {0.25f, 2, 2, 2},
      {0.35f, 1}};
  static const Preset kRacing{true,
                              true,
                              {},
                              true,
                              {},
                              {},
                              Range{0.25f, 1},
                              Range{0.25f, 1},
                              Range{0.25f, 1},
                              {},
                              {},
                              false,
                              {},
                              10000,
                              {0.2f, 1, 0.8f, 0.75f},
                              {0.3f, 1, 0.25f, 0.75f},
                              {0.25f, 1}};
  // On the controller itself this only turns TCS on and raises anti-roll to at least 2500; the
  // rest of its effect is on the wheels.
  static const Preset kSimulator{{},
                                 {},
                                 {},
                                 true,
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 {},
                                 false,
                                 {},
                                 2500,
                                 {0.2f, 1, 0.8f, 0.75f},
                                 {0.25f, 1, 0.5f, 0.75f},
                                 {0.1f, 1}};
  switch (type) {
    case CarBehaviourType::Drift: return kDrift;
    case CarBehaviourType::Arcade: return kArcade;
    case CarBehaviourType::Racing: return kRacing;
    case CarBehaviourType::Simulator: return kSimulator;
    // Leaves the switch for the return below, so a value outside the enum gets SemiArcade too.
    case CarBehaviourType::SemiArcade: break;
  }
  return kSemiArcade;
}

}  // namespace

void ApplyCarBehaviourSetting(Mox_CarControllerV3& car, CarBehaviourType type) {
  const Preset& p = PresetFor(type);
  if (p.steeringHelper) car.steeringHelper = *p.steeringHelper;
  if (p.tractionHelper) car.tractionHelper = *p.tractionHelper;
  if (p.abs) car.ABS = *p.abs;
  if (p.tcs) car.TCS = *p.tcs;
  if (p.esp) car.ESP = *p.esp;
  if (p.counterSteer) car.applyCounterSteering = *p.counterSteer;

  if (p.linearVel)
    car.steerHelperLinearVelStrength = ClampPreset(car.steerHelperLinearVelStrength, p.linearVel->lo, p.linearVel->hi);
  if (p.angularVel)
    car.steerHelperAngularVelStrength =
        ClampPreset(car.steerHelperAngularVelStrength, p.angularVel->lo, p.angularVel->hi);
  if (p.tractionStrength)
    car.tractionHelperStrength =
        ClampPreset(car.tractionHelperStrength, p.tractionStrength->lo, p.tractionStrength->hi);
  if (p.highSteer) car.highspeedsteerAngle = ClampPreset(car.highspeedsteerAngle, p.highSteer->lo, p.highSteer->hi);
  // The upper bound is the car's own maxspeed. With maxspeed 240, a setting of 60 becomes 100 and
  // 300 becomes 240; with maxspeed 80, 60 still becomes 100 but 120 becomes 80.
  if (p.highSteerAtSpeed)
    car.highspeedsteerAngleAtspeed = ClampPreset(car.highspeedsteerAngleAtspeed, 100.0f, car.maxspeed);
  // A minimum, not a fixed value: under Drift a torque of 3000 becomes 5000, while 6000 stays.
  if (p.minEngineTorque) car.engineTorque = std::max(car.engineTorque, *p.minEngineTorque);
  car.antiRollFrontHorizontal = std::max(car.antiRollFrontHorizontal, p.minAntiRoll);
  car.antiRollRearHorizontal = std::max(car.antiRollRearHorizontal, p.minAntiRoll);
  if (p.gearDelay) car.gearShiftingDelay = ClampPreset(car.gearShiftingDelay, p.gearDelay->lo, p.gearDelay->hi);

  for (const auto& ref : car.allWheelColliders) {
    Mox_WheelCollider* wheel = ref.get();
    if (wheel != nullptr) wheel->Setup();
    engine::WheelCollider* wc = wheel != nullptr ? wheel->WC() : nullptr;
    // A wheel that has no engine collider even after Setup() keeps its old curves.
    if (wc == nullptr) continue;
    // The curves go to the wheel's own fields first; whether the collider gets them too is settled
    // at the end of the loop.
    wheel->forwardFrictionCurve = Mox_WheelCollider::SetFrictionCurves(
        wc->forwardFriction, p.forward.exSlip, p.forward.exValue, p.forward.asSlip, p.forward.asValue);
    wheel->sidewaysFrictionCurve = Mox_WheelCollider::SetFrictionCurves(
        wc->sidewaysFriction, p.sideways.exSlip, p.sideways.exValue, p.sideways.asSlip, p.sideways.asValue);
    wc->forceAppPointDistance = ClampPreset(wc->forceAppPointDistance, p.forceAppPoint.lo, p.forceAppPoint.hi);
    // Checked for each wheel yet logged once at most, since the first usable wheel turns the drive
    // to RWD. Without a usable wheel the drive type stays as it was.
    if (type == CarBehaviourType::Drift && car.driveType == Mox_CarControllerV3::DriveType::FWD) {
      core::Log::Error("Current behavior mode is ''Drift'', but your vehicle named " + car.entity().name() +
                       " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. Setting it to *RWD* now. ");
      car.driveType = Mox_CarControllerV3::DriveType::RWD;
    }
    // SemiArcade leaves the collider's friction and the wheel's org stiffness values as they were.
    // The other presets record the new stiffness in the org fields and hand the curves to the
    // collider.
    if (type != CarBehaviourType::SemiArcade) {
      wheel->orgForwardStiffness = wheel->forwardFrictionCurve.stiffness;
      wheel->orgSidewaysStiffness = wheel->sidewaysFrictionCurve.stiffness;
      wc->forwardFriction = wheel->forwardFrictionCurve;
      wc->sidewaysFriction = wheel->sidewaysFrictionCurve;
    }
  }
}

}  // namespace game
