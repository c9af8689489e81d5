/*
 * Pins down the maths helpers with hand-worked values and with properties that must hold for any
 * input, such as round trips, bounds and unit length. Angles are in degrees, with forward along
 * +z, right along +x and up along +y. The Euler tests fix the turning order first, and the
 * rotation tests then use Euler to build their expected values, so a fault there shows up in both
 * groups. SameVec and SameRotation carry most vector and rotation checks and print the difference
 * on failure.
 */
#include "core/Math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace core {
namespace {

// The opposites of right, up and forward, so that the tables can name all six axis directions.
constexpr Vec3 kLeft{-1, 0, 0};
constexpr Vec3 kDown{0, -1, 0};
constexpr Vec3 kBack{0, 0, -1};

::testing::AssertionResult SameVec(Vec3 actual, Vec3 expected) {
  if (ApproxEqual(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

::testing::AssertionResult SameRotation(Quat actual, Quat expected) {
  // The round trips need a comparison that ignores the sign of the quaternion: -90 degrees read
  // back as 270 gives the negated quaternion of the same rotation.
  if (ApproxEqual(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "rotations differ by " << AngleBetween(actual, expected) << " degrees";
}

// --- Euler angles ------------------------------------------------------------------------

struct EulerCase {
  // x is pitch, y is yaw and z is roll, all in degrees.
  Vec3 degrees;
  Vec3 input;
  Vec3 expected;
};

// Hand-worked with the standard right-hand-rule matrices Rx, Ry, Rz applied in the order
// Z, X, Y. The rows that mix two axes only come out as listed for that order.
TEST(MathEuler, TurnsAxesAsHandComputed) {
  const std::vector<EulerCase> cases = {
      {{0, 90, 0}, kVecForward, kVecRight},  // yaw right turns forward towards right
      {{0, -90, 0}, kVecForward, kLeft},
      {{0, 270, 0}, kVecForward, kLeft},
      {{0, 90, 0}, kVecRight, kBack},
      {{90, 0, 0}, kVecForward, kDown},  // pitch 90 looks down
      {{90, 0, 0}, kVecUp, kVecForward},
      {{0, 0, 90}, kVecRight, kVecUp},  // roll 90 lifts the right side
      {{0, 180, 0}, kVecForward, kBack},
      // Order: Z then X then Y.
      {{90, 90, 0}, kVecForward, kDown},      // X: down; Y leaves down alone
      {{90, 90, 0}, kVecRight, kBack},        // X leaves right; Y: back
      {{0, 90, 90}, kVecRight, kVecUp},       // Z: up; Y leaves up (Y first would give back)
      {{90, 0, 90}, kVecRight, kVecForward},  // Z: up; X: forward (X first would give up)
      {{90, 90, 90}, kVecRight, kVecRight},   // Z: up; X: forward; Y: right
      {{90, 90, 90}, kVecForward, kDown},     // Z leaves forward; X: down; Y leaves down
      {{0, 90, 90}, kVecUp, kVecForward},     // Z: left; X leaves left; Y: forward
  };
  for (const EulerCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "Euler(" << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z
                                      << ") applied to (" << c.input.x << ", " << c.input.y << ", " << c.input.z
                                      << ")");
    EXPECT_TRUE(SameVec(Euler(c.degrees) * c.input, c.expected));
  }
}

TEST(MathEuler, ComposesAsYTimesXTimesZ) {
  // Three different angles, none a multiple of 90, so that a product in another order cannot match
  // by chance. The rightmost factor acts first: Z, then X, then Y.
  const Vec3 e{30, 50, 70};
  const Quat expected = Euler({0, e.y, 0}) * Euler({e.x, 0, 0}) * Euler({0, 0, e.z});
  EXPECT_TRUE(SameRotation(Euler(e), expected));
}

TEST(MathEuler, ReadsBackTheSameAnglesInZeroTo360) {
  // Each pitch stays strictly between -90 and 90. Beyond that, the same rotation also has a second
  // set of angles, and the reader could rightly return that one.
  const std::vector<Vec3> angles = {{0, 0, 0},      {10, 20, 30},   {-10, -20, -30}, {45, 135, 225},
                                    {80, 359, 1},   {-80, 720, 5},  {89.9f, 30, 20}, {-89.9f, 200, 45},
                                    {0.001f, 0, 0}, {0, 0, 359.5f}, {30, 0, 180}};
  for (const Vec3& e : angles) {
    SCOPED_TRACE(::testing::Message() << e.x << ", " << e.y << ", " << e.z);
    const Vec3 back = ToEuler(Euler(e));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      // The upper end is excluded: a yaw of 720 has to come back as 0 and not as 360.
      EXPECT_LT(back[i], 360.0f);
      // Away from gimbal lock the angles themselves come back, not just the rotation.
      EXPECT_NEAR(DeltaAngle(back[i], e[i]), 0.0f, 0.01f) << "axis " << i;
    }
    EXPECT_TRUE(SameRotation(Euler(back), Euler(e)));
  }
}

// At a pitch of 90 or -90, yaw and roll turn about the same vertical axis and only their
// combination can be recovered. The reader reports roll 0 and puts it all in yaw: {90, 30, 20}
// gives 30 - 20 = 10, while {-90, 30, 20} gives 30 + 20 = 50.
TEST(MathEuler, GimbalLockFoldsRollIntoYaw) {
  struct GimbalCase {
    Vec3 degrees;
    float expectedX;
  };
  const std::vector<GimbalCase> cases = {
      {{90, 30, 20}, 90}, {{90, 0, 45}, 90}, {{-90, 30, 20}, 270}, {{270, 300, 100}, 270}, {{90, 0, 0}, 90}};
  for (const GimbalCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees.x << ", " << c.degrees.y << ", " << c.degrees.z);
    const Vec3 back = ToEuler(Euler(c.degrees));
    EXPECT_NEAR(back.x, c.expectedX, 0.05f);
    EXPECT_FLOAT_EQ(back.z, 0.0f);
    EXPECT_GE(back.y, 0.0f);
    EXPECT_LT(back.y, 360.0f);
    // Yaw and roll do not come back one by one here, so only the rotation as a whole can be
    // compared.
    EXPECT_TRUE(SameRotation(Euler(back), Euler(c.degrees)));
  }
}

TEST(MathEuler, RoundTripsEveryRotationOnAGrid) {
  // The grid takes in pitches of exactly 90 and -90 as well as steeper ones, where the angles read
  // back may differ from x, y and z but must describe the same rotation. The steps are exact in
  // binary, so each loop does reach 180.
  for (float x = -180; x <= 180; x += 22.5f) {
    for (float y = -180; y <= 180; y += 30) {
      for (float z = -180; z <= 180; z += 45) {
        const Quat q = Euler({x, y, z});
        const Vec3 back = ToEuler(q);
        // ASSERT stops at the first bad cell; otherwise one mistake could print a message for each
        // of the nearly two thousand cells.
        ASSERT_TRUE(SameRotation(Euler(back), q)) << x << ", " << y << ", " << z;
        // The single-angle readers give exactly what the whole read gives.
        ASSERT_EQ(core::EulerYaw(q), back.y) << x << ", " << y << ", " << z;
        ASSERT_EQ(core::EulerRoll(q), back.z) << x << ", " << y << ", " << z;
      }
    }
  }
}

// --- Rotation operations -----------------------------------------------------------------

TEST(MathRotation, FacingLooksAlongTheDirection) {
  EXPECT_TRUE(SameRotation(Facing(kVecForward), IdentityQuat()));
  EXPECT_TRUE(SameRotation(Facing(kVecRight), Euler({0, 90, 0})));
  EXPECT_TRUE(SameRotation(Facing(kDown), Euler({90, 0, 0})));
  EXPECT_TRUE(SameRotation(Facing(Vec3(0, 0, 5)), IdentityQuat()));  // length does not matter

  const Vec3 dir = glm::normalize(Vec3(1, 1, 1));
  // Looking along a diagonal, the result is fixed by three things together: forward hits the
  // direction, up is at right angles to it, and right stays level.
  const Quat q = Facing(dir, kVecUp);
  EXPECT_TRUE(SameVec(q * kVecForward, dir));
  const Vec3 up = q * kVecUp;
  EXPECT_NEAR(glm::dot(up, dir), 0.0f, 1e-5f);
  EXPECT_GT(up.y, 0.0f);                                      // stays as upright as it can
  EXPECT_NEAR(glm::dot(q * kVecRight, kVecUp), 0.0f, 1e-5f);  // no roll: right stays level

  // Rolled: up given as world right.
  EXPECT_TRUE(SameVec(Facing(kVecForward, kVecRight) * kVecUp, kVecRight));
}

// A zero direction says nothing about where to look, and a direction parallel to up leaves the
// roll open. A cross product of the two is zero there, and normalising it would spread NaN, so
// both the facing and the unit length are checked.
TEST(MathRotation, FacingDegenerateInputsStayValid) {
  EXPECT_TRUE(SameRotation(Facing(kVecZero), IdentityQuat()));
  for (const Vec3 dir : {kVecUp, kDown}) {
    const Quat q = Facing(dir, kVecUp);
    EXPECT_TRUE(SameVec(q * kVecForward, dir));
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
  }
}

TEST(MathRotation, AxisAngleInverseAndAngleBetween) {
  EXPECT_TRUE(SameRotation(FromAxisAngle(kVecUp, 90), Euler({0, 90, 0})));
  EXPECT_TRUE(SameRotation(FromAxisAngle(Vec3(0, 7, 0), 90), Euler({0, 90, 0})));  // axis of any length
  // A zero axis defines no turn, so the result is the identity whatever the angle.
  EXPECT_TRUE(SameRotation(FromAxisAngle(kVecZero, 90), IdentityQuat()));
  EXPECT_TRUE(SameVec(FromAxisAngle(kVecForward, 90) * kVecRight, kVecUp));

  const Quat q = Euler({20, 140, -35});
  EXPECT_TRUE(SameRotation(Inverse(q) * q, IdentityQuat()));
  // Undoing a rotation on a vector has to give back its length as well as its direction.
  EXPECT_TRUE(SameVec(Inverse(q) * (q * Vec3(1, 2, 3)), Vec3(1, 2, 3)));

  EXPECT_NEAR(AngleBetween(Euler({0, 10, 0}), Euler({0, 40, 0})), 30.0f, 1e-3f);
  EXPECT_NEAR(AngleBetween(IdentityQuat(), Euler({0, 190, 0})), 170.0f, 1e-3f);  // the short way
  EXPECT_NEAR(AngleBetween(q, -q), 0.0f, 1e-3f);                                 // q and -q are one rotation
  // The cosine of half this angle differs from 1 by only about 1e-7, close to the resolution of a
  // float. An arc cosine of the dot product would miss the 1e-3 tolerance.
  EXPECT_NEAR(AngleBetween(IdentityQuat(), FromAxisAngle(kVecRight, 0.05f)), 0.05f, 1e-3f);
  EXPECT_NEAR(AngleBetween(Euler({0, 0, 0}), Euler({90, 0, 0})), 90.0f, 1e-3f);
}

TEST(MathRotation, SlerpAndNormalizedLerp) {
  const Quat a = IdentityQuat();
  const Quat b = Euler({0, 90, 0});
  EXPECT_TRUE(SameRotation(Slerp(a, b, 0.5f), Euler({0, 45, 0})));
  EXPECT_TRUE(SameRotation(Slerp(a, b, 0.25f), Euler({0, 22.5f, 0})));
  EXPECT_TRUE(SameRotation(Slerp(a, b, 2.0f), b));  // t clamped
  EXPECT_TRUE(SameRotation(Slerp(a, b, -1.0f), a));
  EXPECT_TRUE(SameRotation(Slerp(a, -b, 0.5f), Euler({0, 45, 0})));  // short way even with -b
  // For nearly equal rotations the sine that slerp divides by is close to zero, so this case needs
  // care to stay accurate.
  EXPECT_TRUE(SameRotation(Slerp(a, Euler({0, 0.001f, 0}), 0.5f), Euler({0, 0.0005f, 0})));

  EXPECT_TRUE(SameRotation(NormalizedLerp(a, b, 0.0f), a));
  EXPECT_TRUE(SameRotation(NormalizedLerp(a, b, 1.0f), b));
  EXPECT_TRUE(SameRotation(NormalizedLerp(a, b, 0.5f), Euler({0, 45, 0})));  // symmetric midpoint
  EXPECT_TRUE(SameRotation(NormalizedLerp(a, -b, 0.5f), Euler({0, 45, 0})));
  EXPECT_NEAR(glm::length(NormalizedLerp(a, b, 0.3f)), 1.0f, 1e-5f);
  // Blending and then normalising does not turn at a constant rate: a quarter of the way through
  // 90 degrees it reaches about 21.6 degrees, where Slerp gives 22.5. The bounds only ask for
  // something near that.
  const float quarter = AngleBetween(a, NormalizedLerp(a, b, 0.25f));
  EXPECT_GT(quarter, 15.0f);
  EXPECT_LT(quarter, 30.0f);
}

TEST(MathRotation, TurnTowardsStepsByAtMostMaxDegrees) {
  const Quat from = IdentityQuat();
  const Quat to = Euler({0, 90, 0});
  EXPECT_TRUE(SameRotation(TurnTowards(from, to, 30), Euler({0, 30, 0})));
  EXPECT_TRUE(SameRotation(TurnTowards(from, to, 90), to));
  EXPECT_TRUE(SameRotation(TurnTowards(from, to, 500), to));
  EXPECT_TRUE(SameRotation(TurnTowards(from, to, 0), from));
  EXPECT_TRUE(SameRotation(TurnTowards(to, to, 5), to));

  // Repeated steps of 7 degrees arrive in ceil(angle / 7) steps and then stay put.
  Quat q = Euler({10, 200, 30});
  const Quat target = Euler({-40, 20, 0});
  const int expectedSteps = static_cast<int>(std::ceil(AngleBetween(q, target) / 7.0f));
  int steps = 0;
  // The cap of 100 steps ends the loop even if the turn never arrives; the step count below then
  // fails.
  while (AngleBetween(q, target) > 1e-3f && steps < 100) {
    const float before = AngleBetween(q, target);
    q = TurnTowards(q, target, 7);
    // Each step closes the gap by 7 degrees, and the last one covers whatever remains, landing on
    // the target without passing it.
    EXPECT_NEAR(AngleBetween(q, target), std::max(0.0f, before - 7.0f), 1e-2f);
    ++steps;
  }
  EXPECT_EQ(steps, expectedSteps);
  EXPECT_TRUE(SameRotation(TurnTowards(q, target, 7), target));
}

// --- Scalars -----------------------------------------------------------------------------

struct ScalarCase {
  // Printed when the row fails, so it has to match the call in evaluate.
  std::string expression;
  // A plain lambda instead of a stored value, so that each helper runs inside the checking loop.
  std::function<float()> evaluate;
  float expected;
};

TEST(MathScalar, VocabularyTable) {
  // Rows worth knowing before a change: DeltaAngle returns values above -180 and up to 180, so a
  // half turn either way reads 180. PingPong(-1, 2) first wraps -1 into the period of 4, giving 3,
  // and folds that back to 1. Repeat(-370, 360) adds two turns and gives 350. A zero length gives
  // 0 instead of a division by zero, and so does an empty range in InverseLerp. Sign counts zero
  // as positive.
  const std::vector<ScalarCase> cases = {
      {"Lerp(0,10,0.5)", [] { return Lerp(0, 10, 0.5f); }, 5},
      {"Lerp(0,10,2)", [] { return Lerp(0, 10, 2); }, 10},
      {"Lerp(0,10,-1)", [] { return Lerp(0, 10, -1); }, 0},
      {"LerpUnclamped(0,10,2)", [] { return LerpUnclamped(0, 10, 2); }, 20},
      {"LerpUnclamped(0,10,-0.5)", [] { return LerpUnclamped(0, 10, -0.5f); }, -5},
      // Angles across 0/360 go the short way; results are not wrapped.
      {"LerpAngle(350,10,0.5)", [] { return LerpAngle(350, 10, 0.5f); }, 360},
      {"LerpAngle(10,350,0.5)", [] { return LerpAngle(10, 350, 0.5f); }, 0},
      {"LerpAngle(0,270,0.5)", [] { return LerpAngle(0, 270, 0.5f); }, -45},
      {"LerpAngle(350,10,2)", [] { return LerpAngle(350, 10, 2); }, 370},
      {"DeltaAngle(10,350)", [] { return DeltaAngle(10, 350); }, -20},
      {"DeltaAngle(350,10)", [] { return DeltaAngle(350, 10); }, 20},
      {"DeltaAngle(0,180)", [] { return DeltaAngle(0, 180); }, 180},
      {"DeltaAngle(0,-180)", [] { return DeltaAngle(0, -180); }, 180},
      {"DeltaAngle(0,190)", [] { return DeltaAngle(0, 190); }, -170},
      {"DeltaAngle(720,10)", [] { return DeltaAngle(720, 10); }, 10},
      {"DeltaAngle(-30,-750)", [] { return DeltaAngle(-30, -750); }, 0},
      {"MoveTowards(0,10,3)", [] { return MoveTowards(0, 10, 3); }, 3},
      {"MoveTowards(0,10,20)", [] { return MoveTowards(0, 10, 20); }, 10},
      {"MoveTowards(10,0,3)", [] { return MoveTowards(10, 0, 3); }, 7},
      {"MoveTowards(5,5,1)", [] { return MoveTowards(5, 5, 1); }, 5},
      {"MoveTowardsAngle(350,10,5)", [] { return MoveTowardsAngle(350, 10, 5); }, 355},
      {"MoveTowardsAngle(350,10,30)", [] { return MoveTowardsAngle(350, 10, 30); }, 10},
      {"MoveTowardsAngle(10,350,5)", [] { return MoveTowardsAngle(10, 350, 5); }, 5},
      {"InverseLerp(10,20,15)", [] { return InverseLerp(10, 20, 15); }, 0.5f},
      {"InverseLerp(10,20,25)", [] { return InverseLerp(10, 20, 25); }, 1},
      {"InverseLerp(10,20,5)", [] { return InverseLerp(10, 20, 5); }, 0},
      {"InverseLerp(20,10,12)", [] { return InverseLerp(20, 10, 12); }, 0.8f},
      {"InverseLerp(5,5,5)", [] { return InverseLerp(5, 5, 5); }, 0},
      {"PingPong(0,2)", [] { return PingPong(0, 2); }, 0},
      {"PingPong(1,2)", [] { return PingPong(1, 2); }, 1},
      {"PingPong(2,2)", [] { return PingPong(2, 2); }, 2},
      {"PingPong(3,2)", [] { return PingPong(3, 2); }, 1},
      {"PingPong(4,2)", [] { return PingPong(4, 2); }, 0},
      {"PingPong(5.5,2)", [] { return PingPong(5.5f, 2); }, 1.5f},
      {"PingPong(-1,2)", [] { return PingPong(-1, 2); }, 1},
      {"PingPong(3,0)", [] { return PingPong(3, 0); }, 0},
      {"Repeat(7,3)", [] { return Repeat(7, 3); }, 1},
      {"Repeat(3,3)", [] { return Repeat(3, 3); }, 0},
      {"Repeat(-1,3)", [] { return Repeat(-1, 3); }, 2},
      {"Repeat(-3,3)", [] { return Repeat(-3, 3); }, 0},
      {"Repeat(-370,360)", [] { return Repeat(-370, 360); }, 350},
      {"Repeat(5,0)", [] { return Repeat(5, 0); }, 0},
      {"Sign(0)", [] { return Sign(0); }, 1},
      {"Sign(-0)", [] { return Sign(-0.0f); }, 1},
      {"Sign(-3)", [] { return Sign(-3); }, -1},
      {"Sign(0.001)", [] { return Sign(0.001f); }, 1},
      {"Clamp(5,0,3)", [] { return Clamp(5.0f, 0.0f, 3.0f); }, 3},
      {"Clamp(-1,0,3)", [] { return Clamp(-1.0f, 0.0f, 3.0f); }, 0},
      {"Clamp(int 7,2,4)", [] { return static_cast<float>(Clamp(7, 2, 4)); }, 4},
      {"Clamp01(1.5)", [] { return Clamp01(1.5f); }, 1},
      {"Clamp01(-0.5)", [] { return Clamp01(-0.5f); }, 0},
      {"Clamp01(0.25)", [] { return Clamp01(0.25f); }, 0.25f},
  };
  for (const ScalarCase& c : cases) EXPECT_NEAR(c.evaluate(), c.expected, 1e-4f) << c.expression;
}

TEST(MathScalar, RepeatStaysBelowLengthForTinyNegatives) {
  // Adding 360 to such a small negative number rounds to exactly 360 in a float, whose steps near
  // there are about 3e-5. Repeat must not return that, because callers may rely on the result
  // being below the length.
  for (const float t : {-1e-7f, -1e-9f, -std::numeric_limits<float>::denorm_min()}) {
    const float r = Repeat(t, 360.0f);
    EXPECT_GE(r, 0.0f) << t;
    EXPECT_LT(r, 360.0f) << t;
  }
}

TEST(MathScalar, RoundToIntHalvesToEven) {
  struct RoundCase {
    float value;
    int expected;
  };
  // Halves go to the even neighbour, so 0.5 gives 0 and 2.5 gives 2, while 1.5 and 3.5 go up. The
  // huge values must stop at the limits of int, since converting a float that does not fit is
  // undefined in C++.
  const std::vector<RoundCase> cases = {{0.5f, 0},   {1.5f, 2},   {2.5f, 2},        {3.5f, 4},        {-0.5f, 0},
                                        {-1.5f, -2}, {-2.5f, -2}, {-3.5f, -4},      {2.4f, 2},        {2.6f, 3},
                                        {-2.6f, -3}, {0.0f, 0},   {1e20f, INT_MAX}, {-1e20f, INT_MIN}};
  for (const RoundCase& c : cases) EXPECT_EQ(RoundToInt(c.value), c.expected) << c.value;
  // NaN has no nearest integer and is defined here to give 0.
  EXPECT_EQ(RoundToInt(std::numeric_limits<float>::quiet_NaN()), 0);
  // A plain cast would cut -0.5 to 0; the floor has to go down to -1.
  EXPECT_EQ(FloorToInt(-0.5f), -1);
  EXPECT_EQ(CeilToInt(-0.5f), 0);
  EXPECT_EQ(FloorToInt(2.999f), 2);
}

TEST(MathScalar, ApproximatelyIsRelative) {
  EXPECT_TRUE(Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(Approximately(1.0f, 1.001f));
  EXPECT_TRUE(Approximately(0.0f, 0.0f));
  // The allowed gap grows with the values: 0.5 is accepted at a million, 4 is not.
  EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
  EXPECT_FALSE(Approximately(1e6f, 1e6f + 4.0f));
  // Next to zero the allowance almost vanishes, so this helper does not suit asking whether a
  // computed value is nearly zero.
  EXPECT_FALSE(Approximately(0.0f, 1e-10f));
}

TEST(MathScalar, SmoothDampSettlesWithoutOvershoot) {
  // A critically damped spring with omega = 2 / smoothTime leaves (1 + w t) e^(-w t) of the
  // gap after t seconds: 41 % after one smoothTime, under 2 % after three.
  for (const float dt : {0.005f, 0.02f, 0.1f}) {
    SCOPED_TRACE(dt);
    float x = 0.0f;
    // The velocity is the spring's memory: SmoothDamp reads and updates it, so the same variable
    // must be passed on every step.
    float v = 0.0f;
    float previous = x;
    float t = 0.0f;
    float atOneSmoothTime = -1.0f;
    // The small margin absorbs rounding in the summed time, which could otherwise cause one step
    // too many.
    while (t < 1.5f - 1e-4f) {
      x = SmoothDamp(x, 10.0f, v, 0.5f, dt);
      t += dt;
      EXPECT_GE(x, previous);  // monotone: a critically damped spring does not swing
      EXPECT_LE(x, 10.0f);
      previous = x;
      // Keeps the first position at or after 0.5 seconds; -1 marks that none has been taken yet.
      if (atOneSmoothTime < 0.0f && t >= 0.5f - 1e-4f) atOneSmoothTime = x;
    }
    // Here w = 2 / 0.5 = 4. At 0.5 seconds w t = 2, leaving 3 e^-2, about 41 % of the gap, so x is
    // near 5.94. At 1.5 seconds w t = 6, and x is near 9.83.
    EXPECT_NEAR(atOneSmoothTime, 10.0f * (1.0f - 3.0f * std::exp(-2.0f)), 0.25f);
    EXPECT_NEAR(x, 10.0f * (1.0f - 7.0f * std::exp(-6.0f)), 0.1f);
  }
}

TEST(MathScalar, SmoothDampRespectsMaxSpeedAndZeroStep) {
  float x = 0.0f;
  float v = 0.0f;
  for (int i = 0; i < 100; ++i) {
    const float before = x;
    x = SmoothDamp(x, 100.0f, v, 1.0f, 0.02f, 2.0f);
    // At a top speed of 2, one step of 0.02 may cover at most 0.04, however far the target is.
    EXPECT_LE(x - before, 2.0f * 0.02f + 1e-4f);
  }
  // Guards against passing the limit simply by standing still; a hundred steps could cover at most
  // 4.
  EXPECT_GT(x, 1.0f);

  v = 3.0f;
  // With no time passing, position and velocity must both stay exactly as they were; dividing by
  // the step would give NaN.
  EXPECT_EQ(SmoothDamp(4.0f, 10.0f, v, 0.3f, 0.0f), 4.0f);
  EXPECT_EQ(v, 3.0f);

  // Approaching from above, with a velocity that would carry it past: stops at the target.
  x = 10.5f;
  // At this speed one step of 0.1 would travel 10 units, though the target is only 0.5 away.
  v = -100.0f;
  x = SmoothDamp(x, 10.0f, v, 0.1f, 0.1f);
  EXPECT_GE(x, 10.0f);
}

TEST(MathScalar, SmoothDampVectorFollowsTheLine) {
  Vec3 p{0, 0, 0};
  Vec3 v{0, 0, 0};
  // The target lies 5 from the start, so a length above 5 below would mean it was overshot.
  const Vec3 target{3, 0, 4};
  for (int i = 0; i < 200; ++i) {
    p = SmoothDamp(p, target, v, 0.3f, 0.02f);
    EXPECT_LE(glm::length(p), 5.0f + 1e-4f);
    // Zero only while x and z keep the ratio 3 to 4. Treating the axes with different limits would
    // bend the path.
    EXPECT_NEAR(p.x * 4.0f - p.z * 3.0f, 0.0f, 1e-4f);  // on the segment's line
  }
  EXPECT_TRUE(ApproxEqual(p, target) || glm::length(p - target) < 1e-3f);

  p = kVecZero;
  v = kVecZero;
  for (int i = 0; i < 10; ++i) p = SmoothDamp(p, Vec3(100, 0, 0), v, 1.0f, 0.1f, 5.0f);
  // Ten steps of 0.1 make one second, so the speed limit of 5 allows a distance of 5 at most.
  EXPECT_LE(p.x, 5.0f * 1.0f + 1e-3f);
}

// --- Vectors -----------------------------------------------------------------------------

TEST(MathVector, EqualityAndNormalisation) {
  // The pair of checks brackets the tolerance: a difference of 9e-6 counts as equal and one of
  // 2e-5 does not.
  EXPECT_TRUE(ApproxEqual(Vec3(1, 2, 3), Vec3(1, 2, 3.000009f)));
  EXPECT_FALSE(ApproxEqual(Vec3(1, 2, 3), Vec3(1, 2, 3.00002f)));
  EXPECT_TRUE(ApproxEqual(Vec2(1, 2), Vec2(1.000005f, 2)));
  EXPECT_TRUE(SameVec(Normalized(Vec3(0, 0, 5)), kVecForward));
  // A zero vector has no direction; it comes back as zero instead of NaN from dividing by its
  // length.
  EXPECT_TRUE(SameVec(Normalized(kVecZero), kVecZero));
  EXPECT_TRUE(ApproxEqual(Normalized(Vec2(0, 0)), Vec2(0, 0)));
  EXPECT_TRUE(SameVec(Lerp(Vec3(0), Vec3(2, 4, 6), 0.5f), Vec3(1, 2, 3)));
  EXPECT_TRUE(SameVec(Lerp(Vec3(0), Vec3(2, 4, 6), 3.0f), Vec3(2, 4, 6)));
  EXPECT_TRUE(SameVec(LerpUnclamped(Vec3(0), Vec3(2, 4, 6), 2.0f), Vec3(4, 8, 12)));
}

TEST(MathVector, AnglesSignedAboutAnAxis) {
  EXPECT_NEAR(Angle(kVecForward, kVecRight), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle(kVecForward, kBack), 180.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vec3(2, 0, 0), Vec3(1, 0, 0)), 0.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(1, 1e-4f, 0)), 1e-4f * kRadToDeg, 1e-6f);  // small angles stay exact
  // The angle to a zero vector has no meaning and is defined as 0.
  EXPECT_EQ(Angle(kVecZero, kVecForward), 0.0f);
  EXPECT_NEAR(Angle(Vec3(1, 0, 0), Vec3(1, 1, 0)), 45.0f, 1e-4f);

  // About up, forward -> right is a positive turn (the same way Euler yaw turns).
  EXPECT_NEAR(SignedAngle(kVecForward, kVecRight, kVecUp), 90.0f, 1e-4f);
  EXPECT_NEAR(SignedAngle(kVecRight, kVecForward, kVecUp), -90.0f, 1e-4f);
  // Turning the axis over flips the sign, so callers have to pass the axis facing the right way.
  EXPECT_NEAR(SignedAngle(kVecForward, kVecRight, kDown), -90.0f, 1e-4f);
  const Vec3 turned = Euler({0, 35, 0}) * kVecForward;
  EXPECT_NEAR(SignedAngle(kVecForward, turned, kVecUp), 35.0f, 1e-3f);

  EXPECT_NEAR(Angle(Vec2(0, 1), Vec2(1, 0)), 90.0f, 1e-4f);
  EXPECT_NEAR(Angle(Vec2(0, 1), Vec2(-1, -1)), 135.0f, 1e-4f);
  // In two dimensions there is no axis to pass: turning from +x towards +y is positive.
  EXPECT_NEAR(SignedAngle(Vec2(1, 0), Vec2(0, 1)), 90.0f, 1e-4f);
  EXPECT_NEAR(SignedAngle(Vec2(0, 1), Vec2(1, 0)), -90.0f, 1e-4f);
}

TEST(MathVector, ProjectClampAndMove) {
  EXPECT_TRUE(SameVec(ProjectOnPlane(Vec3(1, 2, 3), kVecUp), Vec3(1, 0, 3)));
  EXPECT_TRUE(SameVec(ProjectOnPlane(Vec3(1, 2, 3), Vec3(0, 5, 0)), Vec3(1, 0, 3)));  // any normal length
  // A zero normal describes no plane, so the vector comes back unchanged.
  EXPECT_TRUE(SameVec(ProjectOnPlane(Vec3(1, 2, 3), kVecZero), Vec3(1, 2, 3)));
  // The dot product is 6 and the squared length of the direction is 4, so the result is 1.5 times
  // (0, 0, 2). Leaving out the division would make the answer depend on the direction's length.
  EXPECT_TRUE(SameVec(Project(Vec3(1, 2, 3), Vec3(0, 0, 2)), Vec3(0, 0, 3)));

  // The length is 5 and the limit 2.5, so each component is halved and the direction stays.
  EXPECT_TRUE(SameVec(ClampMagnitude(Vec3(3, 4, 0), 2.5f), Vec3(1.5f, 2, 0)));
  EXPECT_TRUE(SameVec(ClampMagnitude(Vec3(3, 4, 0), 10.0f), Vec3(3, 4, 0)));
  EXPECT_TRUE(ApproxEqual(ClampMagnitude(Vec2(3, 4), 1.0f), Vec2(0.6f, 0.8f)));

  EXPECT_TRUE(SameVec(MoveTowards(Vec3(0), Vec3(0, 0, 10), 3.0f), Vec3(0, 0, 3)));
  // The distance is 5 and the step 10, so the move ends on the target and does not run past it.
  EXPECT_TRUE(SameVec(MoveTowards(Vec3(0), Vec3(3, 4, 0), 10.0f), Vec3(3, 4, 0)));
  // With no distance left there is no direction to normalise, and the point must stay where it is.
  EXPECT_TRUE(SameVec(MoveTowards(Vec3(1, 1, 1), Vec3(1, 1, 1), 1.0f), Vec3(1, 1, 1)));
  EXPECT_TRUE(ApproxEqual(MoveTowards(Vec2(0, 0), Vec2(3, 4), 2.5f), Vec2(1.5f, 2)));
}

// --- Colours and rectangles --------------------------------------------------------------

TEST(MathColor, ComparesWithinATinyToleranceAndBlends) {
  // Equality on colours is approximate: 5e-6 in one channel is ignored, while 0.001 in alpha is
  // not.
  EXPECT_TRUE(Color(0.2f, 0.4f, 0.6f, 1.0f) == Color(0.200005f, 0.4f, 0.6f, 1.0f));
  EXPECT_FALSE(Color(0.2f, 0.4f, 0.6f, 1.0f) == Color(0.2f, 0.4f, 0.6f, 0.999f));
  // This overload takes its own tolerance; 1/512 is about half of one step in an 8-bit channel and
  // lets a difference of 0.001 pass.
  EXPECT_TRUE(ApproxEqual(Color(0.2f, 0.4f, 0.6f), Color(0.201f, 0.4f, 0.6f), 1.0f / 512.0f));
  EXPECT_TRUE(Color() == Color::White());
  EXPECT_TRUE(Color::Clear() == Color(0, 0, 0, 0));

  EXPECT_TRUE(Lerp(Color::Black(), Color::White(), 0.5f) == Color(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_TRUE(Lerp(Color::Black(), Color::Red(), 4.0f) == Color::Red());
  // Twice the way from 0 to 0.25 gives 0.5; alpha is 1 at both ends and so stays 1.
  EXPECT_TRUE(LerpUnclamped(Color::Black(), Color(0.25f, 0, 0, 1), 2.0f) == Color(0.5f, 0, 0, 1));
  EXPECT_TRUE(Color::Red() * Color::Gray() == Color(0.5f, 0, 0, 1));
  // The operators work on alpha too: 1 + 1 - 1 = 1. Subtracting opaque black changes no colour
  // channel but brings alpha back to 1.
  EXPECT_TRUE(Color::Red() + Color::Blue() - Color::Black() == Color(1, 0, 1, 1));

  // The bytes have to survive the trip through floats, including 128, which has no exact fraction.
  const Color c = Color::FromBytes(255, 128, 0, 64);
  EXPECT_EQ(c.Byte(0), 255);
  EXPECT_EQ(c.Byte(1), 128);
  EXPECT_EQ(c.Byte(2), 0);
  EXPECT_EQ(c.Byte(3), 64);
  // Channels outside 0 to 1 are clamped before conversion, so 2 becomes 255 and -1 becomes 0
  // without wrapping around.
  EXPECT_EQ(Color(2.0f, -1.0f, 0.5f).Byte(0), 255);
  EXPECT_EQ(Color(2.0f, -1.0f, 0.5f).Byte(1), 0);
}

TEST(MathRect, CornersContainmentAndOverlap) {
  // The arguments are x, y, width and height, which puts the far corner at (40, 60).
  const Rect r{10, 20, 30, 40};
  EXPECT_TRUE(ApproxEqual(r.min(), Vec2(10, 20)));
  EXPECT_TRUE(ApproxEqual(r.max(), Vec2(40, 60)));
  EXPECT_TRUE(ApproxEqual(r.center(), Vec2(25, 40)));
  EXPECT_TRUE(ApproxEqual(r.size(), Vec2(30, 40)));

  const Rect flipped{40, 60, -30, -40};  // the same area described from the other corner
  // A negative size reaches back from the given corner: 40 - 30 = 10 and 60 - 40 = 20. min and max
  // have to sort the corners, or Contains would reject every point.
  EXPECT_TRUE(ApproxEqual(flipped.min(), Vec2(10, 20)));
  EXPECT_TRUE(ApproxEqual(flipped.max(), Vec2(40, 60)));
  EXPECT_TRUE(flipped.Contains({15, 25}));

  EXPECT_TRUE(r.Contains({10, 20}));   // min edge inside
  EXPECT_FALSE(r.Contains({40, 30}));  // max edge outside, so neighbours never share a point
  EXPECT_FALSE(r.Contains({20, 60}));
  EXPECT_TRUE(r.Contains({39.9f, 59.9f}));
  EXPECT_FALSE(r.Contains({5, 30}));

  // Covers 35 to 45 by 55 to 65, so the two share only a 5 by 5 corner.
  EXPECT_TRUE(r.Overlaps(Rect{35, 55, 10, 10}));
  EXPECT_TRUE(r.Overlaps(Rect{0, 0, 100, 100}));   // containing
  EXPECT_FALSE(r.Overlaps(Rect{40, 20, 10, 10}));  // only touching
  EXPECT_FALSE(r.Overlaps(Rect{0, 0, 5, 5}));
  // The size comes from the corners: 4 - 1 = 3 and 6 - 2 = 4.
  EXPECT_TRUE(ApproxEqual(Rect::FromMinMax({1, 2}, {4, 6}).size(), Vec2(3, 4)));
}

}  // namespace
}  // namespace core
