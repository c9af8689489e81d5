#include <gtest/gtest.h>

#include <cmath>

#include "engine/data/SceneFile.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTestScene.h"

namespace {

using namespace physics_test;
using engine::WheelCollider;
using engine::WheelHit;

constexpr float kG = 9.81f;
constexpr float kDt = 0.02f;

float ForwardSpeed(const Car& car) { return glm::dot(car.body->velocity(), car.entity().transform().forward()); }

TEST(WheelFrictionCurve, PassesItsKeyPointsFlatAtTheEnds) {
  const engine::WheelFrictionCurve c{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.4f), 1.0f);
  EXPECT_FLOAT_EQ(c.Evaluate(0.8f), 0.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(5.0f), 0.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(-0.4f), 1.0f);  // symmetric in the slip's sign
  const float h = 1e-3f;
  EXPECT_NEAR((c.Evaluate(0.4f) - c.Evaluate(0.4f - h)) / h, 0.0f, 0.01f);                      // flat at the extremum
  EXPECT_NEAR((c.Evaluate(0.8f) - c.Evaluate(0.8f - h)) / h, 0.0f, 0.01f);                      // and at the asymptote
  EXPECT_NEAR(c.Evaluate(h) / h, 2.0f * 1.0f / 0.4f, 0.01f);                                    // rises from the origin
  for (int i = 0; i < 40; ++i) EXPECT_LE(c.Evaluate(0.01f * i), c.Evaluate(0.01f * (i + 1)));   // rising
  for (int i = 40; i < 80; ++i) EXPECT_GE(c.Evaluate(0.01f * i), c.Evaluate(0.01f * (i + 1)));  // falling
}

TEST(WheelCollider, ParkedCarSettlesToItsStaticSagAndStaysStill) {
  engine::TestWorld w;
  AddGround(w);
  Car car = AddCar(w, Vec3(0.0f, 0.6f, 0.0f));
  car.body->SetSleepThreshold(0.0f);  // the wheels alone must hold it
  w.AdvanceSeconds(3.0, kDt);
  const WheelCollider& wheel = *car.wheels[0];
  const float weightPerWheel = 1500.0f * kG / 4.0f;
  const float freeTravel = wheel.suspensionDistance * (1.0f - wheel.suspensionSpring.targetPosition);
  const float sag = weightPerWheel / wheel.suspensionSpring.spring;  // spring * compression = weight
  float totalLoad = 0.0f;
  for (WheelCollider* wc : car.wheels) {
    WheelHit hit;
    ASSERT_TRUE(wc->GetGroundHit(hit));
    totalLoad += hit.force;
    core::Vec3 pos;
    core::Quat rot;
    wc->GetWorldPose(pos, rot);
    const float travel = (wc->transform().position().y - pos.y);
    EXPECT_NEAR(travel, freeTravel - sag, 0.002f);
    EXPECT_NEAR(pos.y, wc->radius, 0.002f);  // the wheel stands on the ground
    EXPECT_EQ(hit.collider->entity().name(), "Ground");
  }
  EXPECT_NEAR(totalLoad, 1500.0f * kG, 0.005f * 1500.0f * kG);

  const core::Vec3 start = car.entity().transform().position();
  const core::Quat startRot = car.entity().transform().rotation();
  float worstSpeed = 0.0f;
  for (int i = 0; i < 3000; ++i) {  // 60 s parked
    w.Advance(1, kDt);
    worstSpeed = std::max(worstSpeed, glm::length(car.body->velocity()));
  }
  EXPECT_LT(glm::length(car.entity().transform().position() - start), 0.002f);
  EXPECT_GT(std::fabs(glm::dot(car.entity().transform().rotation(), startRot)), 0.99999f);
  EXPECT_LT(worstSpeed, 1e-3f);  // no jitter
}

