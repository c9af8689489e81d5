/*
 * Gathers vertices and triangles in a MeshBuild and turns them into scene entities. AddBox appends
 * shapes to a build, then Part makes an entity from it, using ToMesh for what is drawn and
 * AllIndices for what collides. Paint and Surface make materials of the kinds Part takes.
 */
#include "race/TrackParts.h"

#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"

namespace game {

using core::Vec3;

std::shared_ptr<engine::Mesh> MeshBuild::ToMesh(const std::string& name) const {
  auto mesh = std::make_shared<engine::Mesh>(name);
  mesh->SetVertices(vertices);
  mesh->SetUv(uv);
  mesh->SetSubMeshCount(static_cast<int>(triangles.size()));
  for (size_t i = 0; i < triangles.size(); ++i) mesh->SetTriangles(triangles[i], static_cast<int>(i));
  // Normals and bounds are worked out from the vertices and triangles, so those must be set first.
  mesh->RecalculateNormals();
  mesh->RecalculateBounds();
  return mesh;
}

// Joins the submesh lists in order, since the collider is given a single index list: {0, 1, 2} and
// {2, 3, 0} become 0, 1, 2, 2, 3, 0.
std::vector<int> MeshBuild::AllIndices() const {
  std::vector<int> out;
  for (const auto& t : triangles) out.insert(out.end(), t.begin(), t.end());
  return out;
}

std::shared_ptr<engine::Material> Paint(core::Color color) {
  auto m = std::make_shared<engine::Material>("Standard");
  m->SetColor(color);
  return m;
}

std::shared_ptr<engine::PhysicMaterial> Surface(const std::string& name, float friction) {
  std::string whyNot;
  // The friction argument counts only when this load fails; a loaded material is returned as it
  // is.
  if (auto m = engine::Resources::TryLoad<engine::PhysicMaterial>("PhysicMaterials/" + name, &whyNot)) return m;
  return engine::PhysicMaterial::Make(name, friction, friction);
}

engine::Entity& Part(engine::Scene& scene, engine::Entity& parent, const std::string& name, const MeshBuild& build,
                     const std::vector<std::shared_ptr<engine::Material>>& materials,
                     std::shared_ptr<engine::PhysicMaterial> surface) {
  engine::Entity& e = scene.CreateEntity(name, &parent.transform());
  // Driving surfaces are "Track" and walls "Obstacle", so a respawning car (which passes
  // through cars on "IgnoreCollision") still lands on the road and the sensors see walls.
  const int layer = scene.layers().NameToLayer(surface && surface->name == "Barrier" ? "Obstacle" : "Track");
  if (layer >= 0) e.SetLayer(layer);
  // An empty build still yields a named entity on its layer, with nothing to draw or hit.
  if (build.empty()) return e;
  auto& renderer = e.AddComponent<engine::MeshRenderer>();
  renderer.SetMesh(build.ToMesh(name));
  renderer.SetMaterials(materials);
  if (surface) {
    auto& collider = e.AddComponent<engine::MeshCollider>();
    collider.SetMesh(build.vertices, build.AllIndices());
    collider.SetMaterial(std::move(surface));
  }
  return e;
}

// Faces share no vertices, so a box adds 24 of them and its edges stay sharp when normals are
// computed. The submesh must already exist in the build, which starts with only submesh 0.
void AddBox(MeshBuild& m, Vec3 center, Vec3 half, core::Quat rot, int sub) {
  static const Vec3 corners[8] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
  // Corners run in the same turning sense seen from outside on each face; reordering one would
  // turn that face inward.
  static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 4, 7, 3}, {1, 2, 6, 5}, {3, 7, 6, 2}, {0, 1, 5, 4}};
  for (const auto& f : faces) {
    uint32_t idx[4];
    for (int k = 0; k < 4; ++k) idx[k] = m.Add(center + rot * (corners[f[k]] * half), {0.0f, 0.0f});
    m.Quad(idx[0], idx[1], idx[2], idx[3], sub);
  }
}

}  // namespace game
