// The controller's formulas, one at a time, on a car standing on the physics ground.
#include <gtest/gtest.h>

#include "CarFixture.h"
#include "vehicle/CarBehaviour.h"

namespace game::test {
namespace {

// Lays the asphalt before a test makes its car, so that Settle has ground to put the wheels on.
class Controller : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    Floor("Asphalt");
  }
  // A settled car whose drivetrain passes torque straight through: clutch closed, full
  // gas, flat torque curves, no boost.
  Mox_CarControllerV3& DirectDriveCar() {
    Mox_CarControllerV3& car = Car();
    // Settling comes before the inputs are set. No step runs afterwards, so the values below reach
    // the method under test unchanged.
    Settle();
    car.clutchInput = 0.0f;
    car.gasInput = 1.0f;
    car.direction = 1;
    car.currentGear = 0;
    car.boostCur = 0.0f;
    // A single key at height 1 makes the curve 1 at every speed, so the gear in use does not alter
    // the torque.
    for (auto& curve : car.engineTorqueCurve) curve.SetKeys({core::Keyframe{0.0f, 1.0f}});
    return car;
  }
};

TEST_F(Controller, TractionControlCutsTorqueBySlip) {
  Mox_CarControllerV3& car = DirectDriveCar();
  Mox_WheelCollider& w = *car.RearLeftWheelCollider;
  // The engine torque is 3000 here. Row by row: slip 0.5 turns 3000 into 1500; slip 0.9 would
  // leave 150 of 1500, so the floor 3000 / 4 = 750 applies; slip -0.2 gives 1500 * 0.8 = 1200
  // without reporting tcsAct; and 5000 is limited to 3000.
  struct Row {
    float rpm, slip, torque, expected;
    bool tcsAct;
  } rows[] = {
      {200, 0.5f, 3000, 1500, true},    // cut by half the slip
      {200, 0.9f, 1500, 750, true},     // never below a quarter of the engine torque
      {50, 0.9f, 1500, 1500, false},    // a slow wheel is left alone
      {200, 0.2f, 1500, 1500, false},   // light wheelspin keeps the torque
      {200, -0.2f, 1500, 1200, false},  // a wheel turning slower than the road gets less
      {-300, 0.0f, 5000, 3000, false},  // never more than the engine torque
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "rpm " << r.rpm << " slip " << r.slip << " torque " << r.torque);
    // The measured values go into the wrapper wheel, while the result is read from the engine's
    // collider behind WC(). No frame may run in between, or it would measure the wheel again.
    w.rpm = r.rpm;
    w.wheelHit.forwardSlip = r.slip;
    car.ApplyMotorTorque(w, r.torque);
    EXPECT_NEAR(w.WC()->motorTorque, r.expected, 0.5f);
    EXPECT_EQ(car.TCSAct, r.tcsAct);
  }
  // With the aid off the same slip of 0.9, which cost half the torque above, takes nothing away.
  car.TCS = false;
  w.rpm = 500;
  w.wheelHit.forwardSlip = 0.9f;
  car.ApplyMotorTorque(w, 1500);
  EXPECT_NEAR(w.WC()->motorTorque, 1500, 0.5f);
  // Above the top speed nothing drives the wheels.
  car.speed = car.maxspeed + 1.0f;
  car.ApplyMotorTorque(w, 1500);
  EXPECT_EQ(w.WC()->motorTorque, 0.0f);
}

TEST_F(Controller, AntiLockReleasesALockingWheel) {
  Mox_CarControllerV3& car = Car();
  Settle();
  Mox_WheelCollider& w = *car.FrontLeftWheelCollider;
  // The wheel is released when |slip|, multiplied by the torque capped at 1, reaches 0.35. With
  // 2500 the factor is 1, so 0.35 releases and 0.34 does not. With a torque of 0.5 and slip -0.5
  // the product is 0.25, so the brake stays on. Releasing means zero torque, not a reduced one.
  struct Row {
    bool abs;
    float slip, torque, handbrake, expected;
  } rows[] = {
      {true, -0.35f, 2500, 0.0f, 0},     // locking: released for this step
      {true, -0.34f, 2500, 0.0f, 2500},  // just below the threshold
      {true, 0.6f, 2500, 0.0f, 0},       // either direction of slip
      {true, -0.5f, 2500, 0.5f, 2500},   // the handbrake is never released
      {true, -0.5f, 0.5f, 0.0f, 0.5f},   // a light touch scales the test: 0.25 < 0.35
      {false, -1.0f, 2500, 0.0f, 2500},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "slip " << r.slip << " torque " << r.torque << " handbrake " << r.handbrake);
    car.ABS = r.abs;
    car.handbrakeInput = r.handbrake;
    w.wheelHit.forwardSlip = r.slip;
    car.ApplyBrakeTorque(w, r.torque);
    EXPECT_FLOAT_EQ(w.WC()->brakeTorque, r.expected);
  }
}