TEST(WheelCollider, BrakingFromSpeedStopsWithinTheSlidingDistance) {
  engine::TestWorld w;
  AddGround(w, Vec3(2000.0f, 1.0f, 2000.0f));
  Car car = AddCar(w, Vec3(0.0f, 0.6f, -500.0f));
  w.AdvanceSeconds(1.0, kDt);
  // Wheelspin from a standstill: the driven wheels turn faster than the ground.
  car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = 3000.0f;
  w.Advance(5, kDt);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[2]->GetGroundHit(hit));
  EXPECT_GT(hit.forwardSlip, 0.1f);
  EXPECT_GT(car.wheels[2]->rpm(), 0.0f);
  car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = 800.0f;
  w.AdvanceSeconds(5.0, kDt);
  const float v0 = ForwardSpeed(car);
  ASSERT_GT(v0, 10.0f);

  for (WheelCollider* wc : car.wheels) {
    wc->motorTorque = 0.0f;
    wc->brakeTorque = 5000.0f;  // more than any tyre can answer: the wheels lock
  }
  const float z0 = car.entity().transform().position().z;
  w.Advance(5, kDt);
  for (WheelCollider* wc : car.wheels) {
    ASSERT_TRUE(wc->GetGroundHit(hit));
    EXPECT_FLOAT_EQ(hit.forwardSlip, -1.0f);
    EXPECT_FLOAT_EQ(wc->rpm(), 0.0f);
  }
  w.AdvanceSeconds(8.0, kDt);
  EXPECT_LT(std::fabs(ForwardSpeed(car)), 0.01f);
  // Locked tyres slide on the curve's asymptote: decelerate at asymptoteValue * g.
  const float mu = car.wheels[0]->forwardFriction.asymptoteValue;
  const float expected = v0 * v0 / (2.0f * mu * kG);
  const float distance = car.entity().transform().position().z - z0;
  EXPECT_NEAR(distance, expected, 0.05f * expected);
  // Brakes never turn a wheel backwards, even parked.
  for (WheelCollider* wc : car.wheels) EXPECT_GE(wc->rpm(), 0.0f);
}

TEST(WheelCollider, LowGripCornerRunsWiderThanHighGrip) {
  auto radiusOnGrip = [](float grip) {
    engine::TestWorld w;
    AddGround(w, Vec3(2000.0f, 1.0f, 2000.0f));
    Car car = AddCar(w, Vec3(0.0f, 0.6f, 0.0f), grip, grip);
    w.AdvanceSeconds(1.0, kDt);
    car.body->SetVelocity(car.entity().transform().forward() * 15.0f);
    car.wheels[0]->steerAngle = car.wheels[1]->steerAngle = 15.0f;
    // Let the turn build up, then measure the path's curvature.
    w.AdvanceSeconds(1.0, kDt);
    float distance = 0.0f, heading = 0.0f;
    for (int i = 0; i < 50; ++i) {
      const core::Vec3 v = car.body->velocity();
      distance += glm::length(core::Vec3(v.x, 0.0f, v.z)) * kDt;
      heading += car.body->angularVelocity().y * kDt;
      w.Advance(1, kDt);
    }
    EXPECT_GT(heading, 0.0f);  // positive steer turns right (clockwise seen from above)
    return distance / std::fabs(heading);
  };
  const float high = radiusOnGrip(1.0f);
  const float low = radiusOnGrip(0.4f);
  // Kinematic limit 2.6 m / tan 15 deg = 9.7 m; friction allows no less than v^2 / (mu g).
  EXPECT_GT(high, 9.7f);
  EXPECT_GT(low, 1.3f * high);
  EXPECT_GT(low, 10.0f * 10.0f / (0.4f * kG));
}

