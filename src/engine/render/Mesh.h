#pragma once
// Triangle mesh: per-vertex positions, normals, tangents, colours, two uv sets and bone
// weights; several submeshes (one per material); bind poses; bounds. Positions and
// normals may be rewritten every frame (denting): mark the changed vertex range and only
// that range is re-uploaded.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/Resources.h"
#include "engine/render/Color.h"
#include "engine/render/GpuHandle.h"

namespace engine {

// Up to four bones per vertex; weights sum to 1.
struct BoneWeight {
  int bone[4] = {0, 0, 0, 0};
  float weight[4] = {1.0f, 0.0f, 0.0f, 0.0f};
};

struct Bounds {
  core::Vec3 center{0.0f};
  core::Vec3 extents{0.0f};  // half size on each axis
  core::Vec3 min() const { return center - extents; }
  core::Vec3 max() const { return center + extents; }
};

struct SubMesh {
  uint32_t indexStart = 0;  // first index in the mesh's index list
  uint32_t indexCount = 0;
};

// A coarser version of a mesh's surface for far views: fewer triangles over the same
// vertices, so a dent or any rewrite of the vertices carries over to it (see MeshDetail.h).
struct DetailLevel {
  float error = 0.0f;              // farthest the coarser surface strays from the full one (m, mesh space)
  SubMesh whole;                   // every submesh's triangles one after another (shadow casting)
  std::vector<SubMesh> subMeshes;  // one range per submesh
};

// Which vertex streams changed since the last upload (bit per stream).
enum MeshStream : unsigned {
  kStreamPositions = 1u << 0,
  kStreamNormals = 1u << 1,
  kStreamTangents = 1u << 2,
  kStreamColors = 1u << 3,
  kStreamUv = 1u << 4,
  kStreamUv2 = 1u << 5,
  kStreamBones = 1u << 6,
  kStreamAll = 0x7Fu,
};

class Mesh {
 public:
  explicit Mesh(std::string name = "Mesh") : name_(std::move(name)) {}
  ~Mesh();
  Mesh(const Mesh& other);
  Mesh& operator=(const Mesh&) = delete;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int vertexCount() const { return static_cast<int>(positions_.size()); }
  // Setting positions resizes the mesh; other streams must then be empty or match.
  void SetVertices(std::span<const core::Vec3> positions);
  void SetNormals(std::span<const core::Vec3> normals);
  void SetTangents(std::span<const core::Vec4> tangents);
  void SetColors(std::span<const Color> colors);
  void SetUv(std::span<const core::Vec2> uv);
  void SetUv2(std::span<const core::Vec2> uv);
  void SetBoneWeights(std::span<const BoneWeight> weights);
  void SetBindPoses(std::span<const core::Mat4> bindPoses) { bindPoses_.assign(bindPoses.begin(), bindPoses.end()); }

  const std::vector<core::Vec3>& vertices() const { return positions_; }
  const std::vector<core::Vec3>& normals() const { return normals_; }
  const std::vector<core::Vec4>& tangents() const { return tangents_; }
  const std::vector<Color>& colors() const { return colors_; }
  const std::vector<core::Vec2>& uv() const { return uv_; }
  const std::vector<core::Vec2>& uv2() const { return uv2_; }
  const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
  const std::vector<core::Mat4>& bindPoses() const { return bindPoses_; }

  // In-place editing for per-frame rewrites: change the values, then MarkChanged with the
  // touched range so only that range is uploaded.
  std::vector<core::Vec3>& EditVertices() { return positions_; }
  std::vector<core::Vec3>& EditNormals() { return normals_; }
  std::vector<core::Vec4>& EditTangents() { return tangents_; }
  std::vector<Color>& EditColors() { return colors_; }
  std::vector<core::Vec2>& EditUv() { return uv_; }
  void MarkChanged(unsigned streams, int firstVertex, int count);
  // Rewrites the positions (and normals, when given and the mesh has them) of the vertices
  // from `firstVertex` on, marks only that range of those streams for upload and widens the
  // bounds to enclose the new positions. A range outside the mesh is refused.
  void WriteVertexRange(int firstVertex, std::span<const core::Vec3> positions,
                        std::span<const core::Vec3> normals = {});

