#include <gtest/gtest.h>

#include "CarFixture.h"
#include "vehicle/Mox_Skidmarks.h"

namespace game::test {
namespace {

const core::Vec2 kUv[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

TEST(Skidmarks, RingOverwritesTheOldestAndDropsBrokenSegments) {
  engine::TestWorld world;
  auto& marks = world.Add<Mox_Skidmarks>("Skidmarks");
  ASSERT_EQ(marks.skidmarks.size(), 1024u);
  EXPECT_EQ(marks.AddSkidMark({0, 0, 0}, {0, 1, 0}, -0.1f, -1, kUv, 4), -1);
  EXPECT_EQ(marks.numMarks, 0);

  int last = -1;
  for (int i = 0; i < 1024; ++i) last = marks.AddSkidMark({0, 0, 0.1f * i}, {0, 1, 0}, 1.4f, last, kUv, 4);
  EXPECT_EQ(last, 1023);
  EXPECT_FLOAT_EQ(marks.skidmarks[5].intensity, 1.0f);
  EXPECT_NEAR(marks.skidmarks[5].pos.y, marks.groundOffset, 1e-6f);
  EXPECT_NEAR(glm::length(marks.skidmarks[5].posl - marks.skidmarks[5].posr), marks.markWidth, 1e-5f);
  world.Advance(1);
  // Every section but the strip's first joins its predecessor, except the one whose
  // predecessor is the next to be overwritten.
  EXPECT_EQ(marks.drawnQuads(), 1022);

  // The 1025th section lands in slot 0; the segment whose predecessor is gone is not drawn.
  EXPECT_EQ(marks.AddSkidMark({5, 0, 0}, {0, 1, 0}, 0.5f, -1, kUv, 4), 1024);
  EXPECT_EQ(marks.skidmarks[0].pos.x, 5.0f);
  world.Advance(1);
  EXPECT_EQ(marks.drawnQuads(), 1021);
  EXPECT_EQ(marks.mesh->vertexCount(), 4 * marks.sCount);
  EXPECT_EQ(marks.mesh->drawIndexCount(0), 6u * 1024u);
  // The dropped segment collapses to a point: nothing of it shows.
  const auto& v = marks.mesh->vertices();
  EXPECT_EQ(v[4 * 1], v[4 * 1 + 3]);
  EXPECT_EQ(marks.mesh->colors()[4 * 1 + 2].a, 0.0f);
  EXPECT_NE(v[4 * 3], v[4 * 3 + 3]);
}

class SkidWorld : public CarWorld {
 protected:
  Mox_Skidmarks& marks() { return *Mox_Skidmarks::I(); }
  // Drives at speed and yanks the handbrake with full lock: the rear wheels slide.
  void Slide(Mox_CarControllerV3& car) {
    car.rigid->SetVelocity(car.transform().forward() * 15.0f);
    car.gasInput = 0.5f;
    Run(0.3f);
    car.steerInput = 1.0f;
    car.handbrakeInput = 1.0f;
    Run(1.0f);
  }
};

TEST_F(SkidWorld, MarksOnlyWhereTheGroundTakesThemAndOnlyWhileSliding) {
  Slab("Asphalt", {-60, 0, 0}, {80, 1, 400});
  Slab("Kerb", {60, 0, 0}, {80, 1, 400});
  TestCarOptions a;
  a.position = {-60, 0.6f, 0};
  Mox_CarControllerV3& onAsphalt = Car(a);
  Settle();
  // Rolling straight at a steady speed leaves nothing.
  onAsphalt.rigid->SetVelocity(onAsphalt.transform().forward() * 10.0f);
  onAsphalt.gasInput = 0.3f;
  Run(0.5f);  // the tyres catch up with the road
  const long long rolling = marks().numMarks;
  Run(1.0f);
  EXPECT_EQ(marks().numMarks, rolling);
  EXPECT_EQ(onAsphalt.RearLeftWheelCollider->lastSkidmark, -1);
  Slide(onAsphalt);
  EXPECT_GT(marks().numMarks, rolling + 10);
  EXPECT_GT(marks().drawnQuads(), 5);

  TestCarOptions k;
  k.position = {60, 0.6f, 0};
  Mox_CarControllerV3& onKerb = Car(k);
  onAsphalt.handbrakeInput = 1.0f;
  onAsphalt.steerInput = 0.0f;
  onAsphalt.gasInput = 0.0f;
  Run(3.0f);  // the first car comes to rest; the second settles
  const long long before = marks().numMarks;
  onKerb.RearLeftWheelCollider->lastSkidmark = 77;  // any strip in progress ends on the kerb
  Slide(onKerb);
  EXPECT_GT(
      onKerb.RearLeftWheelCollider->wheelSlipAmountSideways + onKerb.RearLeftWheelCollider->wheelSlipAmountForward,
      0.0f);
  EXPECT_EQ(marks().numMarks, before);
  EXPECT_EQ(onKerb.RearLeftWheelCollider->lastSkidmark, -1);
}

TEST_F(SkidWorld, LongSlidingDriveKeepsEveryPoolAtItsSize) {
  Floor("Asphalt");
  Mox_CarControllerV3& car = Car();
  Settle();
  ParticleManager& pm = *ParticleManager::I();
  const size_t emitters = pm.customCount();
  car.gasInput = 1.0f;
  car.steerInput = 1.0f;
  Run(2.0f);
  car.handbrakeInput = 1.0f;
  Run(1.0f);
  ASSERT_GT(marks().numMarks, 0);
  const int vertices = marks().mesh->vertexCount();
  EXPECT_EQ(vertices, 4 * marks().sCount);
  for (int lap = 0; lap < 30; ++lap) {  // a minute of doughnuts with handbrake pulls
    car.handbrakeInput = lap % 2 == 0 ? 0.0f : 1.0f;
    Run(2.0f);
  }
  EXPECT_GT(marks().numMarks, static_cast<long long>(marks().maxMarks));  // the ring has wrapped
  EXPECT_EQ(marks().skidmarks.size(), static_cast<size_t>(marks().maxMarks));
  EXPECT_EQ(marks().mesh->vertexCount(), vertices);
  EXPECT_EQ(pm.customCount(), emitters);
  for (int id : {ParticleManager::IdSkid, ParticleManager::IdExhaust}) {
    EXPECT_LE(pm.Emitter(id)->particleCount(), pm.Emitter(id)->maxParticles);
  }
}

// Wheels ask for the scene's skidmarks every step; a scene without them answers from what it
// remembers, and a component added or removed later is seen at once.
TEST(Skidmarks, TheSceneWithoutMarksIsRememberedUntilOneAppears) {
  engine::TestWorld world;
  world.Create("Road");
  EXPECT_EQ(Mox_Skidmarks::I(), nullptr);
  EXPECT_EQ(Mox_Skidmarks::I(), nullptr);
  engine::Entity& holder = world.Create("Skidmarks");
  holder.SetActive(false);
  auto& marks = holder.AddComponent<Mox_Skidmarks>();
  EXPECT_EQ(Mox_Skidmarks::I(), nullptr) << "an inactive one is not the scene's";
  holder.SetActive(true);
  EXPECT_EQ(Mox_Skidmarks::I(), &marks);
  world.scene().DestroyNow(holder);
  EXPECT_EQ(Mox_Skidmarks::I(), nullptr);
  auto& again = world.Add<Mox_Skidmarks>("Skidmarks again");
  EXPECT_EQ(Mox_Skidmarks::I(), &again);
}

}  // namespace
}  // namespace game::test
