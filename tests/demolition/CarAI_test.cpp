// The derby driver: its aim, its steering, the stuck test and its goals.
#include "demolition/CarAI.h"

#include <gtest/gtest.h>

#include <cmath>

#include "demolition/DerbyFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace {

using core::Vec3;
using engine::Entity;
using game::CarAI;

// The lead time is the distance divided by 100, at most 2 s. At 150 m and 10 m/s that is 1.5 s and
// 15 m; at 250 m the cap gives 2 s and 20 m. The target moves along x, so the z of the aim must
// stay at the target's distance.
TEST(CarAI, AimLeadsTheTargetByItsDistanceUpToTwoSeconds) {
  const struct {
    float distance, speed, lead;
  } cases[] = {{150.0f, 10.0f, 15.0f}, {250.0f, 10.0f, 20.0f}, {50.0f, 20.0f, 10.0f}, {0.0f, 30.0f, 0.0f}};
  for (const auto& c : cases) {
    const Vec3 target(0.0f, 0.0f, c.distance);
    const Vec3 aim = CarAI::AimPoint(Vec3(0.0f), target, Vec3(c.speed, 0.0f, 0.0f));
    EXPECT_NEAR(aim.x, c.lead, 1e-3f) << c.distance;
    EXPECT_NEAR(aim.z, c.distance, 1e-3f);
  }
}

// A car shape with a (switched-off) controller for the driver to write into, on a floor.
struct Car {
  // The three pointers below refer to objects in this world and are valid only as long as it
  // lives.
  engine::TestWorld w;
  Entity* car = nullptr;
  CarAI* ai = nullptr;
  game::Mox_CarControllerV3* controller = nullptr;

  Car() {
    Entity& floor = w.Create("Floor");
    // The floor is 1 m thick and centred at -0.5, which puts its top at height 0.
    floor.transform().SetPosition(Vec3(0.0f, -0.5f, 0.0f));
    floor.AddComponent<engine::BoxCollider>().size = Vec3(200.0f, 1.0f, 200.0f);
    car = &w.Create("Car");
    // The box added below is 1.2 m high, so a centre at 0.6 rests its underside exactly on the
    // floor.
    car->transform().SetPosition(Vec3(0.0f, 0.6f, 0.0f));
    Entity& shape = w.Create("Collider", &car->transform());
    shape.AddComponent<engine::BoxCollider>().size = Vec3(1.8f, 1.2f, 4.0f);
    auto& body = car->AddComponent<engine::Rigidbody>();
    body.SetUseGravity(false);
    controller = &car->AddComponent<game::Mox_CarControllerV3>();
    controller->SetEnabled(false);
    ai = &car->AddComponent<CarAI>();
    w.Advance(1);
  }
  // The bearing of a point `distance` ahead, `degrees` to the right.
  static Vec3 At(float degrees, float distance = 20.0f) {
    // Zero degrees is +z and positive angles turn towards +x, so 90 degrees gives (20, 3, 0). The
    // height of 3 matters: if it entered the bearing, 20 degrees would steer about 0.676 instead
    // of 0.684 and miss the tolerance.
    const float a = glm::radians(degrees);
    return Vec3(distance * std::sin(a), 3.0f, distance * std::cos(a));
  }
};

TEST(CarAI, EachCarGetsItsOwnSlightlyLowerLimits) {
  Car c;
  EXPECT_GE(c.ai->maxGas, 0.8f);
  EXPECT_LE(c.ai->maxGas, 1.0f);
  EXPECT_GE(c.ai->maxSteer, 0.9f);
  EXPECT_LE(c.ai->maxSteer, 1.0f);
  // The first car is still alive, and the two must have drawn different limits.
  Car other;
  EXPECT_NE(c.ai->maxGas, other.ai->maxGas);
}

