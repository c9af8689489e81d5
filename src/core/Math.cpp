#include "core/Math.h"

#include <cmath>

namespace core {
namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

float WrapDegrees(float d) {
  float r = std::fmod(d, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;
  return r;
}
}  // namespace

Quat Euler(Vec3 degrees) {
  const Quat qx = glm::angleAxis(degrees.x * kDegToRad, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(degrees.y * kDegToRad, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(degrees.z * kDegToRad, Vec3(0, 0, 1));
  return qy * qx * qz;
}

Vec3 ToEuler(Quat q) {
  // M = Ry * Rx * Rz; row 1 column 2 is -sin(x).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // glm is column-major: m[col][row].
  const float m12 = m[2][1];
  const float sx = glm::clamp(-m12, -1.0f, 1.0f);
  float x = std::asin(sx);
  float y = 0.0f;
  float z = 0.0f;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: fold the roll into the yaw.
    y = std::atan2(-m[0][2], m[0][0]);
  }
  return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

Quat Facing(Vec3 forward, Vec3 up) {
  if (glm::length(forward) < 1e-9f) return IdentityQuat();
  const Vec3 z = glm::normalize(forward);
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Looking straight along up: any right axis will do, keep it stable.
    x = glm::cross(std::abs(z.y) < 0.9f ? kVecUp : kVecForward, z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

bool ApproxEqual(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-5f; }

}  // namespace core
