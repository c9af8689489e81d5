#pragma once
// A simulated body. Its colliders (on this entity and its children) form one compound
// shape. The body follows its transform when game code moves it (a teleport), and writes
// its pose back to the transform after every physics step.
//
// Drag follows the factor rule v *= 1 / (1 + drag * dt) each step (angular drag alike),
// so drag 0 means none and the effect does not depend on the mass.
#include <memory>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
namespace physics {
struct BodyImpl;
class WorldImpl;
}  // namespace physics

enum class ForceMode {
  Force,           // N, spread over the step, scaled by 1/mass
  Acceleration,    // m/s^2, spread over the step, independent of mass
  Impulse,         // N*s, applied at once, scaled by 1/mass
  VelocityChange,  // m/s, applied at once, independent of mass
};

// Axes are world axes.
enum RigidbodyConstraints : unsigned {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 0,
  kFreezePositionY = 1u << 1,
  kFreezePositionZ = 1u << 2,
  kFreezeRotationX = 1u << 3,
  kFreezeRotationY = 1u << 4,
  kFreezeRotationZ = 1u << 5,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // ---- settings (fields are the authored values; setters apply them at run time) ----
  float mass = 1.0f;                // kg (a car: 1500)
  float drag = 0.0f;                // linear damping factor (1/s), typical 0-1
  float angularDrag = 0.05f;        // angular damping factor (1/s), typical 0.05
  float maxAngularVelocity = 7.0f;  // rad/s; faster spins are clamped after each step
  bool useGravity = true;
  bool isKinematic = false;            // moved by game code only, pushes others
  unsigned constraints = kFreezeNone;  // RigidbodyConstraints
  float sleepThreshold = 0.05f;        // m/s and rad/s below which the body may sleep after 2 s; 0 never sleeps
  bool continuousCollision = false;    // fast steps are swept, so the body never ends one inside scenery

  void SetMass(float kg);
  void SetDrag(float factor);
  void SetAngularDrag(float factor);
  void SetMaxAngularVelocity(float radiansPerSecond);
  void SetUseGravity(bool on);
  void SetKinematic(bool on);
  void SetConstraints(unsigned freezeFlags);
  void SetSleepThreshold(float speed);

  // Centre of mass in the entity's local frame (m, scale not applied). Derived from the
  // colliders' volumes until set; ResetCenterOfMass goes back to derived.
  core::Vec3 centerOfMass() const;
  void SetCenterOfMass(core::Vec3 local);
  void ResetCenterOfMass();
  core::Vec3 worldCenterOfMass() const;

  // ---- state ----
  core::Vec3 velocity() const;  // m/s
  void SetVelocity(core::Vec3 v);
  core::Vec3 angularVelocity() const;  // rad/s, world axes
  void SetAngularVelocity(core::Vec3 w);
  core::Vec3 GetPointVelocity(core::Vec3 worldPoint) const;
  core::Vec3 position() const;  // the entity's world position as simulated
  core::Quat rotation() const;

  // Pose for drawing between physics steps: blends the last two steps by the time the
  // clock has run past the last one.
  void GetInterpolatedPose(core::Vec3& position, core::Quat& rotation) const;

  // ---- forces ----
  void AddForce(core::Vec3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(core::Vec3 localForce, ForceMode mode = ForceMode::Force);
  void AddTorque(core::Vec3 torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(core::Vec3 localTorque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(core::Vec3 force, core::Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  // Pushes away from `position` with strength falling linearly to 0 at `radius`; the
  // centre is lowered by upwardsModifier so bodies are also thrown up.
  void AddExplosionForce(float force, core::Vec3 position, float radius, float upwardsModifier = 0.0f,
                         ForceMode mode = ForceMode::Force);

  // Kinematic bodies: move to the pose over the next step (pushing what is in the way).
  // On a dynamic body they teleport.
  void MovePosition(core::Vec3 position);
  void MoveRotation(core::Quat rotation);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Visit(V& v) {
    // No mass or a negative one breaks the solver, and a huge one makes every push nothing.
    v("mass", mass, Within{0.01, 1e6});
    v("drag", drag);
    v("angularDrag", angularDrag);
    v("maxAngularVelocity", maxAngularVelocity);
    v("useGravity", useGravity);
    v("isKinematic", isKinematic);
    v("constraints", constraints);
    v("sleepThreshold", sleepThreshold);
    v("continuousCollision", continuousCollision);
  }

  physics::BodyImpl& impl() const { return *impl_; }
  PhysicsWorld* world() const { return world_; }

 private:
  friend class physics::WorldImpl;
  bool live() const;

  std::unique_ptr<physics::BodyImpl> impl_;
  PhysicsWorld* world_ = nullptr;
};

}  // namespace engine
