// The wheel over the physics wheel: surface lookup, friction rewrites, slips, smoke.
#include <gtest/gtest.h>

#include "CarFixture.h"
#include "vehicle/Mox_WheelCollider.h"

namespace game::test {
namespace {

TEST_F(CarWorld, CrossingOntoGrassSwitchesGripAndSmokeOnlyAtTheEdge) {
  Slab("Asphalt", {0, 0, -50}, {40, 1, 100});
  Slab("Grass", {0, 0, 50}, {40, 1, 100});
  TestCarOptions o;
  // The slabs are centred at z -50 and 50 and are 100 long, so they meet at z 0, 20 units ahead of
  // this start.
  o.position = {0, 0.6f, -20};
  Mox_CarControllerV3& car = Car(o);
  Settle();
  Mox_WheelCollider& w = *car.FrontLeftWheelCollider;
  const GroundType& asphalt = Ground("Asphalt");
  const GroundType& grass = Ground("Grass");
  ASSERT_EQ(w.gT, &asphalt);
  EXPECT_FLOAT_EQ(w.WC()->forwardFriction.stiffness, asphalt.forwardStiffness);
  EXPECT_FLOAT_EQ(w.WC()->wheelDampingRate, asphalt.damp);
  // Wheel mass follows the radius at 150 per unit: a radius of 0.4 would give 60.
  EXPECT_FLOAT_EQ(w.WC()->mass, 1500.0f / 10.0f * w.WC()->radius);

  // Staying on one surface never rewrites the friction: a traction-helper factor waits.
  w.tractionHelpedSidewaysStiffness = 0.5f;
  // The 0.5 set by hand has to last until the grass check below, which expects it multiplied into
  // the sideways stiffness.
  car.tractionHelper = false;
  Run(0.2f);
  EXPECT_FLOAT_EQ(w.WC()->sidewaysFriction.stiffness, asphalt.sidewaysStiffness);

  car.rigid->SetVelocity(car.transform().forward() * 12.0f);
  car.gasInput = 0.3f;
  // Stops at the first step on grass, or after 200 steps, in which case the assertion below ends
  // the test.
  for (int i = 0; i < 200 && w.gT != &grass; ++i) world.Advance(1);
  ASSERT_EQ(w.gT, &grass);
  EXPECT_FLOAT_EQ(w.WC()->forwardFriction.stiffness, grass.forwardStiffness);
  EXPECT_FLOAT_EQ(w.WC()->sidewaysFriction.stiffness, grass.sidewaysStiffness * 0.5f);
  EXPECT_FLOAT_EQ(w.WC()->wheelDampingRate, grass.damp);
  ASSERT_TRUE(w.psS);
  EXPECT_EQ(w.psS->psId, grass.skidParticlesIndex);
}

TEST_F(CarWorld, AirborneWheelReportsNoSlipAndEndsItsStrip) {
  Floor("Asphalt");
  Mox_CarControllerV3& car = Car();
  Settle();
  car.handbrakeInput = 1.0f;
  car.rigid->SetVelocity(car.transform().forward() * 15.0f);
  car.steerInput = 1.0f;
  Run(0.3f);
  Mox_WheelCollider& w = *car.RearLeftWheelCollider;
  // Slip and a strip must exist first, or the zeros and the -1 below would prove nothing.
  ASSERT_GT(w.totalSlip, 0.0f);
  ASSERT_NE(w.lastSkidmark, -1);  // marking while it slides
  // Handbrake and steering stay applied during the lift, so the slips drop to zero through lost
  // contact, not released controls.
  car.transform().SetPosition(car.transform().position() + core::Vec3(0, 5, 0));
  world.Advance(2);
  EXPECT_FALSE(w.isGrounded);
  EXPECT_EQ(w.wheelSlipAmountSideways, 0.0f);
  EXPECT_EQ(w.wheelSlipAmountForward, 0.0f);
  EXPECT_EQ(w.totalSlip, 0.0f);
  EXPECT_EQ(w.lastSkidmark, -1);
  EXPECT_FALSE(w.psS->enabled);
}

}  // namespace
}  // namespace game::test
