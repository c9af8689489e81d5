#pragma once
// The math vocabulary every subsystem speaks: left-handed, Y up, Z forward, X right;
// metres, seconds and degrees at interfaces. Types are GLM's; the conventions are ours.
// A positive rotation about the up axis turns the forward axis towards the right.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <string>

namespace core {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDegToRad = kPi / 180.0f;
inline constexpr float kRadToDeg = 180.0f / kPi;
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

inline constexpr Vec3 kVecZero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecOne{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 kVecUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kVecForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kVecRight{1.0f, 0.0f, 0.0f};

inline Quat IdentityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// ---------------------------------------------------------------------------------------
// Scalars
// ---------------------------------------------------------------------------------------

// The shortest decimal text that reads back as the same float: "500", "150.5", "412.5".
std::string ShortestText(float value);

float Clamp(float value, float min, float max);
int Clamp(int value, int min, int max);
float Clamp01(float value);

// a + (b - a) * t with t clamped to [0, 1].
float Lerp(float a, float b, float t);
float LerpUnclamped(float a, float b, float t);
// Like Lerp for angles in degrees, going the short way round (350 -> 10 passes 0). The
// result is not wrapped: LerpAngle(350, 10, 1) is 370, the same direction as 10.
float LerpAngle(float a, float b, float t);
// Moves a towards b by at most maxDelta, never past b.
float MoveTowards(float a, float b, float maxDelta);
// MoveTowards for angles in degrees, the short way round; lands exactly on b.
float MoveTowardsAngle(float a, float b, float maxDelta);
// Where value lies between a and b, as t in [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);
// Goes 0 -> length -> 0 as t grows by 2 * length; 0 when length <= 0.
float PingPong(float t, float length);
// Wraps t into [0, length); 0 when length <= 0.
float Repeat(float t, float length);
// Signed smallest difference from `current` to `target` in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// +1 for zero and positive values, -1 for negative ones.
float Sign(float value);
// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2); saturates at the int range.
int RoundToInt(float value);
int FloorToInt(float value);
int CeilToInt(float value);
// Equal within a relative tolerance of about one part in a million.
bool Approximately(float a, float b);

// Critically damped spring towards target that takes about smoothTime seconds to get there.
// `velocity` is the caller's state, carried from call to call; maxSpeed caps the speed.
// Never overshoots the target. Returns current unchanged when deltaTime <= 0.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = kInfinity);

// ---------------------------------------------------------------------------------------
// Vectors
// ---------------------------------------------------------------------------------------

// The uniform Catmull-Rom spline through p1 (t = 0) and p2 (t = 1), shaped by p0 and p3.
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t);

// Two vectors are equal when their difference is shorter than 1e-5.
bool ApproxEqual(Vec3 a, Vec3 b);
bool ApproxEqual(Vec2 a, Vec2 b);

// Unit vector along v, or zero when v is too short to have a direction.
Vec3 Normalized(Vec3 v);
Vec2 Normalized(Vec2 v);

Vec3 Lerp(Vec3 a, Vec3 b, float t);
Vec2 Lerp(Vec2 a, Vec2 b, float t);
Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t);
Vec2 LerpUnclamped(Vec2 a, Vec2 b, float t);

// Unsigned angle between two directions in degrees, [0, 180]; 0 if either is zero.
float Angle(Vec3 from, Vec3 to);
float Angle(Vec2 from, Vec2 to);
// Angle from `from` to `to` in degrees, positive when turning about `axis` the way a
// positive rotation turns (about up: forward towards right). In [-180, 180].
float SignedAngle(Vec3 from, Vec3 to, Vec3 axis);
// 2D: positive when turning from x towards y (counter-clockwise in a y-up plane).
float SignedAngle(Vec2 from, Vec2 to);

// Part of v along onNormal; zero when onNormal is zero.
Vec3 Project(Vec3 v, Vec3 onNormal);
// v with its part along the plane normal removed.
Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal);
// v shortened to maxLength if it is longer.
Vec3 ClampMagnitude(Vec3 v, float maxLength);
Vec2 ClampMagnitude(Vec2 v, float maxLength);
// Moves current towards target by at most maxDistance, never past it.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistance);
// SmoothDamp for vectors: maxSpeed caps the length of the velocity.
Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = kInfinity);

