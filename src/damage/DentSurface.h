#pragma once
// What denting one mesh needs beyond its vertex positions: the normals being rewritten, the
// triangles around each vertex, which vertices moved in the current call, and the index of
// the group representatives. A car's deformation and a replay re-enacting it both dent
// through this, so the same contact inputs and random draws move the same vertices to the
// same bits.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/Math.h"
#include "core/Random.h"
#include "damage/DeformGroups.h"
#include "damage/DentIndex.h"
#include "engine/render/Mesh.h"

namespace game {

// Distance tests made by a contact, what a scan of every group would make, and the group
// moves made.
struct DentVisits {
  long tested = 0;
  long linear = 0;
  long moved = 0;
  float lastMovedDistanceSq = 0.0f;  // squared distance of the last group moved
};

class DentSurface {
 public:
  // Starts over from these positions and normals (empty when the mesh has none); the
  // triangles are read from `shape`, which must keep its index list.
  void Reset(std::shared_ptr<const engine::Mesh> shape, std::shared_ptr<const DeformGroups> groups,
             std::span<const core::Vec3> verts, std::vector<core::Vec3> normals);
  bool ready() const { return shape_ != nullptr && groups_ != nullptr; }
  const DeformGroups* groups() const { return groups_.get(); }
  const std::vector<core::Vec3>& normals() const { return normals_; }

  void BeginPass();
  void MarkMoved(int v);
  // One contact point: every group whose representative lies within squared distance 2 of
  // `local` (mesh space) moves by push × s / max(0.1, d) plus a random unit vector × 0.002
  // drawn from `random`, all its vertices to the same place. Returns the vertices set.
  int Push(std::vector<core::Vec3>& verts, core::Vec3 local, core::Vec3 push, float s, core::Rng& random, bool useIndex,
           DentVisits& visits);
  // The vertices' positions changed by other means: the index is made again.
  void Reindex(std::span<const core::Vec3> verts);

  // The vertices whose position or normal changed since BeginPass: first and count.
  struct Range {
    size_t first = 0;
    size_t count = 0;
  };
  // Brings the normals around the moved vertices up to date.
  Range Refresh(const std::vector<core::Vec3>& verts);
  // Writes the changed range of positions and normals into `mesh`.
  void Write(engine::Mesh& mesh, const std::vector<core::Vec3>& verts, Range range) const;
  // Bytes of the working state (the index's included).
  size_t bytesHeld() const;

 private:
  void NextPass();
  void BuildAdjacency(const std::vector<core::Vec3>& verts);
  std::span<const int> TrianglesOf(int v) const;
  void UpdateFace(int t, const std::vector<core::Vec3>& verts);

  std::shared_ptr<const engine::Mesh> shape_;
  std::shared_ptr<const DeformGroups> groups_;
  std::vector<core::Vec3> normals_;
  // Triangles around each vertex (indices into the mesh's triangle list), made on the first dent.
  std::vector<int> trianglesStart_, triangles_;
  std::vector<core::Vec3> faces_;         // each triangle's unnormalised normal, kept current
  std::vector<std::uint32_t> faceStamp_;  // == pass_ for faces redone this pass
  std::vector<std::uint32_t> stamp_;      // == pass_ for vertices listed in `touched_` this pass
  std::uint32_t pass_ = 0;
  std::vector<int> moved_, touched_;
  DentIndex index_;
};

// The inputs of one contact deformation in each mesh's own space: enough to make it again.
struct DentInputs {
  float strength = 0.0f;                   // s
  core::RngState random;                   // the generator's state before the first draw
  std::uint32_t contacts = 0;              // contact points
  std::vector<std::uint32_t> meshes;       // the meshes that took part, ascending
  std::vector<core::Vec3> points, pushes;  // each taking-part mesh's contacts in turn

  void Clear() {
    meshes.clear();
    points.clear();
    pushes.clear();
  }
};

// One mesh to dent: its positions, its working state and, when set, the mesh drawn.
struct DentTarget {
  std::vector<core::Vec3>* verts = nullptr;
  DentSurface* surface = nullptr;
  engine::Mesh* drawn = nullptr;
};

// The contact deformation proper: for each taking-part mesh in order, for each contact
// point in order, the groups near it are pushed (DentSurface::Push), drawing the roughening
// from `random`; a mesh with a vertex moved gets its normals refreshed and is written.
// `lastMeshMoved` gets the vertices set in the last mesh visited. Returns whether any mesh
// changed.
bool ApplyDent(const DentInputs& in, std::span<const DentTarget> targets, core::Rng& random, bool useIndex,
               DentVisits& visits, int* lastMeshMoved = nullptr);

}  // namespace game