TEST(CarAI, SteersByTwiceTheSineOfTheBearingMirroredInReverse) {
  Car c;
  // Overrides the car's random limit so that the expected numbers are fixed.
  c.ai->maxSteer = 1.0f;
  const struct {
    float degrees;
    int direction;
    float steer;
  } cases[] = {{20.0f, 1, 0.684f}, {-20.0f, 1, -0.684f}, {0.0f, 1, 0.0f},
               {45.0f, 1, 1.414f}, {20.0f, -1, -0.684f}, {90.0f, 1, 2.0f}};
  for (const auto& k : cases) {
    c.controller->direction = k.direction;
    c.ai->CalcSteering(Car::At(k.degrees));
    // newSteer is the value before limiting: 2 * sin(20 degrees) = 0.684, and 90 degrees gives
    // 2.0, beyond full lock. Driving in reverse flips the sign.
    EXPECT_NEAR(c.ai->newSteer, k.steer, 0.002f) << k.degrees << " degrees, direction " << k.direction;
  }
  // The controller gets at most maxSteer: 45 degrees is full lock.
  c.controller->direction = 1;
  // With this limit the unlimited 1.414 for 45 degrees must reach the controller as 0.8.
  c.ai->maxSteer = 0.8f;
  Entity& target = c.w.Create("Target");
  target.transform().SetPosition(Car::At(45.0f));
  c.ai->state = CarAI::State::Chase;
  c.ai->target = engine::Ref<Entity>(target);
  // A timer at 0 with 100 s to run keeps the driver from choosing another action during the frame
  // under test.
  c.ai->actionTimer = 0.0f;
  c.ai->actionTimerNew = 100.0f;
  c.w.Advance(1);
  EXPECT_FLOAT_EQ(c.controller->steerInput, 0.8f);
  EXPECT_FLOAT_EQ(c.controller->gasInput, c.ai->maxGas) << "hunting is at full gas";
  EXPECT_FLOAT_EQ(c.controller->brakeInput, 0.0f);
  EXPECT_FLOAT_EQ(c.controller->handbrakeInput, 0.0f);
}

TEST(CarAI, RoamsAtSeventyPercentAndBacksOffAtFullBrake) {
  Car c;
  Entity& point = c.w.Create("Waypoint");
  // The point is straight ahead, so the steering has to come out as zero.
  point.transform().SetPosition(Vec3(0.0f, 0.0f, 40.0f));
  c.ai->state = CarAI::State::Idle;
  c.ai->wp = engine::Ref<Entity>(point);
  c.ai->actionTimerNew = 100.0f;
  c.w.Advance(1);
  // The factor applies to the car's own limit: with maxGas at 0.9 a roaming car gets 0.63.
  EXPECT_FLOAT_EQ(c.controller->gasInput, c.ai->maxGas * 0.7f);
  EXPECT_NEAR(c.controller->steerInput, 0.0f, 1e-4f);
  c.ai->state = CarAI::State::Reversing;
  c.w.Advance(1);
  EXPECT_FLOAT_EQ(c.controller->gasInput, 0.0f);
  EXPECT_FLOAT_EQ(c.controller->brakeInput, 1.0f);
  EXPECT_FLOAT_EQ(c.controller->steerInput, 0.0f);
  // A roaming car that has arrived chooses again at once.
  c.ai->state = CarAI::State::Idle;
  // Only 3 m ahead at the car's own height, which counts as arrived.
  point.transform().SetPosition(Vec3(0.0f, 0.6f, 3.0f));
  c.ai->actionTimer = 1.0f;
  c.w.Advance(1);
  // The timer stood at 1.0 and could only have grown, so a value near zero means that a new action
  // was chosen.
  EXPECT_LT(c.ai->actionTimer, 0.05f);
}