TEST_F(Controller, StabilityAidBrakesTheWheelsThatStraightenTheCar) {
  Mox_CarControllerV3& car = Car();
  Settle();
  // With anti-lock on, a corrected wheel could be released again and hide the torque this test
  // measures.
  car.ABS = false;  // the corrections alone
  Mox_WheelCollider *fl = car.FrontLeftWheelCollider.get(), *fr = car.FrontRightWheelCollider.get(),
                    *rl = car.RearLeftWheelCollider.get(), *rr = car.RearRightWheelCollider.get();
  // The aid adds up the slips of a pair. Front 0.2 gives 0.4, past the limit of 0.25, and a rear
  // slip of 0.3 gives 0.6, hence 2500 * 0.5 * 0.6 = 750 on one front wheel. Front 0.1 gives 0.2,
  // below the limit, so the sliding rear pair means understeer and one rear wheel gets 2500 * 0.5
  // * 0.2 = 250. The sign picks the side. When both pairs slide, only oversteer is reported.
  struct Row {
    float front, rear;  // sideways slip of each wheel of the pair
    bool over, under;
    float brakeFL, brakeFR, brakeRL, brakeRR;
  } rows[] = {
      // |front pair| >= 0.25: oversteer, the fronts brake against the rear slip.
      {0.2f, 0.3f, true, false, 0, 2500 * 0.5f * 0.6f, 0, 0},
      {0.2f, -0.3f, true, false, 2500 * 0.5f * 0.6f, 0, 0, 0},
      // Only the rear pair slides: understeer, the rears brake by the front slip.
      {0.1f, 0.2f, false, true, 0, 0, 2500 * 0.5f * 0.2f, 0},
      {-0.1f, 0.2f, false, true, 0, 0, 0, 2500 * 0.5f * 0.2f},
      {0.05f, 0.05f, false, false, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "front " << r.front << " rear " << r.rear);
    // Cleared for each row, so that a torque left over from the row before cannot be taken for a
    // result of this one.
    for (auto* w : {fl, fr, rl, rr}) w->WC()->brakeTorque = 0.0f;
    fl->wheelHit.sidewaysSlip = fr->wheelHit.sidewaysSlip = r.front;
    rl->wheelHit.sidewaysSlip = rr->wheelHit.sidewaysSlip = r.rear;
    car.ESPCheck();
    EXPECT_NEAR(car.frontSlip, 2 * r.front, 1e-6f);
    EXPECT_EQ(car.overSteering, r.over);
    EXPECT_EQ(car.underSteering, r.under);
    EXPECT_NEAR(fl->WC()->brakeTorque, r.brakeFL, 0.01f);
    EXPECT_NEAR(fr->WC()->brakeTorque, r.brakeFR, 0.01f);
    EXPECT_NEAR(rl->WC()->brakeTorque, r.brakeRL, 0.01f);
    EXPECT_NEAR(rr->WC()->brakeTorque, r.brakeRR, 0.01f);
  }
}

