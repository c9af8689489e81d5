// Transforms: world/local conversions, re-parenting, rotations about points.
#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"

namespace {

using core::Vec3;
using engine::Entity;
using engine::TestWorld;

// Compares each axis with a small tolerance, since rotations go through sines and cosines and
// rarely give exact values.
void ExpectVec(Vec3 got, Vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

TEST(Transform, WorldFromParentChain) {
  TestWorld w;
  Entity& car = w.Create("car");
  Entity& wheel = w.Create("wheel", &car.transform());
  car.transform().SetPosition({10, 0, 0});
  car.transform().SetEulerAngles({0, 90, 0});  // facing +X
  car.transform().SetLocalScale({2, 2, 2});
  wheel.transform().SetLocalPosition({0, 0, 1});  // one unit ahead, scaled by 2

  // A yaw of 90 degrees turns forward from +Z to +X, and so right from +X to -Z.
  ExpectVec(car.transform().forward(), {1, 0, 0});
  ExpectVec(car.transform().right(), {0, 0, -1});
  // 10 for the car, plus 1 unit ahead times the scale of 2, gives 12 on X.
  ExpectVec(wheel.transform().position(), {12, 0, 0});
  ExpectVec(wheel.transform().lossyScale(), {2, 2, 2});
  ExpectVec(car.transform().InverseTransformPoint({12, 0, 0}), {0, 0, 1});
  // A direction is only rotated and keeps its length of 1; a vector is scaled as well and comes
  // out as 2. Neither takes the car's position into account.
  ExpectVec(car.transform().TransformDirection({0, 0, 1}), {1, 0, 0});
  ExpectVec(car.transform().TransformVector({0, 0, 1}), {2, 0, 0});
  ExpectVec(car.transform().InverseTransformVector({2, 0, 0}), {0, 0, 1});
  ExpectVec(car.transform().InverseTransformDirection({1, 0, 0}), {0, 0, 1});

  // The new place is 5 above the car in the world, which the scale of 2 turns into 2.5 in local
  // units.
  wheel.transform().SetPosition({10, 5, 0});
  ExpectVec(wheel.transform().localPosition(), {0, 2.5f, 0});
  // A w of 1 makes the matrix add the position, so the result must agree with the wheel's 12
  // above.
  const core::Vec3 viaMatrix = core::Vec3(car.transform().localToWorld() * core::Vec4(0, 0, 1, 1));
  ExpectVec(viaMatrix, {12, 0, 0});
}

TEST(Transform, ReparentKeepingOrNotKeepingWorld) {
  TestWorld w;
  Entity& a = w.Create("a");
  Entity& b = w.Create("b");
  Entity& c = w.Create("c");
  a.transform().SetPosition({5, 0, 0});
  c.transform().SetPosition({1, 2, 3});

  // Keeping the world place rewrites the local one: 1 - 5 = -4 on X.
  c.transform().SetParent(&a.transform(), true);
  ExpectVec(c.transform().position(), {1, 2, 3});
  ExpectVec(c.transform().localPosition(), {-4, 2, 3});

  // Without keeping it the local place stays as it was. The new parent is at the origin, so the
  // world position becomes the same numbers.
  c.transform().SetParent(&b.transform(), false);
  ExpectVec(c.transform().localPosition(), {-4, 2, 3});
  ExpectVec(c.transform().position(), {-4, 2, 3});
  EXPECT_EQ(a.transform().childCount(), 0);
  EXPECT_EQ(&c.transform().root(), &b.transform());

  // A cycle is refused.
  b.transform().SetParent(&c.transform());
  // c is already under b, so b stays a root.
  EXPECT_EQ(b.transform().parent(), nullptr);

  // An entity without a parent joins the end of the root list.
  c.transform().SetParent(nullptr);
  EXPECT_EQ(w.scene().roots().back(), &c.transform());
}

TEST(Transform, ReparentUnderInactiveParentDeactivates) {
  TestWorld w;
  Entity& off = w.Create("off");
  off.SetActive(false);
  Entity& e = w.Create("e");
  e.transform().SetParent(&off.transform());
  EXPECT_FALSE(e.activeInHierarchy());
  // The entity's own active flag was never cleared, so leaving the inactive parent is enough to
  // bring it back.
  e.transform().SetParent(nullptr);
  EXPECT_TRUE(e.activeInHierarchy());
}

TEST(Transform, RotateLookAtAndRotateAround) {
  TestWorld w;
  Entity& cam = w.Create("cam");
  cam.transform().SetPosition({0, 0, -10});
  // The target is level with the camera and straight along +X, so up stays +Y.
  cam.transform().LookAt({10, 0, -10});
  ExpectVec(cam.transform().forward(), {1, 0, 0});
  ExpectVec(cam.transform().up(), {0, 1, 0});

  // Orbit a quarter turn about the origin: -Z side goes to -X side (positive yaw turns forward to right).
  cam.transform().RotateAround({0, 0, 0}, {0, 1, 0}, 90.0f);
  ExpectVec(cam.transform().position(), {-10, 0, 0});
  // The orbit turns the camera as well as moving it: forward goes from +X to -Z.
  ExpectVec(cam.transform().forward(), {0, 0, -1});

  Entity& e = w.Create("e");
  e.transform().Rotate(core::Vec3(0, 45, 0));
  // Each call turns further from the present rotation, so 45 and 45 add up to 90.
  e.transform().Rotate(core::Vec3(0, 45, 0));
  EXPECT_NEAR(e.transform().eulerAngles().y, 90.0f, 1e-3f);
  e.transform().Rotate({1, 0, 0}, 90.0f, engine::Space::World);
  // Forward was +X; a world pitch about X leaves it alone.
  ExpectVec(e.transform().forward(), {1, 0, 0});
  // Without a space given, the move follows the entity's own axes, and its forward is +X. The same
  // call in world space below moves along Z.
  e.transform().Translate({0, 0, 2});
  ExpectVec(e.transform().position(), {2, 0, 0});
  e.transform().Translate({0, 0, 2}, engine::Space::World);
  ExpectVec(e.transform().position(), {2, 0, 2});
}

}  // namespace