TEST(CarAI, BacksOffOnlyWhenStoppedAgainstSomething) {
  const struct {
    const char* name;
    float speed;  // m/s
    bool wall;    // a wall 3 m ahead
    bool reverses;
  } cases[] = {
      {"stopped against a wall at 0.5 m/s", 0.5f, true, true},
      {"moving at 3 m/s towards the wall", 3.0f, true, false},
      {"stopped with nothing within 5 m", 0.5f, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Car c;
    if (k.wall) {
      Entity& wall = c.w.Create("Wall");
      // The wall is 1 m thick, so its near face is at z = 3.5, within 5 m of the car's centre.
      wall.transform().SetPosition(Vec3(0.0f, 1.0f, 4.0f));
      wall.AddComponent<engine::BoxCollider>().size = Vec3(10.0f, 3.0f, 1.0f);
      c.w.Advance(1);
    }
    // The durations are random, so one draw could land in range by luck; twenty make that
    // unlikely.
    for (int i = 0; i < 20; ++i) {
      c.car->GetComponent<engine::Rigidbody>()->SetVelocity(Vec3(0.0f, 0.0f, k.speed));
      c.ai->ChooseNextAction();
      if (k.reverses) {
        EXPECT_EQ(c.ai->state, CarAI::State::Reversing);
        EXPECT_GE(c.ai->actionTimerNew, 2.0f);
        EXPECT_LE(c.ai->actionTimerNew, 3.0f);
      } else {
        EXPECT_NE(c.ai->state, CarAI::State::Reversing);
        // A hunt lasts 1-3 s, a roam half of that.
        const float lo = c.ai->state == CarAI::State::Chase ? 1.0f : 0.5f;
        EXPECT_GE(c.ai->actionTimerNew, lo);
        EXPECT_LE(c.ai->actionTimerNew, 3.0f * lo);
      }
    }
  }
}

TEST(CarAI, HuntsOtherRunningCarsAndRechoosesWhenNoneIsLeft) {
  derbytest::Derby d(0);
  d.Release();
  Entity* me = d.Opponents().front();
  CarAI& ai = *me->GetComponent<CarAI>();
  // The target is picked at random from a field that includes this car, so the draw is repeated to
  // show that it never picks itself.
  for (int i = 0; i < 30; ++i) {
    ai.GetTarget();
    ASSERT_TRUE(ai.target);
    EXPECT_NE(ai.target.get(), me);
    EXPECT_EQ(ai.targetRigidbody.get(), ai.target->GetComponent<engine::Rigidbody>());
  }
  for (const auto& wp : d.gm->waypoints) EXPECT_TRUE(wp);
  ai.GetWP();
  EXPECT_NE(std::find(d.gm->waypoints.begin(), d.gm->waypoints.end(), ai.wp), d.gm->waypoints.end());
  // Only this car is left running: no target, and a hunt re-chooses every frame.
  d.gm->activeCars = {engine::Ref<Entity>(me)};
  ai.GetTarget();
  EXPECT_FALSE(ai.target);
  ai.state = CarAI::State::Chase;
  ai.actionTimerNew = 100.0f;
  // Counting on would give a little over 5 s; a value near zero shows that the missing target
  // forced a new choice.
  ai.actionTimer = 5.0f;
  d.w.Advance(1);
  EXPECT_LT(ai.actionTimer, 0.05f);
  EXPECT_FALSE(ai.target);
}

TEST(CarAI, WaitsOutTheCountdown) {
  derbytest::Derby d(0);
  CarAI& ai = *d.Opponents().front()->GetComponent<CarAI>();
  // Thirty frames are 0.6 s, well inside the countdown.
  d.w.Advance(30);
  ASSERT_TRUE(d.gm->countdown);
  EXPECT_FLOAT_EQ(ai.actionTimer, 0.0f) << "no action chosen, no time counted";
  EXPECT_FALSE(ai.wp || ai.target);
  d.Release();
  d.w.Advance(2);
  EXPECT_TRUE(ai.wp || ai.target || ai.state == CarAI::State::Reversing) << "the first free frame chooses";
}

}  // namespace