TEST_F(Controller, CounterSteeringAddsTheDriftAngleOutsideFirstGear) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.canControl = false;  // the test sets every input itself
  // The drift angle is three quarters of the rear right slip: -0.4 gives -0.3, and the wheels turn
  // 40 * (0.5 - 0.3) = 8 degrees. In the last row 1 + 0.6 would ask for 64 degrees and is held at
  // 40. Gear 0 is first gear.
  struct Row {
    bool counterSteer;
    int gear;
    float steer, rearRightSlip, expectedAngle;
  } rows[] = {
      {true, 1, 0.5f, -0.4f, 40 * (0.5f - 0.3f)},
      {true, 0, 0.5f, -0.4f, 40 * 0.5f},  // first gear steers as the driver says
      {false, 2, 0.5f, -0.4f, 40 * 0.5f},
      {true, 3, 1.0f, 0.8f, 40},  // clamped to the current maximum
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "gear " << r.gear << " slip " << r.rearRightSlip);
    car.applyCounterSteering = r.counterSteer;
    car.currentGear = r.gear;
    car.speed = 60.0f;
    // DriftVariables gives an angle only if the step before was already drifting, so the flag has
    // to be set for each row.
    car.driftingNow = true;
    car.RearRightWheelCollider->wheelHit.sidewaysSlip = r.rearRightSlip;
    car.DriftVariables();
    EXPECT_NEAR(car.driftAngle, r.rearRightSlip * 0.75f, 1e-5f);
    // Set by hand just before Steering(). At 60 km/h Engine() would make the maximum 25 degrees
    // and spoil the round numbers.
    car.steerAngle = 40.0f;
    car.steerInput = r.steer;
    car.Steering();
    EXPECT_NEAR(car.FrontLeftWheelCollider->WC()->steerAngle, r.expectedAngle, 1e-4f);
    EXPECT_NEAR(car.FrontRightWheelCollider->WC()->steerAngle, r.expectedAngle, 1e-4f);
  }
  // Not drifting on the previous step: no drift angle yet.
  car.driftingNow = false;
  // The slip of 0.8 from the last row is still on the wheel. The first drifting step therefore
  // only raises the flag, and the angle would follow on the next.
  car.DriftVariables();
  EXPECT_EQ(car.driftAngle, 0.0f);
  EXPECT_TRUE(car.driftingNow);
}

TEST_F(Controller, MaximumWheelAngleFallsWithSpeed) {
  Mox_CarControllerV3& car = Car();
  Settle();
  // The angle falls in a straight line from 40 degrees at rest to 15 at 100 km/h, a quarter of a
  // degree per km/h: at 50 it is 40 - 12.5 = 27.5. Beyond 100 it stays at 15.
  for (auto [kmh, expected] :
       {std::pair{0.0f, 40.0f}, std::pair{50.0f, 27.5f}, std::pair{100.0f, 15.0f}, std::pair{180.0f, 15.0f}}) {
    car.speed = kmh;
    car.Engine();
    EXPECT_NEAR(car.steerAngle, expected, 1e-4f) << kmh << " km/h";
  }
}

TEST_F(Controller, GearCurvesFollowTheTopSpeed) {
  Mox_CarControllerV3& car = Car();
  // The top speed of 220 is split evenly over six gears, so gear i ends at 220 * (i + 1) / 6.
  const float expected[] = {36.67f, 73.33f, 110.0f, 146.67f, 183.33f, 220.0f};
  ASSERT_EQ(car.gearSpeed.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(car.gearSpeed[i], expected[i], 0.01f) << "gear " << i;
  // First gear pulls fully up to a third of its speed, about 12.2 km/h, and has fallen to 0.15 at
  // its end.
  EXPECT_FLOAT_EQ(car.engineTorqueCurve[0].Evaluate(0.0f), 1.0f);
  EXPECT_NEAR(car.engineTorqueCurve[0].Evaluate(36.67f / 3.0f), 1.0f, 1e-4f);
  EXPECT_NEAR(car.engineTorqueCurve[0].Evaluate(36.67f), 0.15f, 1e-4f);
  EXPECT_NEAR(car.engineTorqueCurve[0].Evaluate(300.0f), 0.15f, 1e-4f);  // held past the last key
  // Third gear is weak from standstill, 0.25 * 0.5 = 0.125, and reaches 0.75 at 73.33 km/h, the
  // speed where second gear ends. This is what makes starting in a high gear slow.
  EXPECT_NEAR(car.engineTorqueCurve[2].Evaluate(0.0f), 0.25f * (1.0f - 3.0f / 6.0f), 1e-4f);
  EXPECT_NEAR(car.engineTorqueCurve[2].Evaluate(220.0f * 2 / 6), 1.0f - 0.75f * 2 / 6, 1e-4f);

  car.defMaxSpeed = 0.0f;
  // Zero gears would leave nothing to divide the top speed by. TorqueCurve() reports it and
  // carries on with one gear.
  car.totalGears = 0;
  car.TorqueCurve();
  EXPECT_TRUE(world.log().Contains(
      core::LogLevel::Error, "You are trying to set your vehicle gear to 0 or below! Why you trying to do this???"));
  EXPECT_EQ(car.totalGears, 1);
}

TEST_F(Controller, GearboxShiftsAtItsThresholdsAfterTheDelay) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.canControl = false;  // the frame step leaves the gearbox to the test
  // First gear ends at 36.67 km/h. Shifting up needs more than 0.7 * 36.67 = 25.67, so 25.7 shifts
  // and 25.6 does not. Shifting down needs less than 0.5 * 36.67 = 18.33, so 18.3 shifts and 18.4
  // does not. The gap between the two keeps the box from hunting back and forth.
  struct Row {
    float speed;
    int gear;
    float frontLeftRpm;
    int expectedGear;
  } rows[] = {
      {25.7f, 0, 100, 1},  {25.6f, 0, 100, 0}, {25.7f, 0, 0, 0},  // up at 0.7 of the gear's speed, wheels turning
      {18.3f, 1, 100, 0},  {18.4f, 1, 100, 1},                    // down below half the lower gear's speed
      {250.0f, 5, 900, 5},                                        // no gear above the top one
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.speed << " km/h in gear " << r.gear);
    car.currentGear = r.gear;
    car.direction = 1;
    car.changingGear = false;
    car.speed = r.speed;
    car.FrontLeftWheelCollider->rpm = r.frontLeftRpm;
    car.GearBox();
    // The flag goes up within the GearBox() call, while currentGear keeps its old value until the
    // delay is over.
    EXPECT_EQ(car.changingGear, r.expectedGear != r.gear);
    // The two runs close in on the delay: the change is unfinished after 0.3 s and done after 0.4
    // s.
    Run(0.3f);
    EXPECT_EQ(car.currentGear, r.gear);  // still under way
    Run(0.1f);
    EXPECT_EQ(car.currentGear, r.expectedGear);
    EXPECT_FALSE(car.changingGear);
  }
}

