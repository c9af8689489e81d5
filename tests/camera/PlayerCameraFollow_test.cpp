#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraRigFixture.h"
#include "core/Random.h"
#include "engine/physics/Contact.h"

namespace game::test {
namespace {

using FollowCameras = CameraRig;

TEST_F(FollowCameras, FieldOfViewSettlesWithSpeed) {
  struct Case {
    int camera;  // 0 chase, 1 first person, 2 wheel
    float kmh;
    float degrees;
  };
  const Case cases[] = {
      {0, 0.0f, 60.0f}, {0, 75.0f, 67.5f},  {0, 150.0f, 75.0f}, {0, 200.0f, 75.0f},
      {1, 0.0f, 60.0f}, {1, 150.0f, 75.0f}, {2, 200.0f, 75.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "camera " << c.camera << " at " << c.kmh << " km/h");
    RigOnCar();
    for (int i = 0; i < c.camera; ++i) manager->CycleCameras();
    Drive(c.kmh / 3.6f);
    world.AdvanceSeconds(c.camera == 0 ? 4.0 : 25.0);  // the on-car cameras smooth their speed slowly
    EXPECT_NEAR(manager->CurrentCam()->fieldOfView, c.degrees, 0.3f);
  }
}

// The rig's horizontal offset from the car in the car's frame: z < 0 is behind it.
core::Vec3 RigInCarFrame(const engine::Entity& rig, const engine::Entity& car) {
  return car.transform().InverseTransformPoint(rig.transform().position());
}

// A speed (m/s) whose km/h value in float arithmetic is exactly `kmh`.
float ExactlyKmh(float kmh) {
  float v = kmh / 3.6f;
  for (int i = 0; i < 8 && v * 3.6f != kmh; ++i) v = std::nextafter(v, v * 3.6f < kmh ? 1e9f : -1e9f);
  EXPECT_EQ(v * 3.6f, kmh);
  return v;
}

TEST_F(FollowCameras, ChaseCameraSwingsInFrontOnlyWhenReversingFasterThan10Kmh) {
  struct Case {
    float kmh;
    bool inFront;
  };
  for (const Case& c :
       {Case{40.0f, false}, Case{0.0f, false}, Case{-10.0f, false}, Case{-20.0f, true}, Case{-40.0f, true}}) {
    SCOPED_TRACE(testing::Message() << c.kmh << " km/h");
    RigOnCar();
    Drive(ExactlyKmh(c.kmh));
    world.AdvanceSeconds(12.0);
    const core::Vec3 offset = RigInCarFrame(*rig, *car);
    EXPECT_NEAR(std::hypot(offset.x, offset.z), 6.0f, 0.3f);
    EXPECT_NEAR(std::abs(offset.x), 0.0f, 0.5f);
    EXPECT_EQ(offset.z > 0.0f, c.inFront) << "offset z " << offset.z;
    // It always looks at the car: from in front, at its nose.
    const core::Vec3 toCar = core::Normalized(car->transform().position() + core::kVecUp - rig->transform().position());
    EXPECT_GT(glm::dot(rig->transform().forward(), toCar), 0.999f);
    EXPECT_EQ(glm::dot(rig->transform().forward(), car->transform().forward()) < 0.0f, c.inFront);
  }
}

TEST_F(FollowCameras, ChaseHeightDropsHalfAMetreWhenSlow) {
  for (float kmh : {0.0f, 30.0f}) {
    SCOPED_TRACE(kmh);
    RigOnCar();
    Drive(kmh / 3.6f);
    world.AdvanceSeconds(4.0);
    const float expected = car->transform().position().y + 2.0f + (kmh >= 20.0f ? 0.0f : -0.5f);
    EXPECT_NEAR(rig->transform().position().y, expected, 0.05f);
  }
}

engine::Contact MakeHit(core::Vec3 normal, core::Vec3 otherVelocity, std::vector<engine::ContactPoint>& store) {
  store = {{core::kVecZero, normal, 0.0f}};
  engine::Contact c;
  c.relativeVelocity = otherVelocity;
  c.points = store;
  return c;
}

TEST_F(FollowCameras, ContactsShakeJoltAndWobbleByStrength) {
  // Each case: a hit along the rig's right axis (the other car coming from the left) at
  // a speed, optionally with the normal along the rig's up axis instead.
  struct Case {
    const char* name;
    float speed;  // m/s
    bool fromAbove;
    float shakeForce;
    bool jolt;
    float zoomKick;  // degrees taken off the target field of view
    float wobble;
  };
  const Case cases[] = {
      {"gentle", 4.0f, false, 0.56f, false, 0.0f, 0.0f}, {"medium", 8.0f, false, 1.12f, true, 8.0f, 1.6f},
      {"hard", 25.0f, false, 3.5f, true, 15.0f, 5.0f},   {"full", 50.0f, false, 7.0f, true, 15.0f, 10.0f},
      {"huge", 120.0f, false, 7.0f, true, 15.0f, 10.0f}, {"landing", 60.0f, true, 7.0f, false, 0.0f, 0.0f},
  };
  for (int camera : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " on camera " << camera);
      RigOnCar();
      for (int i = 0; i < camera; ++i) manager->CycleCameras();
      world.Advance(5);
      auto* active = static_cast<PlayerCameraFollow*>(manager->ActiveCamera());
      const core::Vec3 right = rig->transform().right();
      const core::Vec3 normal = c.fromAbove ? rig->transform().up() : right;
      std::vector<engine::ContactPoint> store;
      const float fovBefore = active->cam->fieldOfView;
      const float targetBefore = active->targetFieldOfView;
      manager->Collision(
          MakeHit(normal, right * c.speed + (c.fromAbove ? rig->transform().up() * c.speed : core::kVecZero), store));

      EXPECT_FLOAT_EQ(active->shakeTimer, 0.25f);
      EXPECT_NEAR(active->shakeForce, c.shakeForce, 1e-4f);
      EXPECT_NEAR(active->index, c.wobble, 1e-4f);
      EXPECT_LE(active->index, 10.0f);
      if (c.jolt) {
        EXPECT_NEAR(active->targetFieldOfView, fovBefore - c.zoomKick, 1e-4f);
        // Pushed back from the struck side (the left), towards the right.
        const float k = camera == 0 ? 3.0f : 0.5f;
        EXPECT_NEAR(active->collisionPos.x, c.speed / 30.0f * k, 1e-3f);
        EXPECT_FALSE(core::ApproxEqual(active->collisionRot, core::IdentityQuat()));
      } else {
        EXPECT_FLOAT_EQ(active->targetFieldOfView, targetBefore);
        EXPECT_TRUE(core::ApproxEqual(active->collisionPos, core::kVecZero));
        EXPECT_TRUE(core::ApproxEqual(active->collisionRot, core::IdentityQuat()));
      }
    }
  }
}

