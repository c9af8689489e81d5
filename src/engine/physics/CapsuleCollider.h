#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;  // m
  float height = 2.0f;  // end to end, caps included (m)
  int direction = 1;    // axis of the capsule in the entity's frame: 0 = x, 1 = y, 2 = z

  template <class V>
  void Visit(V& v) {
    Collider::Visit(v);
    v("radius", radius);
    v("height", height);
    v("direction", direction);
  }

 protected:
  void BuildShape(physics::ColliderImpl& impl, core::Vec3 lossyScale) const override;
  float Volume(core::Vec3 lossyScale) const override;
};

}  // namespace engine