TEST(WheelCollider, AirborneWheelHangsAtFullTravelAndSpinsFromTorque) {
  engine::TestWorld w;
  Car car = AddCar(w, Vec3(0.0f, 10.0f, 0.0f));
  car.body->SetUseGravity(false);
  car.wheels[2]->motorTorque = 100.0f;
  w.Advance(10, kDt);
  WheelHit hit;
  EXPECT_FALSE(car.wheels[2]->GetGroundHit(hit));
  EXPECT_EQ(hit.collider, nullptr);
  core::Vec3 pos;
  core::Quat rot;
  car.wheels[2]->GetWorldPose(pos, rot);
  EXPECT_NEAR(car.wheels[2]->transform().position().y - pos.y, car.wheels[2]->suspensionDistance, 1e-4f);
  // Spin from torque against damping: w' = (T - c w) / I.
  const WheelCollider& wc = *car.wheels[2];
  const float inertia = 0.5f * wc.mass * wc.radius * wc.radius;
  float expected = 0.0f;
  for (int i = 0; i < 10; ++i)
    expected = (expected + 100.0f * kDt / inertia) / (1.0f + wc.wheelDampingRate * kDt / inertia);
  EXPECT_NEAR(wc.angularVelocity(), expected, 1e-3f);
  // Steer turns the visible wheel about the car's up axis.
  car.wheels[0]->steerAngle = 30.0f;
  car.wheels[0]->GetWorldPose(pos, rot);
  EXPECT_NEAR((rot * core::kVecForward).x, std::sin(glm::radians(30.0f)), 1e-3f);
  // The brake stops the spin and does not reverse it.
  car.wheels[2]->motorTorque = 0.0f;
  car.wheels[2]->brakeTorque = 1e5f;
  w.Advance(1, kDt);
  EXPECT_FLOAT_EQ(car.wheels[2]->rpm(), 0.0f);
  w.Advance(5, kDt);
  EXPECT_FLOAT_EQ(car.wheels[2]->rpm(), 0.0f);
}

// A car with its brakes on, on a slope: held still wherever the braked tyres' grip can carry
// the pull down the slope, whether all four wheels brake or only the rear two (a handbrake),
// facing up, down or across; where it cannot (a slope steeper than the grip) it slides.
TEST(WheelCollider, BrakedWheelsHoldTheCarStillOnASlopeTheirGripAllows) {
  struct Case {
    const char* what;
    float slope;  // degrees
    float yaw;    // the car's heading on the slope: 0 up, 180 down, 90 across
    bool rearOnly;
    bool holds;
  };
  const Case cases[] = {
      {"all four, facing up 10 degrees", 10.0f, 0.0f, false, true},
      {"rear two, facing up 10 degrees", 10.0f, 0.0f, true, true},
      {"rear two, facing down 10 degrees", 10.0f, 180.0f, true, true},
      {"all four, facing down 25 degrees", 25.0f, 180.0f, false, true},
      {"all four, across 15 degrees", 15.0f, 90.0f, false, true},
      {"all four, facing up 50 degrees (past the grip)", 50.0f, 0.0f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::TestWorld w;
    const core::Quat tilt = core::Euler({-c.slope, 0.0f, 0.0f});
    engine::BoxCollider& ground = AddGround(w, Vec3(400.0f, 1.0f, 400.0f));
    ground.transform().SetPosition(tilt * Vec3(0.0f, -0.5f, 0.0f));
    ground.transform().SetRotation(tilt);
    Car car = AddCar(w, tilt * Vec3(0.0f, 0.6f, 0.0f));
    car.entity().transform().SetRotation(tilt * core::Euler({0.0f, c.yaw, 0.0f}));
    car.body->SetSleepThreshold(0.0f);  // the wheels alone must hold it
    for (int i = c.rearOnly ? 2 : 0; i < 4; ++i) car.wheels[i]->brakeTorque = 5000.0f;
    w.AdvanceSeconds(3.0, kDt);
    const core::Vec3 start = car.entity().transform().position();
    w.AdvanceSeconds(10.0, kDt);
    const float moved = glm::length(car.entity().transform().position() - start);
    if (c.holds) {
      EXPECT_LT(moved, 0.01f);
      EXPECT_LT(glm::length(car.body->velocity()), 1e-3f);
    } else {
      EXPECT_GT(moved, 1.0f);
    }
  }
}

TEST(WheelCollider, ParkedCarFallsAsleepAndTheMotorWakesIt) {
  engine::TestWorld w;
  AddGround(w);
  Car car = AddCar(w, Vec3(0.0f, 0.45f, 0.0f));
  w.AdvanceSeconds(6.0, kDt);
  EXPECT_TRUE(car.body->IsSleeping());
  car.wheels[2]->motorTorque = car.wheels[3]->motorTorque = 500.0f;
  w.AdvanceSeconds(1.0, kDt);
  EXPECT_FALSE(car.body->IsSleeping());
  EXPECT_GT(ForwardSpeed(car), 1.0f);
}

TEST(WheelCollider, CarFromASceneFileUsesItsAuthoredTuning) {
  engine::TestWorld w;
  AddGround(w);
  const char* kCar = R"({
    "name": "FileCar", "position": [0, 0.6, 0],
    "components": [{"type": "Rigidbody", "mass": 1200, "angularDrag": 0.25, "sleepThreshold": 0}],
    "children": [
      {"name": "Body", "position": [0, 0.55, 0], "components": [{"type": "BoxCollider", "size": [1.8, 0.6, 4.2]}]},
      {"name": "W0", "position": [-0.8, 0, 1.3], "components": [{"type": "WheelCollider", "radius": 0.3,
        "suspensionDistance": 0.25, "suspensionSpring": {"spring": 40000, "damper": 4000, "targetPosition": 0}}]},
      {"name": "W1", "position": [0.8, 0, 1.3], "components": [{"type": "WheelCollider", "radius": 0.3,
        "suspensionDistance": 0.25, "suspensionSpring": {"spring": 40000, "damper": 4000, "targetPosition": 0}}]},
      {"name": "W2", "position": [-0.8, 0, -1.3], "components": [{"type": "WheelCollider", "radius": 0.3,
        "suspensionDistance": 0.25, "suspensionSpring": {"spring": 40000, "damper": 4000, "targetPosition": 0}}]},
      {"name": "W3", "position": [0.8, 0, -1.3], "components": [{"type": "WheelCollider", "radius": 0.3,
        "suspensionDistance": 0.25, "suspensionSpring": {"spring": 40000, "damper": 4000, "targetPosition": 0}}]}
    ]})";
  auto roots = engine::BuildObjects(w.scene(), engine::Json::array({engine::Json::parse(kCar)}), "Car.json");
  ASSERT_EQ(roots.size(), 1u);
  EXPECT_TRUE(w.log().Lines().empty()) << w.log().Lines().front().message;
  w.AdvanceSeconds(3.0, kDt);
  auto wheels = roots[0]->GetComponentsInChildren<WheelCollider>();
  ASSERT_EQ(wheels.size(), 4u);
  // The body's centre of mass is the box's centre, so the front and rear share the load.
  const float sag = 1200.0f * kG / 4.0f / 40000.0f;
  for (WheelCollider* wc : wheels) {
    core::Vec3 pos;
    core::Quat rot;
    wc->GetWorldPose(pos, rot);
    EXPECT_NEAR(wc->transform().position().y - pos.y, 0.25f - sag, 0.003f);
    EXPECT_NEAR(pos.y, 0.3f, 0.003f);
  }
}