TEST_F(FollowCameras, AJoltSwaysThePivotAndTheShakeDiesAway) {
  RigOnCar();
  world.Advance(5);
  std::vector<engine::ContactPoint> store;
  const core::Vec3 right = rig->transform().right();
  manager->Collision(MakeHit(right, right * 30.0f, store));
  engine::Transform& pivot = chase->pivot->transform();
  world.Advance(5);
  EXPECT_GT(pivot.localPosition().x, 0.3f);
  EXPECT_GT(glm::length(chase->curOffset), 0.0f);
  EXPECT_LE(glm::length(chase->curOffset), 0.5f * 0.25f * std::sqrt(2.0f) + 1e-4f);
  world.AdvanceSeconds(3.0);
  EXPECT_LT(pivot.localPosition().x, 0.01f);
  EXPECT_TRUE(core::ApproxEqual(chase->curOffset, core::kVecZero));
  EXPECT_NEAR(chase->cam->fieldOfView, 60.0f, 0.2f);
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The shake is only for the eye: it never takes numbers from the game's shared sequence, so
// a crash seen by the player leaves the race's draws (and its report) as they were.
TEST_F(FollowCameras, AShakeLeavesTheSharedRandomSequenceAlone) {
  RigOnCar();
  world.Advance(5);
  core::Random::Seed(11);
  const float expected = core::Random::Value();
  core::Random::Seed(11);
  chase->Screenshake(50.0f);
  world.Advance(10);
  ASSERT_GT(glm::length(chase->curOffset), 0.0f) << "the view shook";
  EXPECT_EQ(core::Random::Value(), expected);
}

}  // namespace
}  // namespace game::test
