#pragma once
// Joints tie this entity's Rigidbody to another body (or to the world when none is
// connected). A joint whose reaction exceeds its break force breaks: it stops acting,
// broken() turns true, onBreak is invoked once and a log line says which joint broke.
#include <limits>

#include "core/Event.h"
#include "core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {

class Rigidbody;
class PhysicsWorld;
namespace physics {
struct JointImpl;
class WorldImpl;
}  // namespace physics

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  Ref<Rigidbody> connectedBody;                               // none = fixed to the world
  core::Vec3 anchor{0.0f};                                    // pivot in this entity's frame (m)
  float breakForce = std::numeric_limits<float>::infinity();  // N; infinity never breaks
  core::Event onBreak;                                        // invoked once when it breaks

  bool broken() const { return broken_; }
  // Force the joint applied during the last step (N).
  float appliedForce() const;

  void OnEnable() override;
  void OnDisable() override;

  template <class V>
  void Visit(V& v) {
    v("connectedBody", connectedBody);
    v("anchor", anchor);
    v("breakForce", breakForce);
  }

  physics::JointImpl& impl() const { return *impl_; }

 protected:
  friend class physics::WorldImpl;
  virtual bool isHinge() const = 0;
  std::unique_ptr<physics::JointImpl> impl_;
  PhysicsWorld* world_ = nullptr;
  bool broken_ = false;
};

struct JointLimits {
  float min = -45.0f;  // degrees
  float max = 45.0f;   // degrees
  template <class V>
  void Visit(V& v) {
    v("min", min);
    v("max", max);
  }
};

struct JointSpring {
  float spring = 0.0f;          // N*m per radian (hinge) or N/m (suspension)
  float damper = 0.0f;          // N*m*s per radian (hinge) or N*s/m (suspension)
  float targetPosition = 0.0f;  // degrees (hinge) or fraction of travel (suspension)
  template <class V>
  void Visit(V& v) {
    v("spring", spring);
    v("damper", damper);
    v("targetPosition", targetPosition);
  }
};

// Turns about one axis; optionally limited and sprung towards an angle.
class HingeJoint : public Joint {
 public:
  core::Vec3 axis{1.0f, 0.0f, 0.0f};  // hinge axis in this entity's frame
  bool useLimits = false;
  JointLimits limits;
  bool useSpring = false;
  JointSpring spring;

  // Current angle about the axis since the joint was made (degrees).
  float angle() const;

  template <class V>
  void Visit(V& v) {
    Joint::Visit(v);
    v("axis", axis);
    v("useLimits", useLimits);
    v("limits", limits);
    v("useSpring", useSpring);
    v("spring", spring);
  }

 protected:
  bool isHinge() const override { return true; }
};

// Holds the two bodies in their relative pose.
class FixedJoint : public Joint {
 protected:
  bool isHinge() const override { return false; }
};

}  // namespace engine
