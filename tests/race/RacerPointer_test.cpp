/*
 * Checks that the marker above a racer fixes its height on the first frame and from then on
 * follows the racer's ground position and heading, ignoring climbs and roll.
 */
#include "race/RacerPointer.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"

namespace {

TEST(RacerPointer, HoversAtAFixedHeightAndTurnsOnlyWithTheHeading) {
  engine::TestWorld w;
  engine::Entity& racer = w.Create("Racer");
  racer.transform().SetPosition(core::Vec3(5.0f, 2.0f, -3.0f));
  auto& pointer = w.Add<game::RacerPointer>("Pointer");
  pointer.target = engine::Ref<engine::Entity>(racer);
  pointer.height = 4.0f;
  w.Advance(1);
  // Racer height 2 plus offset 4. Once the racer has climbed to 9, a height worked out afresh
  // would be 13 instead of 6.
  EXPECT_FLOAT_EQ(pointer.wantedHeight, 6.0f);

  // The racer climbs, turns and rolls over: the marker keeps its height and only the turn.
  racer.transform().SetPosition(core::Vec3(-20.0f, 9.0f, 40.0f));
  racer.transform().SetEulerAngles(core::Vec3(0.0f, 70.0f, 30.0f));
  w.Advance(1);
  const core::Vec3 at = pointer.transform().position();
  EXPECT_NEAR(at.x, -20.0f, 1e-4f);
  EXPECT_NEAR(at.y, 6.0f, 1e-4f);
  EXPECT_NEAR(at.z, 40.0f, 1e-4f);
  const core::Vec3 up = pointer.transform().up();
  EXPECT_NEAR(up.y, 1.0f, 1e-4f) << "upright";
  EXPECT_NEAR(pointer.transform().eulerAngles().y, 70.0f, 0.1f);
}

}  // namespace
