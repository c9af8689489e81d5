#pragma once
// A collider from triangles: a convex hull of the vertices (usable on moving bodies), or
// the exact triangle mesh (static scenery only; on a moving body its convex hull is used).
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
 public:
  bool convex = false;  // hull of the vertices instead of the exact triangles

  // Vertices in the entity's frame (m) and three indices per triangle.
  void SetMesh(std::vector<core::Vec3> vertices, std::vector<int> indices);
  const std::vector<core::Vec3>& vertices() const { return vertices_; }
  const std::vector<int>& indices() const { return indices_; }

  template <class V>
  void Visit(V& v) {
    Collider::Visit(v);
    v("convex", convex);
  }

 protected:
  void BuildShape(physics::ColliderImpl& impl, core::Vec3 lossyScale) const override;
  float Volume(core::Vec3 lossyScale) const override;

 private:
  std::vector<core::Vec3> vertices_;
  std::vector<int> indices_;
};

}  // namespace engine