TEST(WheelCollider, GroundHitNamesTheSurfaceMaterial) {
  engine::TestWorld w;
  auto& ground = AddGround(w);
  ground.SetMaterial(engine::PhysicMaterial::Make("Sand", 0.4f, 0.4f));
  Car car = AddCar(w, Vec3(0.0f, 0.6f, 0.0f));
  w.Advance(20, kDt);
  WheelHit hit;
  ASSERT_TRUE(car.wheels[1]->GetGroundHit(hit));
  ASSERT_NE(hit.collider, nullptr);
  EXPECT_EQ(hit.collider->material()->name, "Sand");
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(hit.forwardDir - car.entity().transform().forward()), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::length(hit.sidewaysDir - car.entity().transform().right()), 0.0f, 1e-3f);
}

// Each wheel sees what a single ray along its suspension sees, whatever its car stands on: a
// large sloped mesh, a box, another car; never triggers, layers its car ignores or its own car.
TEST(WheelCollider, WheelsFindWhatASingleRayFindsWhereverTheCarStands) {
  engine::TestWorld w;
  engine::PhysicsWorld& world = w.scene().GetOrAddSystem<engine::PhysicsWorld>();
  world.SetLayerCollision(0, 5, false);
  Entity& slope = w.Create("Slope");  // 100 m square, rising 1 m per 10 m along x
  slope.AddComponent<engine::MeshCollider>().SetMesh(
      {{-50.0f, -5.0f, -50.0f}, {50.0f, 5.0f, -50.0f}, {-50.0f, -5.0f, 50.0f}, {50.0f, 5.0f, 50.0f}},
      {0, 2, 1, 1, 2, 3});
  Entity& platform = w.Create("Platform");
  platform.transform().SetPosition(Vec3(20.0f, 4.0f, 20.0f));
  platform.AddComponent<engine::BoxCollider>().size = Vec3(6.0f, 1.0f, 6.0f);
  Entity& ghost = w.Create("Ignored");  // on a layer cars pass through
  ghost.SetLayer(5);
  ghost.transform().SetPosition(Vec3(-20.0f, -1.0f, 0.0f));
  ghost.AddComponent<engine::BoxCollider>().size = Vec3(6.0f, 0.5f, 6.0f);
  Entity& zone = w.Create("Zone");
  zone.transform().SetPosition(Vec3(-20.0f, -1.6f, 0.0f));
  auto& zoneBox = zone.AddComponent<engine::BoxCollider>();
  zoneBox.isTrigger = true;
  zoneBox.size = Vec3(6.0f, 0.5f, 6.0f);
  Car cars[3] = {AddCar(w, Vec3(0.0f)), AddCar(w, Vec3(30.0f)), AddCar(w, Vec3(-30.0f))};
  Car& under = cars[2];

  struct Placement {
    const char* what;
    Vec3 a, b;  // where cars[0] and cars[1] stand (cars[2] follows b, below)
    float yaw;  // degrees
  };
  const Placement table[] = {
      {"on the slope", {5.0f, 0.8f, 0.0f}, {-10.0f, -0.7f, 10.0f}, 30.0f},
      {"half on the platform", {19.0f, 4.6f, 17.5f}, {22.0f, 4.6f, 22.0f}, 90.0f},
      {"over the ignored box and the zone", {-20.0f, -1.8f, 0.0f}, {-21.0f, -1.8f, 1.0f}, 0.0f},
      {"on another car's roof", {-35.0f, -3.0f, -30.0f}, {-35.0f, -1.7f, -30.0f}, 0.0f},
  };
  const engine::LayerMask mask = world.collisionMatrix().Mask(0);
  int grounded = 0;
  for (const Placement& p : table) {
    SCOPED_TRACE(p.what);
    const core::Quat yaw = glm::angleAxis(glm::radians(p.yaw), core::kVecUp);
    cars[0].entity().transform().SetPositionAndRotation(p.a, yaw);
    cars[1].entity().transform().SetPositionAndRotation(p.b, yaw);
    under.entity().transform().SetPositionAndRotation(p.b + Vec3(0.0f, -1.6f, 0.0f), yaw);
    w.Advance(1, kDt);  // the bodies jump there
    for (int step = 0; step < 5; ++step) {
      engine::RaycastHit expected[3][4];
      bool expectHit[3][4];
      for (int c = 0; c < 3; ++c) {
        const engine::Transform& t = cars[c].entity().transform();
        for (int i = 0; i < 4; ++i) {
          const WheelCollider& wc = *cars[c].wheels[i];
          const Vec3 from = wc.transform().TransformPoint(wc.center) + t.up() * wc.radius;
          expectHit[c][i] =
              world.RaycastIgnoring(cars[c].entity(), from, -t.up(), expected[c][i],
                                    wc.suspensionDistance + 2.0f * wc.radius, mask, engine::QueryTriggers::Ignore);
        }
      }
      w.Advance(1, kDt);
      for (int c = 0; c < 3; ++c) {
        for (int i = 0; i < 4; ++i) {
          WheelHit hit;
          const bool found = cars[c].wheels[i]->GetGroundHit(hit);
          ASSERT_EQ(found, expectHit[c][i]) << "car " << c << " wheel " << i << " step " << step;
          if (!found) continue;
          ++grounded;
          EXPECT_EQ(hit.collider, expected[c][i].collider) << "car " << c << " wheel " << i;
          EXPECT_LT(glm::length(hit.point - expected[c][i].point), 2e-3f) << "car " << c << " wheel " << i;
        }
      }
    }
  }
  EXPECT_GT(grounded, 100) << "most wheels stand on something";
}

}  // namespace
