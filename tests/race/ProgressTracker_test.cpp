// The progress tracker's look-ahead target and race completion, and the ghost recorder.
#include <gtest/gtest.h>

#include <cmath>

#include "race/GhostVehicle.h"
#include "race/RaceFixture.h"

namespace {

using namespace racetest;

// Checks the tracker at two speeds and race lengths, so that neither the look-ahead nor the
// completion percentage can pass on a fixed value.
TEST(ProgressTracker, TargetRunsAheadAndCompletionCountsTheWholeRace) {
  struct Case {
    int laps;
    float speed;  // m/s
  };
  for (const Case& c : {Case{3, 20.0f}, Case{5, 30.0f}}) {
    SCOPED_TRACE(c.laps);
    Race r(RaceType::Circuit, c.laps);
    Entity& car = r.AddCar("Player", true);
    game::ProgressTracker& p = Race::Tracker(car);
    RouteDriver& d = Race::Driver(car);
    // One frame with the car still parked on the grid: the target must exist, and be shared with
    // the car's statistics, before the race starts.
    r.Run(0.02);
    ASSERT_TRUE(p.target);
    EXPECT_EQ(p.target->name(), "Player_ProgressTracker");
    EXPECT_EQ(Race::Stats(car).target.get(), p.target.get());
    d.speed = c.speed;
    r.Start();
    r.Run(6.0);
    // The progress point keeps up with the car: at most a frame's travel behind it, up to
    // 5 m ahead of it.
    const float driven = d.distance - r.Lap();
    // The slack grows with speed: at 20 m/s a frame covers 0.4 m, so with the extra 0.2 m the
    // progress point may trail by 0.6 m. Both distances count from the finish line; the car starts
    // 10 m before it, so after 6 s at 20 m/s it has driven 110 m.
    EXPECT_GE(p.progressDistance - driven, -c.speed * 0.02f - 0.2f);
    EXPECT_LE(p.progressDistance - driven, 5.5f);
    EXPECT_NEAR(p.speed, c.speed, 0.05f * c.speed);
    // The target sits on the route, offset plus speed times factor ahead of the progress point.
    const float ahead = p.progressDistance + p.lookAheadForTargetOffset + p.lookAheadForTargetFactor * p.speed;
    EXPECT_LT(glm::length(p.target->transform().position() - r.circuit->GetRoutePosition(ahead)), 1.0f);
    // A percentage rounded to two decimals: a share of 0.146667 becomes 1466.67, then 1467, then
    // 14.67. The tolerance below allows one step in the last decimal.
    const float want = std::nearbyint(p.progressDistance / (r.Lap() * static_cast<float>(c.laps)) * 10000.0f) / 100.0f;
    EXPECT_NEAR(p.raceCompletion, want, 0.011f);
    // The car is still far short of the full distance, so the 100 has to come from the finished
    // flag, read on the next frame.
    Race::Stats(car).finishedRace = true;
    r.Run(0.02);
    EXPECT_FLOAT_EQ(p.raceCompletion, 100.0f);
  }
}

TEST(ProgressTracker, TargetGoesWithItsCar) {
  Race r(RaceType::Circuit);
  Entity& car = r.AddCar("Player", true);
  // Taken with no frame run since AddCar, so adding the tracker must itself create the target. The
  // reference turns false once the target is destroyed.
  engine::Ref<Entity> target = Race::Tracker(car).target;
  ASSERT_TRUE(target);
  r.w.scene().Destroy(car);
  r.Run(0.04);
  EXPECT_FALSE(target);
}

TEST(GhostVehicle, RecordsCachesAndPlaysBackPosesAndWheels) {
  engine::TestWorld w;
  Entity& car = w.Create("Car");
  std::vector<Entity*> wheels;
  for (int i = 0; i < 4; ++i) {
    wheels.push_back(&w.Create("W" + std::to_string(i), &car.transform()));
    wheels.back()->SetTag("Wheel");
  }
  Entity& chassis = w.Create("Chassis", &car.transform());
  auto& ghost = car.AddComponent<game::GhostVehicle>();
  ghost.record = true;

  // Ten steps of a car moving forward with turning wheels and a leaning chassis.
  auto pose = [&](int k) {
    // Each step and wheel gets its own angle, so mixed-up samples show: at step 3 the car is at z
    // = 3 with yaw 9, and wheel 2 is at 32 degrees.
    car.transform().SetPositionAndRotation(Vec3(0.0f, 0.0f, static_cast<float>(k)),
                                           core::Euler(Vec3(0.0f, 3.0f * k, 0.0f)));
    for (int i = 0; i < 4; ++i)
      wheels[static_cast<size_t>(i)]->transform().SetLocalEulerAngles(Vec3(10.0f * k + i, 0.0f, 0.0f));
    chassis.transform().SetLocalEulerAngles(Vec3(0.0f, 0.0f, 0.5f * k));
  };
  // Posing comes before the frame that samples it, giving one sample per step.
  for (int k = 0; k < 10; ++k) {
    pose(k);
    w.Advance(1);
  }
  ghost.record = false;
  ASSERT_EQ(ghost.vehicleWheels.size(), 4u);
  EXPECT_EQ(ghost.motorbikeChassis.get(), &chassis);
  ASSERT_EQ(ghost.vehiclePosition.size(), 10u);
  ASSERT_EQ(ghost.wheelRotations.size(), 10u);

  // The cached copy must survive clearing the live samples, since playback below runs from it.
  ghost.CacheValues();
  ghost.ClearValues();
  EXPECT_TRUE(ghost.vehiclePosition.empty());
  EXPECT_TRUE(ghost.wheelRotations.empty());
  ghost.UseCachedValues();
  ASSERT_EQ(ghost.vehiclePosition.size(), 10u);

  // A pose outside the recording, so the first check passes only if playback really moves the car
  // back to sample 0.
  pose(50);
  ghost.play = true;
  engine::Ref<Entity> alive(car);
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    w.Advance(1);
    EXPECT_LT(glm::length(car.transform().position() - Vec3(0.0f, 0.0f, static_cast<float>(k))), 1e-4f);
    EXPECT_NEAR(car.transform().eulerAngles().y, 3.0f * k, 1e-2f);
    // Compared as rotations because wheel 2 reaches 92 degrees, and past 90 about x the Euler
    // angles read back may differ for the same rotation.
    EXPECT_LT(
        core::AngleBetween(wheels[2]->transform().localRotation(), core::Euler(Vec3(10.0f * k + 2.0f, 0.0f, 0.0f))),
        1e-2f);
    EXPECT_NEAR(chassis.transform().localEulerAngles().z, 0.5f * k, 1e-2f);
  }
  EXPECT_TRUE(alive);
  w.Advance(2);
  EXPECT_FALSE(alive) << "a ghost that has played every sample goes away";
}

// Missing wheel tags cost only the wheel samples: three frames still give three body positions.
TEST(GhostVehicle, WarnsWithoutWheelsAndStillRecordsTheBody) {
  engine::TestWorld w;
  Entity& car = w.Create("Car");
  auto& ghost = car.AddComponent<game::GhostVehicle>();
  ghost.record = true;
  w.Advance(3);
  EXPECT_TRUE(w.log().Contains(core::LogLevel::Warning,
                               "No wheels found! Please tag your wheel transforms 'Wheel' or reconfigure your vehicle "
                               "for the ghost to work properly"));
  EXPECT_EQ(ghost.vehiclePosition.size(), 3u);
  EXPECT_TRUE(ghost.wheelRotations.empty());
}

}  // namespace