  // Submeshes: triangles as index triples into the vertex list.
  int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
  void SetSubMeshCount(int count);
  void SetTriangles(std::span<const uint32_t> triangles, int subMesh = 0);
  std::vector<uint32_t> GetTriangles(int subMesh) const;
  const std::vector<uint32_t>& indices() const { return indices_; }
  const SubMesh& subMesh(int index) const { return subMeshes_[static_cast<size_t>(index)]; }
  // Draws only the first `count` indices of a submesh (a pooled mesh partly in use); -1 = all.
  void SetDrawIndexCount(int subMesh, int count);
  uint32_t drawIndexCount(int subMesh) const;

  // Detail levels, finest first; their index ranges point into the graphics index buffer
  // after the mesh's own indices (detailIndices() follow indices() there).
  const std::vector<DetailLevel>& detailLevels() const { return detailLevels_; }
  const std::vector<uint32_t>& detailIndices() const { return detailIndices_; }
  void SetDetailLevels(std::vector<DetailLevel> levels, std::vector<uint32_t> indices);
  // Only a mesh that keeps its shape may have them: a mesh built in code may be filled in
  // later (skid marks start as zeros), so it says so; authored meshes do when loaded.
  void AllowDetailLevels() { detailAllowed_ = true; }
  // Whether detail levels may still be made: allowed, not tried yet, and not given up on
  // because the triangles were rewritten after (a pooled or rebuilt mesh stays in full).
  bool detailOpen() const { return detailAllowed_ && !detailTried_; }

  void RecalculateNormals();
  void RecalculateTangents();
  void RecalculateBounds();
  const Bounds& bounds() const { return bounds_; }
  void SetBounds(const Bounds& bounds) { bounds_ = bounds; }

  // Upload bookkeeping, read by the graphics device.
  unsigned dirtyStreams() const { return dirtyStreams_; }
  int dirtyFirst() const { return dirtyFirst_; }
  int dirtyEnd() const { return dirtyEnd_; }
  bool layoutChanged() const { return layoutChanged_; }
  bool indicesChanged() const { return indicesChanged_; }
  void ClearDirty();
  // Goes up with every change to what the mesh draws (vertices, triangles, draw counts), so
  // a renderer can tell an unchanged mesh from one edited in place.
  unsigned contentVersion() const { return contentVersion_; }
  GpuHandle& gpu() const { return gpu_; }
  // Bytes uploaded by the last re-upload (for tests of the partial path).
  size_t lastUploadBytes = 0;

  // Simple shapes, centred at the origin, faces wound clockwise seen from outside.
  static std::shared_ptr<Mesh> CreateCube(float size = 1.0f);
  static std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 24, int rings = 16);
  // A flat square in the XZ plane facing up.
  static std::shared_ptr<Mesh> CreatePlane(float size = 10.0f, int cells = 1);
  // A flat square in the XY plane facing -Z (towards a camera looking along +Z).
  static std::shared_ptr<Mesh> CreateQuad(float size = 1.0f);

 private:
  void MarkLayoutChanged();
  void DropDetailLevels();
  template <class T>
  void AssignStream(std::vector<T>& stream, std::span<const T> values, unsigned bit);

  std::string name_;
  std::vector<core::Vec3> positions_;
  std::vector<core::Vec3> normals_;
  std::vector<core::Vec4> tangents_;
  std::vector<Color> colors_;
  std::vector<core::Vec2> uv_;
  std::vector<core::Vec2> uv2_;
  std::vector<BoneWeight> boneWeights_;
  std::vector<core::Mat4> bindPoses_;
  std::vector<uint32_t> indices_;
  std::vector<SubMesh> subMeshes_;
  std::vector<int> drawCounts_;
  Bounds bounds_;
  std::vector<DetailLevel> detailLevels_;
  std::vector<uint32_t> detailIndices_;
  bool detailAllowed_ = false;
  bool detailTried_ = false;

  unsigned dirtyStreams_ = 0;
  int dirtyFirst_ = 0;
  int dirtyEnd_ = 0;
  bool layoutChanged_ = true;
  bool indicesChanged_ = true;
  unsigned contentVersion_ = 0;
  mutable GpuHandle gpu_;
};

// Meshes load from the project's JSON mesh format (.mesh.json): "vertices", "normals",
// "uv", "colors" as flat number arrays, "submeshes" as arrays of triangle indices.

template <>
struct AssetLoader<Mesh> {
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 1> kExtensions = {".mesh.json"};
  static std::shared_ptr<Mesh> Load(const std::filesystem::path& file, const std::string& displayName);
};

}  // namespace engine
