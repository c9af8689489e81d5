#pragma once
// Small helpers of the scenes: a rigid body that turns as a physics move (so what touches
// it is pushed), a spinner that keeps turning while game time is frozen, and a sign that
// always faces the player's camera.
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class RotateAroundRigidbody : public engine::Component {
 public:
  core::Vec3 rotateAround{0.0f, 1.0f, 0.0f};  // Euler rates in its own axes (degrees a second at speed 1)
  float rotationSpeed = 1.0f;                 // multiplies the rates; typical 1
  engine::Ref<engine::Rigidbody> rb;          // its rigid body, found when first active

  template <class V>
  void Visit(V& v) {
    v("rotateAround", rotateAround);
    v("rotationSpeed", rotationSpeed);
  }

  void OnBegin() override;
  void OnPhysicsStep() override;
};

class RotateAroundUnscaledTime : public engine::Component {
 public:
  core::Vec3 rotateAround{0.0f, 1.0f, 0.0f};   // axis in the object's own space
  float rotationSpeed = 15.0f;                 // degrees per real second; typical 15
  engine::Ref<engine::Entity> rotationCenter;  // turn about this object; unset: about itself

  template <class V>
  void Visit(V& v) {
    v("rotateAround", rotateAround);
    v("rotationSpeed", rotationSpeed);
    v("rotationCenter", rotationCenter);
  }

  void OnFrame() override;
};

class FaceCamera : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  void OnFrame() override;
};

}  // namespace game
