#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // m, scaled by the largest axis of the entity's scale

  template <class V>
  void Visit(V& v) {
    Collider::Visit(v);
    v("radius", radius);
  }

 protected:
  void BuildShape(physics::ColliderImpl& impl, core::Vec3 lossyScale) const override;
  float Volume(core::Vec3 lossyScale) const override;
};

}  // namespace engine
