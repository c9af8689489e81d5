// The garage camera and its gestures: a second finger costs two still frames, small swipes
// are ignored, the camera circles its turning target, and after a while without touch it
// returns to its start height and distance but keeps the angle the player chose.
#include <gtest/gtest.h>

#include <vector>

#include "camera/CameraGestures.h"
#include "camera/MenuCameraControl.h"
#include "camera/RotateAround.h"
#include "camera/SceneSpinners.h"
#include "camera/SmoothFollow.h"
#include "engine/testing/TestWorld.h"

namespace {

using core::Vec2;
using core::Vec3;
using engine::Touch;
using engine::TouchPhase;

// The phase defaults to Moved, so a test names one only for a finger that has just landed or is
// resting.
Touch Finger(int id, Vec2 at, TouchPhase phase = TouchPhase::Moved) {
  Touch t;
  t.fingerId = id;
  t.position = at;
  t.phase = phase;
  return t;
}

const Vec2 kScreen{1280.0f, 720.0f};

// Each Read stands for one frame, and the gesture state carries over between them, so the order of
// these calls matters.
TEST(CameraGestures, ASecondFingerCostsTwoStillFramesThenPinchesFromItsDistance) {
  game::CameraGestures g;
  std::vector<Touch> one = {Finger(0, {100, 100}, TouchPhase::Began)};
  EXPECT_EQ(g.Read(one, kScreen, 1.0f), Vec3(0.0f)) << "a new count: reset";
  one[0] = Finger(0, {100, 100}, TouchPhase::Stationary);
  EXPECT_EQ(g.Read(one, kScreen, 1.0f), Vec3(0.0f)) << "anchoring";
  one[0] = Finger(0, {130, 90});
  // The swipe is the move since the anchored position: 130 - 100 = 30 across and 90 - 100 = -10 in
  // height.
  EXPECT_EQ(g.Read(one, kScreen, 1.0f), Vec3(30.0f, -10.0f, 0.0f)) << "swiping";

  std::vector<Touch> two = {Finger(0, {130, 90}), Finger(1, {430, 90}, TouchPhase::Began)};
  EXPECT_EQ(g.Read(two, kScreen, 1.0f), Vec3(0.0f)) << "the second finger: first still frame";
  two[1].phase = TouchPhase::Moved;
  EXPECT_EQ(g.Read(two, kScreen, 1.0f), Vec3(0.0f)) << "second still frame takes the distance";
  two[1].position = {400, 90};
  // The gap shrinks from 430 - 130 = 300 to 400 - 130 = 270 pixels, and those 30 pixels times the
  // step of 0.5 give 15 in z.
  EXPECT_EQ(g.Read(two, kScreen, 0.5f), Vec3(0.0f, 0.0f, 15.0f)) << "closing the fingers by 30 px, half a step";
  EXPECT_EQ(g.Read(std::vector<Touch>{}, kScreen, 1.0f), Vec3(0.0f)) << "no touch: nothing";
  EXPECT_EQ(g.oldCount, 2) << "and nothing changes";
}

TEST(CameraGestures, SmallMovesAndTouchesOutsideTheAreaAreIgnored) {
  game::CameraGestures g;
  g.minSwipeDistX = 3.0f;
  // The rectangle is in fractions of the screen: on 1280 pixels it begins at x = 640, so the touch
  // at 800 counts and the one at 200 does not.
  g.inputRect = {0.5f, 0.0f, 0.5f, 1.0f};  // the right half of the screen
  std::vector<Touch> t = {Finger(0, {800, 300}, TouchPhase::Began)};
  g.Read(t, kScreen, 1.0f);
  t[0] = Finger(0, {800, 300});
  g.Read(t, kScreen, 1.0f);
  t[0] = Finger(0, {802, 310});
  // Each axis has its own threshold, so the sideways part is dropped while the 10 pixels of height
  // still come through.
  EXPECT_EQ(g.Read(t, kScreen, 1.0f), Vec3(0.0f, 10.0f, 0.0f)) << "2 px sideways is under the threshold";
  std::vector<Touch> left = {Finger(0, {200, 300})};
  EXPECT_EQ(g.Read(left, kScreen, 1.0f), Vec3(0.0f));
  // A touch outside the area clears the count, whereas a frame with no touch at all leaves it
  // alone.
  EXPECT_EQ(g.oldCount, 0);
}

// A car on a turntable point and the garage camera following it.
struct Garage {
  // Members are initialised in the order they are declared, so the world must come first, then the
  // entities, then the components added to them.
  engine::TestWorld w;
  engine::Entity& target = w.Create("Target");
  engine::Entity& camera = w.Create("GarageCamera");
  game::RotateAround& turn = target.AddComponent<game::RotateAround>();
  game::SmoothFollow& follow = camera.AddComponent<game::SmoothFollow>();
  game::MenuCameraControl& control = camera.AddComponent<game::MenuCameraControl>();