// ---------------------------------------------------------------------------------------
// Rotations (quaternions compose by multiplication and rotate a vector by q * v)
// ---------------------------------------------------------------------------------------

// Rotation from Euler angles in degrees, applied Z first, then X, then Y.
Quat Euler(Vec3 degrees);
// Euler angles (degrees, each in [0, 360)) that Euler() turns back into q. At x = +-90
// (gimbal lock) the roll is folded into the yaw and z reads 0.
Vec3 ToEuler(Quat q);
// ToEuler(q).y and ToEuler(q).z alone, for code that reads one angle every frame.
float EulerYaw(Quat q);
float EulerRoll(Quat q);

// The rotation that turns the forward axis along `forward`, with up as close to `up` as it can.
Quat Facing(Vec3 forward, Vec3 up = kVecUp);

// Rotation by `degrees` about `axis` (any length); identity for a zero axis.
Quat FromAxisAngle(Vec3 axis, float degrees);
Quat Inverse(Quat q);
// Angle in degrees of the rotation that takes a to b, [0, 180].
float AngleBetween(Quat a, Quat b);
// Spherical blend, t clamped to [0, 1], the short way round.
Quat Slerp(Quat a, Quat b, float t);
// Normalised linear blend: cheaper than Slerp, same ends, uneven speed in between.
Quat NormalizedLerp(Quat a, Quat b, float t);
// Turns `from` towards `to` by at most maxDegrees, landing exactly on `to`.
Quat TurnTowards(Quat from, Quat to, float maxDegrees);
// Same rotation (q and -q count as equal) within about 0.001 degrees.
bool ApproxEqual(Quat a, Quat b);

// ---------------------------------------------------------------------------------------
// Colours and rectangles
// ---------------------------------------------------------------------------------------

// Linear RGBA with channels normally in [0, 1] (HDR values above 1 are allowed). A default
// colour is opaque white, the tint that changes nothing.
struct Color {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  constexpr Color() = default;
  constexpr Color(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}

  static constexpr Color White() { return {1.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color Black() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Clear() { return {0.0f, 0.0f, 0.0f, 0.0f}; }
  static constexpr Color Red() { return {1.0f, 0.0f, 0.0f, 1.0f}; }
  static constexpr Color Green() { return {0.0f, 1.0f, 0.0f, 1.0f}; }
  static constexpr Color Blue() { return {0.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color Yellow() { return {1.0f, 0.92f, 0.016f, 1.0f}; }
  static constexpr Color Cyan() { return {0.0f, 1.0f, 1.0f, 1.0f}; }
  static constexpr Color Magenta() { return {1.0f, 0.0f, 1.0f, 1.0f}; }
  static constexpr Color Gray() { return {0.5f, 0.5f, 0.5f, 1.0f}; }
  // From 8-bit channels.
  static constexpr Color FromBytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha = 255) {
    return {red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f};
  }

  Vec4 ToVec4() const { return {r, g, b, a}; }
  // Channel 0..3 (r, g, b, a) as an 8-bit value, clamped to [0, 255].
  std::uint8_t Byte(int channel) const;
  // No Visit: data files hold a colour as a plain [r, g, b, a] array.
};

// Colours are equal when every channel is within `tolerance` (a tiny 1e-5 by default).
bool ApproxEqual(Color a, Color b, float tolerance = 1e-5f);
inline bool operator==(Color a, Color b) { return ApproxEqual(a, b); }
Color operator+(Color a, Color b);
Color operator-(Color a, Color b);
Color operator*(Color a, Color b);  // channel-wise tint
Color operator*(Color c, float s);
Color operator*(float s, Color c);
// Channel-wise blend with t clamped to [0, 1].
Color Lerp(Color a, Color b, float t);
Color LerpUnclamped(Color a, Color b, float t);

// Axis-aligned rectangle: corner (x, y) and size. A negative size extends the other way.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;

  static Rect FromMinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }

  Vec2 min() const;
  Vec2 max() const;
  Vec2 center() const;
  Vec2 size() const { return {width, height}; }
  // Inside when min <= p < max on both axes, so neighbouring rectangles never share a point.
  bool Contains(Vec2 p) const;
  // True when the two share some area; rectangles that only touch do not overlap.
  bool Overlaps(const Rect& other) const;

  template <class V>
  void Visit(V& v) {
    v("x", x);
    v("y", y);
    v("width", width);
    v("height", height);
  }
};

}  // namespace core