TEST_F(Controller, DisablingTheCarAbandonsAGearChange) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.canControl = false;
  car.ChangeGear(2);
  // Switched off with the change still pending. The half second that follows is longer than a
  // shift takes, so a change that had survived would have arrived by then.
  car.SetEnabled(false);
  Run(0.5f);
  car.SetEnabled(true);
  // Keeping the old gear is not enough; the flag must be down too, or the car would come back
  // claiming a shift that never ends.
  EXPECT_FALSE(car.changingGear);
  EXPECT_EQ(car.currentGear, 0);
}

TEST_F(Controller, RevLimiterCutsAboveTheRedLineAndHolds) {
  Mox_CarControllerV3& car = Car();
  // The limiter has two thresholds. It cuts from 7350 rpm and, once cutting, goes on at 7100 and
  // lets go by 6999. The result therefore depends on the state before, and each row sets it. A
  // single threshold would make the engine stutter around the red line.
  struct Row {
    bool limiter;
    float rpm;
    bool before, after;
  } rows[] = {
      {true, 7350, false, true}, {true, 7349, false, false},  {true, 7100, true, true},
      {true, 6999, true, false}, {false, 8000, false, false},
  };
  for (const Row& r : rows) {
    car.useRevLimiter = r.limiter;
    car.engineRPM = r.rpm;
    car.cutGas = r.before;
    car.RevLimiter();
    EXPECT_EQ(car.cutGas, r.after) << r.rpm << " rpm";
    // A cut engine gets no gas and no brake.
    if (car.cutGas) {
      // Both pedals are fully down, so the zeros below come from the cut and not from missing
      // input.
      car.gasInput = car.brakeInput = 1.0f;
      EXPECT_EQ(car._gasInput(), 0.0f);
      EXPECT_EQ(car._brakeInput(), 0.0f);
    }
  }
}

TEST_F(Controller, NitroDrainsInFiveSecondsAndRefillsAfterTheCooldown) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.boostCur = car.boostMax;
  car.gasInput = 1.0f;
  // 2.5 is the pressed nitro button and 1 the position at rest.
  car.boostInput = 2.5f;
  const double start = world.scene().clock().time;
  bool nitroHeard = false;
  // The clock limit of 6 s ends the loop if the tank never drains; the check on 5 s then fails
  // instead of the test hanging.
  while (car.boostCur > 0.0f && world.scene().clock().time - start < 6.0) {
    world.Advance(1);
    nitroHeard = nitroHeard || car.NOSSound->isPlaying();
  }
  EXPECT_TRUE(nitroHeard);
  EXPECT_NEAR(world.scene().clock().time - start, 5.0, 0.05);
  EXPECT_FALSE(car.IsBoosting());
  car.boostInput = 1.0f;
  // The refill waits: there is nothing yet after 0.9 s and something after 1.2 s.
  Run(0.9f);
  EXPECT_EQ(car.boostCur, 0.0f);
  EXPECT_FALSE(car.NOSSound->isPlaying());
  Run(0.3f);
  EXPECT_GT(car.boostCur, 0.0f);
  // 20 per second over the full 0.3 s would give 6. Staying below that shows the refill did not
  // begin before this last run.
  EXPECT_LT(car.boostCur, 20.0f * 0.3f);
}

