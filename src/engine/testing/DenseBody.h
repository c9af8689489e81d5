#pragma once
// A car-sized body for rendering tests and benchmarks: an ellipsoid 1.9 × 1.4 × 4.4 m of
// about 3000 vertices (dense enough to dent), in three submeshes as a car body has them:
// glass above the belt line (1), trim along the sills (2), paint elsewhere (0).
#include <memory>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine::testing {

inline std::shared_ptr<Mesh> DenseCarBody() {
  auto shape = Mesh::CreateSphere(0.5f, 64, 46);
  std::vector<core::Vec3> v = shape->vertices();
  for (auto& p : v) p *= core::Vec3(1.9f, 1.4f, 4.4f);
  auto car = std::make_shared<Mesh>("Car");
  car->SetVertices(v);
  car->SetNormals(shape->normals());
  car->SetUv(shape->uv());
  std::vector<uint32_t> parts[3];
  const auto& tri = shape->indices();
  for (size_t i = 0; i + 2 < tri.size(); i += 3) {
    const float y = (v[tri[i]].y + v[tri[i + 1]].y + v[tri[i + 2]].y) / 3.0f;
    const int part = y > 0.3f ? 1 : y < -0.45f ? 2 : 0;
    parts[part].insert(parts[part].end(), {tri[i], tri[i + 1], tri[i + 2]});
  }
  for (int k = 0; k < 3; ++k) car->SetTriangles(parts[k], k);
  car->AllowDetailLevels();  // as a car body loaded from its file
  return car;
}

}  // namespace engine::testing