  Garage() {
    turn.rotationSpeed = 20.0f;
    follow.target = engine::Ref<engine::Entity>(target);
    follow.moveToTargetAtStart = true;
    control.camTargetRotation = engine::Ref<game::RotateAround>(turn);
    control.resetTime = 2.0f;
    // Runs the first frame only after the wiring is done, so the components start with these
    // settings.
    w.Advance(1);
  }
  float Yaw() const { return camera.transform().eulerAngles().y; }
};

TEST(GarageCamera, CirclesTheTurningCarAtItsDistanceAndHeight) {
  Garage g;
  g.w.AdvanceSeconds(4.5);  // 90 degrees of turn
  const Vec3 at = g.camera.transform().position();
  // The target stands at the origin, so the camera's position is also its offset. The distance of
  // 10 is measured on the ground plane, apart from the height of 5.
  EXPECT_NEAR(glm::length(Vec2(at.x, at.z)), 10.0f, 0.05f);
  EXPECT_NEAR(at.y, 5.0f, 0.05f);
  EXPECT_NEAR(core::DeltaAngle(g.Yaw(), 90.0f), 0.0f, 8.0f) << "the camera trails the target's yaw";
  const Vec3 toTarget = glm::normalize(-at);
  EXPECT_GT(glm::dot(g.camera.transform().forward(), toTarget), 0.999f) << "and looks at it";
}

TEST(GarageCamera, AfterTheResetTimeItReturnsButKeepsTheChosenAngle) {
  Garage g;
  // Feeds the movement in directly, without touches; x swings, y changes the height and z the
  // distance.
  g.control.Apply(Vec3(50.0f, 100.0f, 100.0f));  // swing, lower, pull away
  EXPECT_EQ(g.turn.rotationSpeed, 0.0f) << "the target stops turning under the hand";
  EXPECT_TRUE(g.follow.playerControlledRotation);
  EXPECT_EQ(g.follow.camOffset, 50.0f * g.control.swipeSensitivity.x);
  EXPECT_NE(g.follow.height, 5.0f);
  EXPECT_NE(g.follow.distance, 10.0f);
  EXPECT_GE(g.follow.height, g.control.minMaxHeight.x);
  EXPECT_LE(g.follow.distance, g.control.minMaxDistance.y);
  // One second is still inside the reset time of 2; the next 1.5 make it 2.5 and go past it.
  g.w.AdvanceSeconds(1.0);
  EXPECT_EQ(g.turn.rotationSpeed, 0.0f);
  g.w.AdvanceSeconds(1.5);
  EXPECT_EQ(g.turn.rotationSpeed, 20.0f);
  EXPECT_EQ(g.follow.height, 5.0f);
  EXPECT_EQ(g.follow.distance, 10.0f);
  EXPECT_FALSE(g.follow.playerControlledRotation);
  EXPECT_EQ(g.follow.camOffset, 50.0f * g.control.swipeSensitivity.x) << "the angle stays";
}

TEST(SceneSpinners, TheUnscaledSpinnerTurnsWhileTimeIsFrozen) {
  engine::TestWorld w;
  auto& spin = w.Add<game::RotateAroundUnscaledTime>("Sign");
  spin.rotationSpeed = 90.0f;
  w.SetTimeScale(0.0f);
  w.AdvanceSeconds(1.0);
  // The tolerance of 2 degrees leaves room for about one frame, which at 90 degrees per second and
  // 0.02 s is 1.8.
  EXPECT_NEAR(core::DeltaAngle(spin.transform().eulerAngles().y, 90.0f), 0.0f, 2.0f);
}

}  // namespace
