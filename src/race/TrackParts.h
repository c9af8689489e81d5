#pragma once
// The pieces generated tracks and arenas are built from: a mesh under construction, plain
// paints, ground surfaces, and a scene part (a mesh with its collider on the layer its
// surface asks for).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/scene/Entity.h"

namespace engine {
class Material;
class Mesh;
class PhysicMaterial;
class Scene;
}  // namespace engine

namespace game {

struct MeshBuild {
  std::vector<core::Vec3> vertices;
  std::vector<core::Vec2> uv;
  std::vector<std::vector<uint32_t>> triangles{1};

  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, int sub = 0) {
    auto& t = triangles[static_cast<size_t>(sub)];
    t.insert(t.end(), {a, b, c, a, c, d});
  }
  uint32_t Add(core::Vec3 p, core::Vec2 texcoord) {
    vertices.push_back(p);
    uv.push_back(texcoord);
    return static_cast<uint32_t>(vertices.size() - 1);
  }
  bool empty() const { return vertices.empty(); }

  std::shared_ptr<engine::Mesh> ToMesh(const std::string& name) const;
  std::vector<int> AllIndices() const;
};

std::shared_ptr<engine::Material> Paint(core::Color color);
// The shipped physics material of that name, else a plain one with that friction.
std::shared_ptr<engine::PhysicMaterial> Surface(const std::string& name, float friction);
// A child of `parent` showing the mesh; with a surface it also collides. Driving surfaces
// are on "Track", a "Barrier" surface on "Obstacle".
engine::Entity& Part(engine::Scene& scene, engine::Entity& parent, const std::string& name, const MeshBuild& build,
                     const std::vector<std::shared_ptr<engine::Material>>& materials,
                     std::shared_ptr<engine::PhysicMaterial> surface);
// A box of half extents `half`, turned by `rot`, into submesh `sub`.
void AddBox(MeshBuild& m, core::Vec3 center, core::Vec3 half, core::Quat rot, int sub);

}  // namespace game