TEST_F(Controller, GasStartsAStoppedEngineWithoutTorqueForASecond) {
  TestCarOptions o;
  o.runEngineAtAwake = false;
  Mox_CarControllerV3& car = Car(o);
  Settle();
  // Both flags must be down, or the start seen below could have begun before the gas was pressed.
  ASSERT_FALSE(car.engineRunning);
  ASSERT_FALSE(car.engineStarting);
  car.gasInput = 1.0f;
  // Checked after each frame, because a short burst of torque during the start would not show at
  // the end.
  for (int i = 0; i < 45; ++i) {
    world.Advance(1);
    ASSERT_EQ(car.RearLeftWheelCollider->WC()->motorTorque, 0.0f) << "frame " << i;
  }
  EXPECT_TRUE(car.engineStarting);
  Run(0.5f);
  EXPECT_TRUE(car.engineRunning);
  EXPECT_GT(car.RearLeftWheelCollider->WC()->motorTorque, 0.0f);
  Run(1.0f);
  EXPECT_FALSE(car.engineStarting);
  // The same call starts or stops the engine, depending on its state. It is running here, so it
  // stops and the fuel is gone at once, without waiting for a step.
  car.KillOrStartEngine();
  EXPECT_FALSE(car.engineRunning);
  EXPECT_EQ(car.fuelInput, 0.0f);
}

TEST_F(Controller, HeldBrakeEngagesReverseAndTheBrakePedalDrivesBack) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.brakeInput = 1.0f;
  // Reverse needs the brake held for a while: 0.3 s is too short and 0.4 s is enough. A brief stop
  // therefore does not flip the direction.
  Run(0.3f);
  EXPECT_EQ(car.direction, 1);
  Run(0.1f);
  EXPECT_EQ(car.direction, -1);
  EXPECT_EQ(car.currentGear, 0);
  Run(1.5f);
  // The velocity is turned into the car's own axes, so that negative z means backwards whichever
  // way the car faces.
  EXPECT_LT(car.transform().InverseTransformDirection(car.rigid->velocity()).z, -1.0f);
  EXPECT_TRUE(car.reversingSound->isPlaying());
  // In reverse the gas pedal brakes.
  car.gasInput = 0.6f;
  EXPECT_FLOAT_EQ(car._brakeInput(), 0.6f);
  // Braking with the gas until it rolls back slower than 1 m/s returns to forward gear 0.
  car.gasInput = 1.0f;
  // The brake pedal drives backwards while in reverse, so it has to be let go or it would work
  // against the stop.
  car.brakeInput = 0.0f;
  Run(2.0f);
  EXPECT_EQ(car.direction, 1);
  EXPECT_FALSE(car.reversingSound->isPlaying());
}

TEST_F(Controller, UndriveableCarStandsOnItsHandbrake) {
  Mox_CarControllerV3& car = Car();
  Settle();
  car.canControl = false;
  // The inputs are pressed again before each step, like a driver who keeps trying, and each step
  // must put them back to rest: gas and steering 0, handbrake and clutch 1, nitro 1.
  for (int i = 0; i < 5; ++i) {
    car.gasInput = 1.0f;
    car.steerInput = -1.0f;
    car.handbrakeInput = 0.0f;
    car.boostInput = 2.5f;
    world.Advance(1);
    EXPECT_EQ(car.gasInput, 0.0f);
    EXPECT_EQ(car.steerInput, 0.0f);
    EXPECT_EQ(car.handbrakeInput, 1.0f);
    EXPECT_EQ(car.boostInput, 1.0f);
    EXPECT_EQ(car.clutchInput, 1.0f);
  }
  EXPECT_LT(car.speed, 0.5f);
}

