#pragma once
#include "engine/physics/Collider.h"

namespace engine {

class BoxCollider : public Collider {
 public:
  core::Vec3 size{1.0f};  // full edge lengths in the entity's frame (m)

  template <class V>
  void Visit(V& v) {
    Collider::Visit(v);
    v("size", size);
  }

 protected:
  void BuildShape(physics::ColliderImpl& impl, core::Vec3 lossyScale) const override;
  float Volume(core::Vec3 lossyScale) const override;
};

}  // namespace engine
