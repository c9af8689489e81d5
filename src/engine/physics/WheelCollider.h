#pragma once
// A ray-cast wheel on the car's rigid body (the nearest Rigidbody above this entity).
//
// Suspension: a ray from the attachment point (this entity's position plus `center`)
// along the car's down axis, suspensionDistance + radius long. The wheel centre sits where
// the ray meets the ground minus the radius, within the travel. The spring is free with
// the wheel centre (1 - targetPosition) * travel below the attachment; compression x is
// measured upwards from there and the suspension force is max(0, spring * x + damper * dx/dt),
// so a car at rest sags until spring * x equals the weight on the wheel.
//
// Tyre: forward slip = (spin speed - ground speed) / max(|ground speed|, floor), positive
// while spinning, -1 when locked at speed; sideways slip = sideways speed /
// max(|ground speed|, floor). Each direction's force is load * stiffness * curve(|slip|)
// against the slip, never more than what stops the slip within one step, and below
// kStickSpeed a sticky blend holds the tyre still, with the grip a still tyre has (the
// curve's peak), so a parked car neither creeps nor jitters: every wheel takes its share of
// the car's weight across it, and the braked wheels share it along it.
// Spin: inertia 0.5 * mass * radius^2, driven by motor torque, tyre force and
// damping; brake torque and rolling resistance (load * rollingResistance * radius) slow it
// to a stop but never reverse it. Below kSettleSpeed a car that no wheel drives meets up to
// kSettleResistance more, the drag of its drivetrain at walking pace, so a car nudged off a
// wall comes to rest instead of creeping on.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/Joint.h"
#include "engine/scene/Component.h"

namespace engine {

class Collider;
class Rigidbody;
class PhysicsWorld;

// Rises from (0, 0) to (extremumSlip, extremumValue) where its slope is 0, then runs to
// (asymptoteSlip, asymptoteValue) with zero slope at both ends and stays flat.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;    // slip of peak grip (ratio), typical 0.2-0.4
  float extremumValue = 1.0f;   // peak grip (force per unit load), typical 1
  float asymptoteSlip = 0.8f;   // slip from which grip stays flat (ratio), typical 0.5-0.8
  float asymptoteValue = 0.5f;  // sliding grip (force per unit load), typical 0.5-0.75
  float stiffness = 1.0f;       // multiplier of the whole curve (ground type), typical 1

  float Evaluate(float slip) const;
  // The most a still tyre holds, per unit load: the curve's highest value times stiffness.
  float StaticGrip() const;

  template <class V>
  void Visit(V& v) {
    v("extremumSlip", extremumSlip);
    v("extremumValue", extremumValue);
    v("asymptoteSlip", asymptoteSlip);
    v("asymptoteValue", asymptoteValue);
    v("stiffness", stiffness);
  }
};

struct WheelHit {
  core::Vec3 point{0.0f};        // contact point on the ground (world)
  core::Vec3 normal{0.0f};       // ground normal (zero when airborne)
  core::Vec3 forwardDir{0.0f};   // rolling direction along the ground
  core::Vec3 sidewaysDir{0.0f};  // to the right of forwardDir, along the ground
  float force = 0.0f;            // suspension force (N)
  float forwardSlip = 0.0f;      // > 0 wheelspin, < 0 locking (-1 locked)
  float sidewaysSlip = 0.0f;     // sideways speed / rolling speed, signed along sidewaysDir
  Collider* collider = nullptr;  // what the wheel stands on
};

class WheelCollider : public Component {
 public:
  WheelCollider();
  ~WheelCollider() override;

  // ---- tuning ----
  float mass = 20.0f;                  // kg; spin inertia 0.5 * mass * radius^2
  float radius = 0.35f;                // m
  float wheelDampingRate = 0.25f;      // spin damping torque per rad/s (N*m*s)
  float rollingResistance = 0.015f;    // rolling drag per unit load, typical 0.01-0.02
  float suspensionDistance = 0.3f;     // travel (m), typical 0.1-0.3
  float forceAppPointDistance = 0.0f;  // forces act this far above the tyre's base (m), typical 0-0.3
  core::Vec3 center{0.0f};             // attachment point in this entity's frame (m)
  JointSpring suspensionSpring{35000.0f, 4500.0f, 0.5f};  // N/m, N*s/m, fraction of travel
  WheelFrictionCurve forwardFriction{0.4f, 1.0f, 0.8f, 0.5f, 1.0f};
  WheelFrictionCurve sidewaysFriction{0.2f, 1.0f, 0.5f, 0.75f, 1.0f};

  // ---- inputs, read every physics step ----
  float motorTorque = 0.0f;  // N*m, positive drives forward
  float brakeTorque = 0.0f;  // N*m, >= 0
  float steerAngle = 0.0f;   // degrees about the car's up axis, positive to the right

  // Below this ground speed the tyre sticks (m/s).
  static constexpr float kStickSpeed = 0.5f;
  // Slip denominators never fall below this speed (m/s).
  static constexpr float kSlipSpeedFloor = 1.0f;
  // Below this ground speed an undriven car's rolling resistance rises, by up to
  // kSettleResistance at a standstill (m/s, per unit load).
  static constexpr float kSettleSpeed = 2.0f;
  static constexpr float kSettleResistance = 0.1f;

  // ---- readouts ----
  float rpm() const;                               // revolutions per minute, positive forward
  float angularVelocity() const { return spin_; }  // rad/s
  bool isGrounded() const { return grounded_; }
  // False (and hit cleared) while airborne.
  bool GetGroundHit(WheelHit& hit) const;
  // Pose of the visible wheel: suspension, steer and spin applied.
  void GetWorldPose(core::Vec3& position, core::Quat& rotation) const;
  Rigidbody* attachedRigidbody() const { return body_; }

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Visit(V& v) {
    v("mass", mass, Within{0.01, 10000.0});
    v("radius", radius, Within{0.01, 10.0});
    v("wheelDampingRate", wheelDampingRate);
    v("rollingResistance", rollingResistance, Within{0.0, 1.0});
    v("suspensionDistance", suspensionDistance);
    v("forceAppPointDistance", forceAppPointDistance);
    v("center", center);
    v("suspensionSpring", suspensionSpring);
    v("forwardFriction", forwardFriction);
    v("sidewaysFriction", sidewaysFriction);
  }

 private:
  friend class physics::WorldImpl;
  // The world steps a car's wheels together, before the body step: each wheel aims its ray
  // from where the body stands, the world gathers what those rays may meet, then each wheel
  // takes one step of suspension, tyre and spin.
  void AimRay();
  void Step(physics::WorldImpl& world, float dt);

  Rigidbody* body_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  // Hot state, touched every step.
  float spin_ = 0.0f;       // rad/s
  float spinAngle_ = 0.0f;  // degrees, wrapped to [0, 360)
  float travel_ = 0.0f;     // wheel centre below the attachment (m)
  bool grounded_ = false;
  core::Vec3 attachLocal_{0.0f};                 // attachment point in the body's frame (entity origin)
  core::Quat rotLocal_{1.0f, 0.0f, 0.0f, 0.0f};  // wheel rotation in the body's frame
  core::Vec3 rayFrom_{0.0f}, rayTo_{0.0f};       // this step's ray, world space
  WheelHit hit_;
};

}  // namespace engine