TEST_F(Controller, PresetsChangeOnlyWhatTheyName) {
  Mox_CarControllerV3& car = Car();
  // The creation preset reaches the colliders when the wheels become active.
  Settle(0.1f);
  EXPECT_FLOAT_EQ(car.FrontLeftWheelCollider->WC()->forwardFriction.extremumValue, 2.0f);
  EXPECT_FLOAT_EQ(car.FrontLeftWheelCollider->WC()->sidewaysFriction.extremumSlip, 0.25f);
  EXPECT_FLOAT_EQ(car.steerHelperAngularVelStrength, 0.35f);
  EXPECT_FLOAT_EQ(car.tractionHelperStrength, 0.25f);

  // The top speed is set below 100, so that the two limits on this value cross. 120 is brought
  // down to the top speed of 80, yet 60 is raised to 100. The lower limit is thus tested first and
  // may exceed the upper one, a case where std::clamp would be undefined.
  car.maxspeed = 80.0f;
  car.highspeedsteerAngleAtspeed = 120.0f;
  ApplyCarBehaviourSetting(car, CarBehaviourType::Arcade);
  EXPECT_FLOAT_EQ(car.highspeedsteerAngleAtspeed, 80.0f);
  EXPECT_FLOAT_EQ(car.steerHelperAngularVelStrength, 1.0f);
  EXPECT_FALSE(car.ABS);
  EXPECT_FLOAT_EQ(car.antiRollFrontHorizontal, 50000.0f);
  car.highspeedsteerAngleAtspeed = 60.0f;
  ApplyCarBehaviourSetting(car, CarBehaviourType::Arcade);
  EXPECT_FLOAT_EQ(car.highspeedsteerAngleAtspeed, 100.0f);

  // Anti-roll is only ever raised.
  for (auto type : {CarBehaviourType::SemiArcade, CarBehaviourType::Drift, CarBehaviourType::Arcade,
                    CarBehaviourType::Racing, CarBehaviourType::Simulator}) {
    // 70000 lies above the 50000 that Arcade asks for. It is set again for each preset, so one
    // that lowers it cannot affect the check of the next.
    car.antiRollFrontHorizontal = car.antiRollRearHorizontal = 70000.0f;
    ApplyCarBehaviourSetting(car, type);
    EXPECT_FLOAT_EQ(car.antiRollFrontHorizontal, 70000.0f);
    EXPECT_FLOAT_EQ(car.antiRollRearHorizontal, 70000.0f);
  }

  // Other presets write the curves to the colliders at once.
  ApplyCarBehaviourSetting(car, CarBehaviourType::Racing);
  // Read straight after the call with no frame between, which is what shows that the curves were
  // written at once.
  const engine::WheelCollider& wc = *car.RearLeftWheelCollider->WC();
  EXPECT_FLOAT_EQ(wc.forwardFriction.extremumValue, 1.0f);
  EXPECT_FLOAT_EQ(wc.forwardFriction.asymptoteValue, 0.75f);
  EXPECT_FLOAT_EQ(wc.sidewaysFriction.extremumSlip, 0.3f);
  EXPECT_FLOAT_EQ(wc.sidewaysFriction.asymptoteSlip, 0.25f);
  EXPECT_GE(wc.forceAppPointDistance, 0.25f);

  // The warning has to match to the letter, including the doubled quotes and the space at the end,
  // because the log is counted by this exact text.
  const std::string message = "Current behavior mode is ''Drift'', but your vehicle named " + car.entity().name() +
                              " was FWD. You have to use RWD, AWD, or BIASED to rear wheels. Setting it to *RWD* now. ";
  // All-wheel drive already suits drifting, so it stays and nothing is logged. The count of 0 here
  // also makes the later count of 1 belong to the FWD call alone.
  car.driveType = Mox_CarControllerV3::DriveType::AWD;
  ApplyCarBehaviourSetting(car, CarBehaviourType::Drift);
  EXPECT_EQ(car.driveType, Mox_CarControllerV3::DriveType::AWD);
  EXPECT_EQ(world.log().Count(message), 0);
  car.driveType = Mox_CarControllerV3::DriveType::FWD;
  ApplyCarBehaviourSetting(car, CarBehaviourType::Drift);
  EXPECT_EQ(car.driveType, Mox_CarControllerV3::DriveType::RWD);
  EXPECT_EQ(world.log().Count(message), 1);
  EXPECT_FALSE(car.TCS);
  EXPECT_TRUE(car.applyCounterSteering);
  // A lower and an upper bound, not fixed values: a car that is already stronger or shifts faster
  // may keep what it has.
  EXPECT_GE(car.engineTorque, 5000.0f);
  EXPECT_LE(car.gearShiftingDelay, 0.15f);
}

}  // namespace
}  // namespace game::test
