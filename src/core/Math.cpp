/*
 * Turns numbers, vectors, rotations, colours and rectangles into one another and moves them
 * towards goals, without keeping state between calls. The one value that carries over is the
 * spring velocity, which the caller owns and passes back to SmoothDamp on the next step. The
 * scalar helpers are the base: Repeat feeds DeltaAngle, which feeds the angle blends, and Clamp01
 * limits the plain blends. Angles are in degrees for callers and in radians only inside the
 * trigonometry. Degenerate input such as a zero-length vector mostly yields a fixed fallback
 * rather than a division by zero.
 */
#include "core/Math.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace core {

std::string ShortestText(float value) {
  char buf[32];
  // to_chars writes the fewest digits that read back as the same float, so 0.1f gives "0.1". It
  // adds no terminator, so the string is built from the range up to result.ptr.
  const auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}
namespace {

float WrapDegrees(float d) {
  // fmod keeps the sign of its input, so -30 stays -30 and the next line lifts it to 330. A tiny
  // negative such as -1e-9 rounds to exactly 360 when lifted, and the last test brings that to 0.
  float r = std::fmod(d, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}

// Shortest smooth time the springs accept; shorter would divide by almost zero.
constexpr float kMinSmoothTime = 0.0001f;

// 1 / e^x for the spring's decay, as the cubic that stays accurate for the step sizes a
// frame uses and costs no exp().
float SpringDecay(float x) { return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x); }

// These overloads give float and Vec3 the same two operations, so that SpringStep can be written
// once for both.
float LimitLength(float v, float maxLength) { return Clamp(v, -maxLength, maxLength); }
Vec3 LimitLength(Vec3 v, float maxLength) { return ClampMagnitude(v, maxLength); }
float Along(float a, float b) { return a * b; }
float Along(Vec3 a, Vec3 b) { return glm::dot(a, b); }

// One step of a critically damped spring (omega = 2 / smoothTime), integrated exactly for
// the step with the cubic decay above. Shared by the float and vector SmoothDamp.
template <class T>
T SpringStep(T current, T target, T& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  // Written as a negated test so that a NaN step is caught along with zero and negative ones. The
  // velocity is left as it was, so a paused frame does not disturb the motion.
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(kMinSmoothTime, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float decay = SpringDecay(omega * deltaTime);

  const T goal = target;
  // Speed is capped by shortening the distance the spring sees. Going from 0 to 100 with maxSpeed
  // 10 and smoothTime 0.5, change is -5 and the working target becomes 5. The real target stays in
  // goal for the overshoot test below.
  const T change = LimitLength(current - target, maxSpeed * smoothTime);
  target = current - change;

  const T temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  T result = target + (change + temp) * decay;

  // The cubic decay is slightly off for long steps; never let that carry past the goal.
  if (Along(goal - current, result - goal) > 0.0f) {
    // The product is positive only when the result lies beyond the goal in the direction of
    // travel: from 0 to 10 with a result of 10.2 it is 10 * 0.2. Clearing the velocity too keeps
    // the next step from leaving the goal again.
    result = goal;
    velocity = T(0.0f);
  }
  return result;
}

int SaturatingToInt(double v) {
  // Casting a NaN or out-of-range double to int is undefined, so these cases are settled first.
  // The comparison is made in double, which holds both int limits exactly.
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

// --- Scalars -------------------------------------------------------------------------------

float Clamp(float value, float min, float max) {
  // A NaN fails both tests and comes back unchanged, so callers that must not see one have to test
  // for it themselves.
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

int Clamp(int value, int min, int max) {
  if (value < min) return min;
  if (value > max) return max;
  return value;
}

float Clamp01(float value) { return Clamp(value, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }

// Takes the short way round but does not wrap the result: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float MoveTowards(float a, float b, float maxDelta) {
  // A negative maxDelta never passes this test, so the value then moves away from b.
  if (std::abs(b - a) <= maxDelta) return b;
  return a + Sign(b - a) * maxDelta;
}

float MoveTowardsAngle(float a, float b, float maxDelta) {
  const float delta = DeltaAngle(a, b);
  // Returns b as given once it is in reach, but a partial step may leave 0..360: from 350 towards
  // 10, a limit of 30 gives 10, while a limit of 370 - 350 = 20 also arrives and a limit of 5
  // gives 355.
  if (std::abs(delta) <= maxDelta) return b;
  return MoveTowards(a, a + delta, maxDelta);
}

float InverseLerp(float a, float b, float value) {
  if (a == b) return 0.0f;
  // Falling ranges work as well, since both differences change sign: 7.5 between 10 and 0 is -2.5
  // / -10 = 0.25.
  return Clamp01((value - a) / (b - a));
}

float PingPong(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  // One period is there and back, hence twice the length. With length 3, t = 4 gives 3 - |4 - 3| =
  // 2, and t = 7 wraps to 1 and gives 1.
  const float r = Repeat(t, length * 2.0f);
  return length - std::abs(r - length);
}

float Repeat(float t, float length) {
  if (!(length > 0.0f)) return 0.0f;
  // floor rounds down for negative input too, so -30 over 360 gives -30 + 360 = 330, where a
  // truncating remainder would stay negative.
  float r = t - std::floor(t / length) * length;
  // Rounding can land a hair below zero or exactly on length; both wrap to the start.
  if (r < 0.0f || r >= length) r = 0.0f;
  return r;
}

float DeltaAngle(float current, float target) {
  // The result lies above -180 and up to 180: from 10 to 350 the wrapped difference is 340, which
  // becomes -20. An exact half turn stays +180.
  float d = Repeat(target - current, 360.0f);
  if (d > 180.0f) d -= 360.0f;
  return d;
}

float Sign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }

// nearbyint follows the current rounding mode, which the program never changes from
// round-to-nearest-even.
int RoundToInt(float value) { return SaturatingToInt(std::nearbyint(static_cast<double>(value))); }

int FloorToInt(float value) { return SaturatingToInt(std::floor(static_cast<double>(value))); }

int CeilToInt(float value) { return SaturatingToInt(std::ceil(static_cast<double>(value))); }

bool Approximately(float a, float b) {
  const float scale = std::max(std::abs(a), std::abs(b));
  // The tolerance is a millionth of the larger magnitude, with a tiny floor so that two zeros
  // still pass the strict comparison.
  return std::abs(b - a) < std::max(1e-6f * scale, std::numeric_limits<float>::min() * 8.0f);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  return SpringStep(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

// --- Vectors -------------------------------------------------------------------------------

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  // The curve runs from p1 at t = 0 to p2 at t = 1; p0 and p3 only shape the slopes, which is (p2
  // - p0) / 2 at p1. t is not clamped.
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

bool ApproxEqual(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-5f; }
bool ApproxEqual(Vec2 a, Vec2 b) { return glm::length(a - b) < 1e-5f; }

Vec3 Normalized(Vec3 v) {
  const float len = glm::length(v);
  return len > 1e-9f ? v / len : kVecZero;
}

Vec2 Normalized(Vec2 v) {
  const float len = glm::length(v);
  return len > 1e-9f ? v / len : Vec2(0.0f);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * Clamp01(t); }
Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * Clamp01(t); }
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

// atan2 of |cross| and dot keeps small and near-180 angles accurate, where acos of the
// normalised dot loses them.
float Angle(Vec3 from, Vec3 to) {
  if (glm::length(from) < 1e-9f || glm::length(to) < 1e-9f) return 0.0f;
  return std::atan2(glm::length(glm::cross(from, to)), glm::dot(from, to)) * kRadToDeg;
}

float Angle(Vec2 from, Vec2 to) { return std::abs(SignedAngle(from, to)); }

float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
  const float angle = Angle(from, to);
  // Only the sign of the dot product is used, so the axis need not be unit length. The size is the
  // full angle between the vectors, not the turn about the axis.
  return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

float SignedAngle(Vec2 from, Vec2 to) {
  if (glm::length(from) < 1e-9f || glm::length(to) < 1e-9f) return 0.0f;
  const float cross = from.x * to.y - from.y * to.x;
  return std::atan2(cross, glm::dot(from, to)) * kRadToDeg;
}

Vec3 Project(Vec3 v, Vec3 onNormal) {
  const float lenSq = glm::dot(onNormal, onNormal);
  if (lenSq < 1e-18f) return kVecZero;
  // Dividing by the squared length lets onNormal have any length: (3, 4, 0) onto (2, 0, 0) is 6 /
  // 4 times it, (3, 0, 0).
  return onNormal * (glm::dot(v, onNormal) / lenSq);
}

Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) { return v - Project(v, planeNormal); }

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
  const float len = glm::length(v);
  if (len <= maxLength || len <= 0.0f) return v;
  // A negative limit counts as zero and gives the zero vector.
  return v * (std::max(maxLength, 0.0f) / len);
}

Vec2 ClampMagnitude(Vec2 v, float maxLength) {
  const float len = glm::length(v);
  if (len <= maxLength || len <= 0.0f) return v;
  return v * (std::max(maxLength, 0.0f) / len);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
  const Vec3 d = target - current;
  const float dist = glm::length(d);
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + d * (maxDistance / dist);
}

Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistance) {
  const Vec2 d = target - current;
  const float dist = glm::length(d);
  if (dist <= maxDistance || dist == 0.0f) return target;
  return current + d * (maxDistance / dist);
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime, float maxSpeed) {
  return SpringStep(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

// --- Rotations -----------------------------------------------------------------------------

Quat Euler(Vec3 degrees) {
  const Quat qx = glm::angleAxis(degrees.x * kDegToRad, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(degrees.y * kDegToRad, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(degrees.z * kDegToRad, Vec3(0, 0, 1));
  // The rightmost factor acts first: roll about z, then pitch about x, then yaw about y.
  // EulerMatrix relies on this same order.
  return qy * qx * qz;
}

namespace {

// M = Ry * Rx * Rz. Row 1 of column 2 is -sin(x); column 2 carries y and row 1 carries z,
// both scaled by cos(x). Worked in double: near x = +-90 those entries are tiny and float
// rounding alone would move y and z by thousandths of a degree.
struct EulerMatrix {
  glm::dmat3 m;  // column-major: m[col][row]
  // Must stay declared after m, because members are initialised in declaration order and this one
  // is computed from m.
  double cosX;
  explicit EulerMatrix(Quat q)
      : m(glm::mat3_cast(glm::normalize(glm::dquat(q.w, q.x, q.y, q.z)))),
        cosX(std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2])) {}
  bool locked() const { return !(cosX > 1e-6); }
  // cosX is a square root and so never negative, which keeps the pitch within 90 degrees either
  // way. Euler(100, 0, 0) therefore reads back as (80, 180, 180), the same rotation in other
  // angles.
  double x() const { return std::atan2(-m[2][1], cosX); }
  // Gimbal lock: only y +- z is defined; all of it goes in the yaw.
  double y() const { return locked() ? std::atan2(-m[0][2], m[0][0]) : std::atan2(m[2][0], m[2][2]); }
  double z() const { return locked() ? 0.0 : std::atan2(m[0][1], m[1][1]); }
};

constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
float Degrees(double radians) { return WrapDegrees(static_cast<float>(radians * kToDegrees)); }

}  // namespace

Vec3 ToEuler(Quat q) {
  const EulerMatrix e(q);
  return {Degrees(e.x()), Degrees(e.y()), Degrees(e.z())};
}

float EulerYaw(Quat q) { return Degrees(EulerMatrix(q).y()); }
float EulerRoll(Quat q) { return Degrees(EulerMatrix(q).z()); }

Quat Facing(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < 1e-9f) return IdentityQuat();
  const Vec3 z = glm::normalize(forward);
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Looking straight along up: any right axis will do, keep it stable.
    x = glm::cross(std::abs(z.y) < 0.9f ? kVecUp : kVecForward, z);
  }
  x = glm::normalize(x);
  // Recomputed from z and x, so the axes are perpendicular even when up is not perpendicular to
  // forward; forward is kept exactly and up gives way.
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

Quat FromAxisAngle(Vec3 axis, float degrees) {
  const float len = glm::length(axis);
  if (len < 1e-9f) return IdentityQuat();
  return glm::angleAxis(degrees * kDegToRad, axis / len);
}

Quat Inverse(Quat q) { return glm::inverse(q); }

float AngleBetween(Quat a, Quat b) {
  const Quat d = glm::normalize(glm::conjugate(glm::normalize(a)) * glm::normalize(b));
  const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // The absolute value treats q and -q as one rotation, so the result stays within 0..180.
  return 2.0f * std::atan2(s, std::abs(d.w)) * kRadToDeg;
}

namespace {
Quat SlerpUnclamped(Quat a, Quat b, float t) {
  float cosTheta = glm::dot(a, b);
  if (cosTheta < 0.0f) {  // q and -q are the same rotation: take the short way
    b = -b;
    cosTheta = -cosTheta;
  }
  if (cosTheta > 0.9995f) {
    // Nearly parallel: sin(theta) is tiny, and a normalised lerp is exact enough.
    return glm::normalize(a * (1.0f - t) + b * t);
  }
  // For unit inputs, theta is now between about 1.8 and 90 degrees, so the divisions by sinTheta
  // stay well away from zero.
  const float theta = std::acos(Clamp(cosTheta, -1.0f, 1.0f));
  const float sinTheta = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / sinTheta;
  const float wb = std::sin(t * theta) / sinTheta;
  return glm::normalize(a * wa + b * wb);
}
}  // namespace

Quat Slerp(Quat a, Quat b, float t) { return SlerpUnclamped(a, b, Clamp01(t)); }

Quat NormalizedLerp(Quat a, Quat b, float t) {
  t = Clamp01(t);
  if (glm::dot(a, b) < 0.0f) b = -b;
  const Quat r = a * (1.0f - t) + b * t;
  const float len = glm::length(r);
  return len > 1e-9f ? r / len : IdentityQuat();
}

Quat TurnTowards(Quat from, Quat to, float maxDegrees) {
  const float angle = AngleBetween(from, to);
  // The first test covers equal rotations even with a negative limit, so the division below never
  // sees a zero angle. For 90 degrees apart and a limit of 30, t is 1/3.
  if (angle <= 0.0f || angle <= maxDegrees) return to;
  return SlerpUnclamped(from, to, maxDegrees / angle);
}

bool ApproxEqual(Quat a, Quat b) { return AngleBetween(a, b) < 1e-3f; }

// --- Colours and rectangles ----------------------------------------------------------------

std::uint8_t Color::Byte(int channel) const {
  const float v = channel == 0 ? r : channel == 1 ? g : channel == 2 ? b : a;
  const float c = v > 0.0f ? std::min(v, 1.0f) : 0.0f;  // NaN reads as 0
  // lround takes halves away from zero, so 0.5 gives 127.5 and then 128.
  return static_cast<std::uint8_t>(std::lround(c * 255.0f));
}

bool ApproxEqual(Color a, Color b, float tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
         std::abs(a.a - b.a) <= tolerance;
}

Color operator+(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
Color operator-(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
Color operator*(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
Color operator*(float s, Color c) { return c * s; }

Color Lerp(Color a, Color b, float t) { return LerpUnclamped(a, b, Clamp01(t)); }

Color LerpUnclamped(Color a, Color b, float t) {
  return {LerpUnclamped(a.r, b.r, t), LerpUnclamped(a.g, b.g, t), LerpUnclamped(a.b, b.b, t),
          LerpUnclamped(a.a, b.a, t)};
}

// Width and height may be negative: x = 10 with width -4 spans 6 to 10.
Vec2 Rect::min() const { return {std::min(x, x + width), std::min(y, y + height)}; }
Vec2 Rect::max() const { return {std::max(x, x + width), std::max(y, y + height)}; }
Vec2 Rect::center() const { return {x + width * 0.5f, y + height * 0.5f}; }

bool Rect::Contains(Vec2 p) const {
  const Vec2 lo = min();
  const Vec2 hi = max();
  // The low edges are inside and the high edges outside, so a point on the border shared by two
  // adjoining rectangles belongs to one of them only.
  return p.x >= lo.x && p.x < hi.x && p.y >= lo.y && p.y < hi.y;
}

bool Rect::Overlaps(const Rect& other) const {
  const Vec2 lo = min();
  const Vec2 hi = max();
  const Vec2 olo = other.min();
  const Vec2 ohi = other.max();
  // Strict comparisons mean that rectangles which merely touch do not overlap.
  return lo.x < ohi.x && hi.x > olo.x && lo.y < ohi.y && hi.y > olo.y;
}

}  // namespace core
