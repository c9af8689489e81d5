// Whole-car behaviour on the physics, against the car's own data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CarFixture.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/CarLineup.h"
#include "vehicle/Mox_Skidmarks.h"

namespace game::test {
namespace {

TEST_F(CarWorld, SettlesOnItsWheelsAndIdles) {
  Floor("Asphalt");
  Mox_CarControllerV3& car = Car();
  Settle();
  for (auto* w : {car.FrontLeftWheelCollider.get(), car.RearRightWheelCollider.get()}) EXPECT_TRUE(w->isGrounded);
  EXPECT_TRUE(car.engineRunning);
  EXPECT_LT(car.speed, 0.5f);
  EXPECT_NEAR(car.transform().up().y, 1.0f, 0.01f);
}

TEST_F(CarWorld, FullGasShiftsUpAndReachesTopSpeed) {
  Floor("Asphalt");
  TestCarOptions o;
  o.maxspeed = 90.0f;
  Mox_CarControllerV3& car = Car(o);
  Settle();
  car.gasInput = 1.0f;
  int highestGear = 0;
  float top = 0.0f;
  for (int i = 0; i < 600; ++i) {  // 12 s
    world.Advance(1);
    highestGear = std::max(highestGear, car.currentGear);
    top = std::max(top, car.speed);
  }
  EXPECT_EQ(highestGear, car.totalGears - 1);
  EXPECT_GT(top, 0.95f * car.maxspeed);
  EXPECT_LT(top, 1.05f * car.maxspeed);
  EXPECT_GT(car.speed, 0.95f * car.maxspeed);
}

// From 100 km/h on a straight: no better than the tyre grip allows, and within what the
// brake torque and grip together predict.
float BrakeDistance(engine::TestWorld& world, Mox_CarControllerV3& car) {
  car.rigid->SetVelocity(car.transform().forward() * (100.0f / 3.6f));
  world.AdvanceSeconds(0.3);  // wheels spin up to the road
  const core::Vec3 start = car.transform().position();
  const float v0 = glm::length(car.rigid->velocity());
  car.brakeInput = 1.0f;
  for (int i = 0; i < 1000 && glm::length(car.rigid->velocity()) > 0.3f; ++i) world.Advance(1);
  core::Vec3 d = car.transform().position() - start;
  return glm::length(d) * (100.0f / 3.6f) / v0 * (100.0f / 3.6f) / v0;  // scaled to exactly 100 km/h
}

TEST_F(CarWorld, BrakingFrom100StopsWithinTheGripOfTheGround) {
  Slab("Asphalt", {-50, 0, 0}, {40, 1, 2000});
  Slab("Sand", {50, 0, 0}, {40, 1, 2000});
  TestCarOptions a;
  a.position = {-50, 0.6f, -200};
  Mox_CarControllerV3& onAsphalt = Car(a);
  TestCarOptions s = a;
  s.position = {50, 0.6f, -200};
  Mox_CarControllerV3& onSand = Car(s);
  Settle();
  const float dA = BrakeDistance(world, onAsphalt);
  const float dS = BrakeDistance(world, onSand);
  const float v = 100.0f / 3.6f, g = 9.81f;
  const auto& fwdCurve = onAsphalt.FrontLeftWheelCollider->forwardFrictionCurve;
  for (auto [d, name] : {std::pair{dA, "Asphalt"}, std::pair{dS, "Sand"}}) {
    const float mu = fwdCurve.extremumValue * Ground(name).forwardStiffness;
    const float gripLimit = v * v / (2.0f * mu * g);
    // The brakes alone: full torque at the fronts, half at the rears, over the tyre radius.
    const float torqueDecel = onAsphalt.brakeTorque * 3.0f / 0.34f / 1500.0f;
    const float predicted = v * v / (2.0f * std::min(torqueDecel, mu * g));
    SCOPED_TRACE(name);
    EXPECT_GE(d, gripLimit * 0.97f);
    EXPECT_LE(d, predicted * 1.35f);
  }
  EXPECT_GT(dS, dA * 1.05f);
}

TEST_F(CarWorld, GrassIsSlowerAndSlidesMoreThanAsphalt) {
  Slab("Asphalt", {-60, 0, 0}, {80, 1, 2000});
  Slab("Grass", {60, 0, 0}, {80, 1, 2000});
  // A rear-driven car with more torque than either surface can carry, so grip sets the pace.
  TestCarOptions a;
  a.position = {-60, 0.6f, -100};
  a.driveType = Mox_CarControllerV3::DriveType::RWD;
  a.engineTorque = 5000.0f;
  Mox_CarControllerV3& onAsphalt = Car(a);
  TestCarOptions gr = a;
  gr.position = {60, 0.6f, -100};
  Mox_CarControllerV3& onGrass = Car(gr);
  Settle();
  const core::Vec3 startA = onAsphalt.transform().position(), startG = onGrass.transform().position();
  onAsphalt.gasInput = onGrass.gasInput = 1.0f;
  Run(3.0f);
  // Distance rather than speed: a gear change under way must not decide the comparison.
  const float runA = glm::length(onAsphalt.transform().position() - startA);
  const float runG = glm::length(onGrass.transform().position() - startG);
  EXPECT_LT(runG, runA * 0.95f);
  // The same turn at the same speed: the softer ground slides further.
  for (auto* c : {&onAsphalt, &onGrass}) {
    c->rigid->SetVelocity(c->transform().forward() * (50.0f / 3.6f));
    c->gasInput = 0.4f;
    c->steerInput = 1.0f;
  }
  float slipA = 0.0f, slipG = 0.0f;
  for (int i = 0; i < 50; ++i) {
    world.Advance(1);
    slipA += onAsphalt.RearLeftWheelCollider->wheelSlipAmountSideways +
             onAsphalt.FrontLeftWheelCollider->wheelSlipAmountSideways;
    slipG += onGrass.RearLeftWheelCollider->wheelSlipAmountSideways +
             onGrass.FrontLeftWheelCollider->wheelSlipAmountSideways;
  }
  EXPECT_GT(slipG, slipA * 1.1f);
}

TEST_F(CarWorld, NitroAcceleratesHarderWhileHeld) {
  Slab("Asphalt", {0, 0, 0}, {200, 1, 2000});
  TestCarOptions a;
  a.position = {-20, 0.6f, -200};
  a.engineTorque = 1500.0f;
  Mox_CarControllerV3& plain = Car(a);
  TestCarOptions b = a;
  b.position = {20, 0.6f, -200};
  Mox_CarControllerV3& boosted = Car(b);
  Settle();
  plain.boostCur = boosted.boostCur = 100.0f;
  plain.gasInput = boosted.gasInput = 1.0f;
  boosted.boostInput = 2.5f;
  Run(1.5f);
  EXPECT_TRUE(boosted.IsBoosting());
  EXPECT_LT(boosted.boostCur, 100.0f);
  EXPECT_FLOAT_EQ(plain.boostCur, 100.0f);
  EXPECT_GT(boosted.speed, plain.speed * 1.15f);
}

TEST_F(CarWorld, CarOnItsRoofRightsItselfAfterThreeSeconds) {
  Floor("Asphalt");
  TestCarOptions o;
  o.position = {0, 1.2f, 0};
  Mox_CarControllerV3& car = Car(o);
  car.transform().SetRotation(core::Euler({0, 30, 180}));
  Run(1.0f);
  ASSERT_LT(car.transform().up().y, -0.9f);
  const float yawBefore = car.transform().eulerAngles().y;
  float yBefore = car.transform().position().y;
  bool righted = false;
  double rightedAt = 0;
  for (int i = 0; i < 200 && !righted; ++i) {
    yBefore = car.transform().position().y;
    world.Advance(1);
    if (car.transform().up().y > 0.99f) {
      righted = true;
      rightedAt = world.scene().clock().time;
    }
  }
  ASSERT_TRUE(righted);
  EXPECT_GT(rightedAt, 3.0);
  EXPECT_NEAR(car.transform().position().y - yBefore, 1.0f, 0.1f);
  EXPECT_NEAR(car.transform().eulerAngles().y, yawBefore, 2.0f);
  Run(2.0f);
  EXPECT_GT(car.transform().up().y, 0.99f);
  EXPECT_TRUE(car.FrontLeftWheelCollider->isGrounded);
}

TEST_F(CarWorld, WreckedCarStopsDrivingAndFallsSilent) {
  Floor("Asphalt");
  Mox_CarControllerV3& car = Car();
  Settle();
  car.gasInput = 1.0f;
  Run(2.0f);
  ASSERT_TRUE(car.engineSoundOn->isPlaying());
  const float before = car.speed;
  ASSERT_GT(before, 30.0f);
  car.Destroy();
  car.Destroy();
  // A driver that keeps writing does nothing any more.
  car.canControl = true;
  car.gasInput = 1.0f;
  Run(1.0f);
  EXPECT_TRUE(car.destroyed);
  EXPECT_FALSE(car.engineRunning);
  EXPECT_LT(car.speed, before);
  EXPECT_FALSE(car.FrontLeftWheelCollider);
  EXPECT_EQ(car.entity().layer(), GameSettings::I()->layerDestroyed);
  for (auto* s : {car.engineSoundOn.get(), car.engineSoundOff.get(), car.engineSoundIdle.get()}) {
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->isPlaying());
  }
  ASSERT_TRUE(car.psS && car.psF);
  EXPECT_TRUE(car.psS->enabled);
  EXPECT_EQ(car.psF->psId, ParticleManager::IdFire);
  EXPECT_EQ(car.psS->startSize, core::Vec2(3.0f, 3.0f));
  Run(4.0f);
  EXPECT_LT(car.speed, 5.0f);
}

// Every shipped car left on its handbrake on a 10 degree slope, facing up and facing down,
// stays where it stopped.
TEST_F(CarWorld, EveryCarHeldByItsHandbrakeStaysPutOnASlope) {
  CarCustomization::InitializeFromDefault();
  Cars::InitializeFromDefault();
  const core::Quat tilt = core::Euler({-10.0f, 0.0f, 0.0f});
  engine::Entity& slope = world.Create("Slope");
  slope.transform().SetRotation(tilt);
  slope.transform().SetPosition(tilt * core::Vec3(0.0f, -0.5f, 0.0f));
  auto& box = slope.AddComponent<engine::BoxCollider>();
  box.size = {400.0f, 1.0f, 400.0f};
  box.SetMaterial(Ground("Asphalt").physicsMaterial.shared());
  box.Refresh();
  struct Parked {
    Mox_CarControllerV3* car;
    bool downhill;
  };
  std::vector<Parked> cars;
  for (int id = 0; id < 12; ++id) {
    for (const bool downhill : {false, true}) {
      const core::Vec3 at = tilt * core::Vec3(8.0f * static_cast<float>(cars.size()) - 90.0f, 0.6f, 0.0f);
      const core::Quat facing = tilt * core::Euler({0.0f, downhill ? 180.0f : 0.0f, 0.0f});
      Mox_CarControllerV3* car = SpawnCustomizedCar(world.scene(), id, at, facing);
      ASSERT_NE(car, nullptr) << id;
      car->canControl = false;              // no driver: the handbrake is on
      car->rigid->SetSleepThreshold(0.0f);  // the wheels alone must hold it
      cars.push_back({car, downhill});
    }
  }
  Settle(3.0f);
  std::vector<core::Vec3> stopped;
  for (const Parked& p : cars) stopped.push_back(p.car->transform().position());
  Run(10.0f);
  for (size_t i = 0; i < cars.size(); ++i) {
    const float moved = glm::length(cars[i].car->transform().position() - stopped[i]);
    EXPECT_LT(moved, 0.02f) << "car " << i / 2 << (cars[i].downhill ? " facing down" : " facing up");
  }
  Cars::OnQuit();
}

// Drives a car on its gas pedal up to a speed until its body first touches something, then
// lets go of every pedal.
struct GasUntilContact : engine::Component {
  static constexpr int kHookOrder = -1000;  // before the car's own step
  float kmh = 0.0f;
  bool touched = false;
  int stepsSince = 0;  // physics steps since the touch
  template <class V>
  void Visit(V&) {}
  void OnPhysicsStep() override {
    auto* car = GetComponent<Mox_CarControllerV3>();
    car->gasInput = !touched && car->speed < kmh ? 1.0f : 0.0f;
    if (touched) ++stepsSince;
  }
  void OnContact(const engine::Contact&) override { touched = true; }
};

// Every shipped car that meets a wall with its gas and comes off the pedals comes to rest
// about a second after the knock, and one left standing with no pedal pressed stays put:
// nothing but the wheels holds them.
TEST_F(CarWorld, EveryCarComesToRestAfterAKnockAndStaysThere) {
  CarCustomization::InitializeFromDefault();
  Cars::InitializeFromDefault();
  Floor("Asphalt");
  const float speeds[] = {0.0f, 15.0f, 30.0f};  // km/h into the wall; 0 never drives off
  struct Knock {
    Mox_CarControllerV3* car;
    GasUntilContact* driver;
    float kmh;
    core::Vec3 atRest{0.0f};
  };
  std::vector<Knock> knocks;
  for (int id = 0; id < 12; ++id) {
    for (const float kmh : speeds) {
      const float lane = 8.0f * static_cast<float>(knocks.size()) - 140.0f;
      engine::Entity& wall = world.Create("Wall");
      wall.transform().SetPosition({lane, 1.0f, 20.25f});
      auto& box = wall.AddComponent<engine::BoxCollider>();
      box.size = {6.0f, 2.0f, 0.5f};
      box.Refresh();
      Mox_CarControllerV3* car = SpawnCustomizedCar(world.scene(), id, {lane, 0.6f, 0.0f}, core::Quat(1, 0, 0, 0));
      ASSERT_NE(car, nullptr) << id;
      car->canControl = true;               // a driver who presses nothing, brake included
      car->rigid->SetSleepThreshold(0.0f);  // the wheels alone must stop it
      knocks.push_back({car, nullptr, kmh});
    }
  }
  Settle(2.0f);
  for (Knock& k : knocks) {
    k.driver = &k.car->entity().AddComponent<GasUntilContact>();
    k.driver->kmh = k.kmh;
  }
  constexpr int kRestSteps = 75;  // 1.5 s after the knock, the bounce included
  for (int step = 0; step < 400; ++step) {
    world.Advance(1);
    for (Knock& k : knocks) {
      if (k.kmh == 0.0f ? step == kRestSteps : k.driver->stepsSince == kRestSteps) {
        k.atRest = k.car->transform().position();
      }
    }
  }
  Run(3.0f);
  for (const Knock& k : knocks) {
    SCOPED_TRACE(k.car->entity().name() + " at " + std::to_string(k.kmh) + " km/h");
    if (k.kmh > 0.0f) {
      ASSERT_GE(k.driver->stepsSince, kRestSteps) << "never reached the wall";
    }
    EXPECT_LT(glm::length(k.car->rigid->velocity()), 0.05f);
    EXPECT_LT(glm::length(k.car->transform().position() - k.atRest), 0.05f);
  }
  Cars::OnQuit();
}

// Holds a car's speed straight ahead until its body first touches something.
struct DriveUntilContact : engine::Component {
  static constexpr int kHookOrder = -1000;  // before the car's own step
  float speed = 0.0f;                       // m/s
  bool touched = false;
  template <class V>
  void Visit(V&) {}
  void OnPhysicsStep() override {
    if (touched) return;
    auto* body = GetComponent<engine::Rigidbody>();
    body->SetVelocity(transform().forward() * speed);
    body->SetAngularVelocity(core::kVecZero);
  }
  void OnContact(const engine::Contact&) override { touched = true; }
};

// The farthest any corner of the car's body box reaches along the world's forward axis.
float BodyReach(Mox_CarControllerV3& car) {
  float reach = -1e9f;
  for (auto* box : car.entity().GetComponentsInChildren<engine::BoxCollider>()) {
    const engine::Transform& t = box->transform();
    for (int i = 0; i < 8; ++i) {
      const core::Vec3 corner(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f);
      reach = std::max(reach, t.TransformPoint(box->center + 0.5f * box->size * corner).z);
    }
  }
  return reach;
}

// A car's body at racing speed head-on into a barrier, a 0.5 m thick box or a thin mesh
// wall, stops at its face: it never ends a step inside it, nor passes through.
TEST_F(CarWorld, FastCarBodyStopsAtTheFaceOfABarrier) {
  struct Case {
    float kmh;
    bool mesh;
  };
  const Case cases[] = {{100.0f, false}, {150.0f, false}, {200.0f, false}, {100.0f, true}, {200.0f, true}};
  constexpr float kFace = 100.0f;
  Floor("Asphalt");
  struct Run {
    Mox_CarControllerV3* car;
    DriveUntilContact* driver;
    float reach;
  };
  std::vector<Run> runs;
  for (const Case& c : cases) {
    const float lane = 20.0f * static_cast<float>(runs.size());  // each car its own stretch of wall
    engine::Entity& wall = world.Create("Wall");
    if (c.mesh) {
      const std::vector<core::Vec3> corners = {{lane - 5.0f, -0.3f, kFace},
                                               {lane + 5.0f, -0.3f, kFace},
                                               {lane + 5.0f, 1.5f, kFace},
                                               {lane - 5.0f, 1.5f, kFace}};
      wall.AddComponent<engine::MeshCollider>().SetMesh(corners, {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2});
    } else {
      wall.transform().SetPosition({lane, 1.0f, kFace + 0.25f});
      auto& box = wall.AddComponent<engine::BoxCollider>();
      box.size = {10.0f, 2.0f, 0.5f};
      box.Refresh();
    }
    TestCarOptions o;
    o.name = "Car" + std::to_string(runs.size());
    o.position = {lane, 0.6f, kFace - 40.0f};
    runs.push_back({&Car(o), nullptr, -1e9f});
  }
  Settle(1.0f);
  for (size_t i = 0; i < runs.size(); ++i) {
    runs[i].driver = &runs[i].car->entity().AddComponent<DriveUntilContact>();
    runs[i].driver->speed = cases[i].kmh / 3.6f;
  }
  for (int step = 0; step < 150; ++step) {
    world.Advance(1);
    for (Run& r : runs) r.reach = std::max(r.reach, BodyReach(*r.car));
  }
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(std::to_string(cases[i].kmh) + (cases[i].mesh ? " km/h, mesh wall" : " km/h, box wall"));
    EXPECT_TRUE(runs[i].driver->touched);
    EXPECT_LT(runs[i].reach - kFace, 0.1f);
  }
}

}  // namespace
}  // namespace game::test
