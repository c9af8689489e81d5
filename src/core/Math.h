#pragma once
// The math vocabulary every subsystem speaks: left-handed, Y up, Z forward, X right;
// metres, seconds and degrees at interfaces. Types are GLM's; the conventions are ours.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace core {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kVecZero{0.0f, 0.0f, 0.0f};
inline constexpr Vec3 kVecOne{1.0f, 1.0f, 1.0f};
inline constexpr Vec3 kVecUp{0.0f, 1.0f, 0.0f};
inline constexpr Vec3 kVecForward{0.0f, 0.0f, 1.0f};
inline constexpr Vec3 kVecRight{1.0f, 0.0f, 0.0f};

inline Quat IdentityQuat() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation from Euler angles in degrees, applied Z first, then X, then Y.
Quat Euler(Vec3 degrees);
// Euler angles (degrees, each in [0, 360)) that Euler() turns back into q.
Vec3 ToEuler(Quat q);

// The rotation that turns the forward axis along `forward`, with up as close to `up` as it can.
Quat Facing(Vec3 forward, Vec3 up = kVecUp);

// Two vectors are equal when their difference is shorter than 1e-5.
bool ApproxEqual(Vec3 a, Vec3 b);

}  // namespace core
