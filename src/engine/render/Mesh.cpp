/*
 * Holds triangle geometry on the CPU, keeps its vertex streams and submesh ranges consistent, and
 * records what has to be uploaded again. Positions come first: their number is the vertex count
 * that the other streams and the triangle indices are checked against. Edits end in dirty flags,
 * one dirty vertex range and a content version, which stay set until ClearDirty. Edits to the
 * triangles or the vertex count also drop the coarser detail levels. The shape builders at the end
 * go through the same public setters and derive tangents last.
 */
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Misuse.h"

namespace engine {

Mesh::~Mesh() { detail::ReleaseGpuMesh(gpu_); }

// The GPU handle is left out because each destructor releases its own; sharing it would release it
// twice. The upload flags start from their defaults, layoutChanged_ and indicesChanged_ both true,
// so the copy counts as not yet uploaded.
Mesh::Mesh(const Mesh& other)
    : name_(other.name_),
      positions_(other.positions_),
      normals_(other.normals_),
      tangents_(other.tangents_),
      colors_(other.colors_),
      uv_(other.uv_),
      uv2_(other.uv2_),
      boneWeights_(other.boneWeights_),
      bindPoses_(other.bindPoses_),
      indices_(other.indices_),
      subMeshes_(other.subMeshes_),
      drawCounts_(other.drawCounts_),
      bounds_(other.bounds_),
      detailLevels_(other.detailLevels_),
      detailIndices_(other.detailIndices_),
      detailAllowed_(other.detailAllowed_),
      detailTried_(other.detailTried_) {}

void Mesh::SetDetailLevels(std::vector<DetailLevel> levels, std::vector<uint32_t> indices) {
  detailLevels_ = std::move(levels);
  detailIndices_ = std::move(indices);
  detailTried_ = true;
  // The detail indices sit behind the mesh's own in the same index buffer, so new levels mean a
  // new index upload.
  indicesChanged_ = true;
}

// Until detailTried_ is set there are no levels to drop, and a mesh still being built keeps its
// chance to get them. Afterwards the flag stays true, so dropped levels are not made again.
void Mesh::DropDetailLevels() {
  if (!detailTried_) return;
  detailLevels_.clear();
  detailIndices_.clear();
}

// Marks every stream over the whole mesh. Call it after positions_ has its new size, since the
// dirty range is taken from vertexCount() here.
void Mesh::MarkLayoutChanged() {
  ++contentVersion_;
  layoutChanged_ = true;
  dirtyStreams_ = kStreamAll;
  dirtyFirst_ = 0;
  dirtyEnd_ = vertexCount();
}

// Replaces one optional stream. An empty span removes it; any other length must equal the vertex
// count, or the old data stays and misuse is reported.
template <class T>
void Mesh::AssignStream(std::vector<T>& stream, std::span<const T> values, unsigned bit) {
  if (!values.empty() && static_cast<int>(values.size()) != vertexCount()) {
    core::ReportMisuse("Mesh stream size does not match the vertex count");
    return;
  }
  const bool hadStream = !stream.empty();
  stream.assign(values.begin(), values.end());
  // A stream that appears or vanishes alters the vertex layout, while new values in an existing
  // stream only need that stream uploaded.
  if (hadStream != !stream.empty()) {
    MarkLayoutChanged();
  } else {
    MarkChanged(bit, 0, vertexCount());
  }
}

void Mesh::SetVertices(std::span<const core::Vec3> positions) {
  // Compared before the assignment, because vertexCount() is the size of positions_. With an
  // unchanged count the detail levels stay valid, as they index the same vertices.
  const bool resized = static_cast<int>(positions.size()) != vertexCount();
  positions_.assign(positions.begin(), positions.end());
  if (resized) {
    DropDetailLevels();
    // Streams of the old size no longer describe these vertices.
    const size_t n = positions_.size();
    auto fit = [n](auto& stream) {
      if (!stream.empty() && stream.size() != n) stream.clear();
    };
    fit(normals_);
    fit(tangents_);
    fit(colors_);
    fit(uv_);
    fit(uv2_);
    fit(boneWeights_);
    MarkLayoutChanged();
  } else {
    MarkChanged(kStreamPositions, 0, vertexCount());
  }
  RecalculateBounds();
}

void Mesh::SetNormals(std::span<const core::Vec3> v) { AssignStream(normals_, v, kStreamNormals); }
void Mesh::SetTangents(std::span<const core::Vec4> v) { AssignStream(tangents_, v, kStreamTangents); }
void Mesh::SetColors(std::span<const Color> v) { AssignStream(colors_, v, kStreamColors); }
void Mesh::SetUv(std::span<const core::Vec2> v) { AssignStream(uv_, v, kStreamUv); }
void Mesh::SetUv2(std::span<const core::Vec2> v) { AssignStream(uv2_, v, kStreamUv2); }
void Mesh::SetBoneWeights(std::span<const BoneWeight> v) { AssignStream(boneWeights_, v, kStreamBones); }

// Callers that edit through the Edit accessors must call this themselves. The range is clipped to
// the mesh: first -2 with count 5 marks vertices 0 to 2. Bounds are not touched, so moved
// positions may also need RecalculateBounds.
void Mesh::MarkChanged(unsigned streams, int firstVertex, int count) {
  const int first = std::clamp(firstVertex, 0, vertexCount());
  const int end = std::clamp(firstVertex + count, first, vertexCount());
  if (end <= first) return;
  ++contentVersion_;
  if (dirtyStreams_ == 0) {
    dirtyFirst_ = first;
    dirtyEnd_ = end;
  } else {
    // One range serves all the marked streams, so separate edits merge into their hull: 0 to 10
    // and 90 to 100 become 0 to 100.
    dirtyFirst_ = std::min(dirtyFirst_, first);
    dirtyEnd_ = std::max(dirtyEnd_, end);
  }
  dirtyStreams_ |= streams;
}

void Mesh::WriteVertexRange(int firstVertex, std::span<const core::Vec3> positions,
                            std::span<const core::Vec3> normals) {
  // The clamp only keeps a negative value from turning into a huge size_t; the test below still
  // refuses it.
  const auto first = static_cast<size_t>(std::max(firstVertex, 0));
  const bool withNormals = !normals.empty() && !normals_.empty();
  if (firstVertex < 0 || first + positions.size() > positions_.size() ||
      (!normals.empty() && normals.size() != positions.size())) {
    core::ReportMisuse("Mesh::WriteVertexRange: range outside the mesh or streams of different lengths");
    return;
  }
  if (positions.empty()) return;
  std::copy(positions.begin(), positions.end(), positions_.begin() + static_cast<std::ptrdiff_t>(first));
  if (withNormals) std::copy(normals.begin(), normals.end(), normals_.begin() + static_cast<std::ptrdiff_t>(first));
  // Starting from the old bounds avoids a pass over the whole mesh, but the box can only grow
  // here. RecalculateBounds makes it tight again.
  core::Vec3 lo = bounds_.min(), hi = bounds_.max();
  for (const core::Vec3& p : positions) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
  MarkChanged(kStreamPositions | (withNormals ? kStreamNormals : 0u), firstVertex, static_cast<int>(positions.size()));
}

void Mesh::SetSubMeshCount(int count) {
  count = std::max(count, 0);
  // Submeshes are removed from the back together with their indices, so the ranges of the
  // remaining ones need no shift.
  while (subMeshCount() > count) {
    const SubMesh last = subMeshes_.back();
    indices_.erase(indices_.begin() + last.indexStart, indices_.begin() + last.indexStart + last.indexCount);
    subMeshes_.pop_back();
  }
  while (subMeshCount() < count) subMeshes_.push_back({static_cast<uint32_t>(indices_.size()), 0});
  // New submeshes get -1, which draws them whole. The list must stay as long as subMeshes_, since
  // both are indexed by submesh.
  drawCounts_.resize(subMeshes_.size(), -1);
  DropDetailLevels();
  indicesChanged_ = true;
  ++contentVersion_;
}

// Replaces one submesh's triangles and keeps the other submeshes' indices intact. The whole input
// is checked before the first change, so a refused call leaves the mesh as it was. Missing
// submeshes up to this index are created empty.
void Mesh::SetTriangles(std::span<const uint32_t> triangles, int subMesh) {
  if (subMesh < 0 || triangles.size() % 3 != 0) {
    core::ReportMisuse("Mesh::SetTriangles needs whole triangles and a submesh index >= 0");
    return;
  }
  for (uint32_t index : triangles) {
    if (index >= positions_.size()) {
      core::ReportMisuse("Mesh::SetTriangles: index outside the vertex list");
      return;
    }
  }
  // This has to come before the reference below is taken, because growing subMeshes_ may move its
  // elements.
  if (subMesh >= subMeshCount()) SetSubMeshCount(subMesh + 1);
  SubMesh& target = subMeshes_[static_cast<size_t>(subMesh)];
  const auto at = indices_.begin() + target.indexStart;
  indices_.erase(at, at + target.indexCount);
  indices_.insert(indices_.begin() + target.indexStart, triangles.begin(), triangles.end());
  // Signed, since the submesh may shrink. Going from 6 indices to 3 gives -3, and a following
  // submesh that started at 6 then starts at 3.
  const auto delta = static_cast<int64_t>(triangles.size()) - static_cast<int64_t>(target.indexCount);
  target.indexCount = static_cast<uint32_t>(triangles.size());
  for (size_t i = static_cast<size_t>(subMesh) + 1; i < subMeshes_.size(); ++i) {
    subMeshes_[i].indexStart = static_cast<uint32_t>(subMeshes_[i].indexStart + delta);
  }
  DropDetailLevels();
  indicesChanged_ = true;
  ++contentVersion_;
}

std::vector<uint32_t> Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= subMeshCount()) return {};
  const SubMesh& s = subMeshes_[static_cast<size_t>(subMesh)];
  return {indices_.begin() + s.indexStart, indices_.begin() + s.indexStart + s.indexCount};
}

void Mesh::SetDrawIndexCount(int subMesh, int count) {
  if (subMesh < 0 || subMesh >= subMeshCount()) return;
  // Setting the same count again returns early, so the content version does not rise and the mesh
  // still reads as unchanged.
  if (drawCounts_[static_cast<size_t>(subMesh)] == count) return;
  drawCounts_[static_cast<size_t>(subMesh)] = count;
  // Set before the drop, which does nothing while this flag is false.
  detailTried_ = true;  // a partly drawn pool: its coarser triangles would not match the count
  DropDetailLevels();
  ++contentVersion_;
}

// The submesh index is not checked here, so it must be in range. The limit may exceed the real
// count: 300 on a submesh of 120 indices yields 120.
uint32_t Mesh::drawIndexCount(int subMesh) const {
  const SubMesh& s = subMeshes_[static_cast<size_t>(subMesh)];
  const int limit = drawCounts_[static_cast<size_t>(subMesh)];
  if (limit < 0) return s.indexCount;
  return std::min(s.indexCount, static_cast<uint32_t>(limit));
}

// Sums the face normals at each vertex and normalises the sum. The cross product is left
// unnormalised, so its length, twice the triangle's area, gives large faces more weight. Vertices
// without a usable sum point up.
void Mesh::RecalculateNormals() {
  std::vector<core::Vec3> n(positions_.size(), core::Vec3(0.0f));
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    const uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    // Front faces wind clockwise, so this cross product points out of the face.
    const core::Vec3 face = glm::cross(positions_[b] - positions_[a], positions_[c] - positions_[a]);
    n[a] += face;
    n[b] += face;
    n[c] += face;
  }
  for (auto& v : n) {
    const float len = glm::length(v);
    v = len > 1e-12f ? v / len : core::kVecUp;
  }
  SetNormals(n);
}

// Finds per vertex the direction in which u grows along the surface, for use with the normal. It
// needs normals and uvs for every vertex and otherwise leaves the tangents alone.
void Mesh::RecalculateTangents() {
  if (uv_.size() != positions_.size() || normals_.size() != positions_.size()) return;
  std::vector<core::Vec3> tan(positions_.size(), core::Vec3(0.0f));
  std::vector<core::Vec3> bit(positions_.size(), core::Vec3(0.0f));
  for (size_t i = 0; i + 2 < indices_.size(); i += 3) {
    const uint32_t a = indices_[i], b = indices_[i + 1], c = indices_[i + 2];
    const core::Vec3 e1 = positions_[b] - positions_[a], e2 = positions_[c] - positions_[a];
    const core::Vec2 d1 = uv_[b] - uv_[a], d2 = uv_[c] - uv_[a];
    const float det = d1.x * d2.y - d2.x * d1.y;
    // Triangles whose uvs span no area define no direction, and the division below would blow up.
    if (std::abs(det) < 1e-12f) continue;
    const float r = 1.0f / det;
    // Solves the two edges for the u and v directions. A unit quad's first triangle has d1 (0,1),
    // d2 (1,1) and det -1, so t becomes (1,0,0) and bt (0,1,0).
    const core::Vec3 t = (e1 * d2.y - e2 * d1.y) * r;
    const core::Vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (uint32_t k : {a, b, c}) {
      tan[k] += t;
      bit[k] += bt;
    }
  }
  std::vector<core::Vec4> out(positions_.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const core::Vec3 n = normals_[i];
    // Removes the part along the normal, so the tangent lies in the surface even where
    // neighbouring faces were averaged.
    core::Vec3 t = tan[i] - n * glm::dot(n, tan[i]);
    const float len = glm::length(t);
    // With nothing left to normalise, a substitute axis is used. The test on n.x avoids crossing
    // the normal with an axis almost parallel to it, which would give a near-zero vector.
    t = len > 1e-12f ? t / len
                     : (std::abs(n.x) < 0.9f ? glm::normalize(glm::cross(n, core::kVecRight)) : core::kVecForward);
    // w stores the side of the bitangent, which can then be rebuilt as cross(n, t) * w. For the
    // quad facing -Z, cross(n, t) is (0,-1,0) against a bitangent of (0,1,0), so w is -1.
    const float w = glm::dot(glm::cross(n, t), bit[i]) < 0.0f ? -1.0f : 1.0f;
    out[i] = core::Vec4(t, w);
  }
  SetTangents(out);
}

void Mesh::RecalculateBounds() {
  if (positions_.empty()) {
    bounds_ = {};
    return;
  }
  // The inverted start values make the first vertex set both corners. An x range of -1 to 3 ends
  // as centre 1 and extent 2.
  core::Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const auto& p : positions_) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  bounds_.center = (lo + hi) * 0.5f;
  bounds_.extents = (hi - lo) * 0.5f;
}

// Meant for after an upload. contentVersion_ stays, because it tells of edits rather than of
// pending uploads.
void Mesh::ClearDirty() {
  dirtyStreams_ = 0;
  dirtyFirst_ = dirtyEnd_ = 0;
  layoutChanged_ = false;
  indicesChanged_ = false;
}

// ---- shapes ---------------------------------------------------------------

namespace {

// Collects the vertices and triangles of a shape and turns them into a mesh with one submesh.
// Triangle fixes the winding from the outward direction, so the shapes need not list corners in a
// particular order.
struct Builder {
  std::vector<core::Vec3> p, n;
  std::vector<core::Vec2> uv;
  std::vector<uint32_t> tri;

  // Adds a triangle wound so that it faces `outward`.
  void Triangle(uint32_t a, uint32_t b, uint32_t c, core::Vec3 outward) {
    const core::Vec3 face = glm::cross(p[b] - p[a], p[c] - p[a]);
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    tri.insert(tri.end(), {a, b, c});
  }

  std::shared_ptr<Mesh> Build(const char* name) {
    auto mesh = std::make_shared<Mesh>(name);
    // Vertices go first, because the other setters check against their count; tangents go last,
    // because they read all the rest.
    mesh->SetVertices(p);
    mesh->SetNormals(n);
    mesh->SetUv(uv);
    mesh->SetTriangles(tri);
    mesh->RecalculateTangents();
    return mesh;
  }
};

}  // namespace

// Each face has four corners of its own, 24 vertices in all, because the three faces meeting at a
// corner need different normals and uvs.
std::shared_ptr<Mesh> Mesh::CreateCube(float size) {
  Builder b;
  const float h = size * 0.5f;
  const core::Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const core::Vec3& nrm : normals) {
    const core::Vec3 viewerForward = -nrm;
    // Top and bottom faces need another up axis, since crossing the vertical with itself would
    // give zero.
    const core::Vec3 up = std::abs(nrm.y) > 0.5f ? core::kVecForward : core::kVecUp;
    const core::Vec3 right = glm::cross(up, viewerForward);
    const auto base = static_cast<uint32_t>(b.p.size());
    const core::Vec3 c = nrm * h;
    const core::Vec3 corners[4] = {c - right * h - up * h, c - right * h + up * h, c + right * h + up * h,
                                   c + right * h - up * h};
    const core::Vec2 uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
      b.p.push_back(corners[i]);
      b.n.push_back(nrm);
      b.uv.push_back(uvs[i]);
    }
    b.Triangle(base, base + 1, base + 2, nrm);
    b.Triangle(base, base + 2, base + 3, nrm);
  }
  return b.Build("Cube");
}

// Rows run from the bottom pole to the top one. Each row repeats its first vertex at the end, so u
// can reach 1 at the seam instead of jumping back to 0. The defaults of 24 segments and 16 rings
// give 25 × 17 = 425 vertices.
std::shared_ptr<Mesh> Mesh::CreateSphere(float radius, int segments, int rings) {
  Builder b;
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  for (int r = 0; r <= rings; ++r) {
    const float v = static_cast<float>(r) / static_cast<float>(rings);
    const float phi = v * glm::pi<float>();
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments);
      const float theta = u * glm::two_pi<float>();
      const core::Vec3 dir(std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta));
      b.p.push_back(dir * radius);
      b.n.push_back(dir);
      b.uv.push_back({u, v});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < segments; ++s) {
      const uint32_t i0 = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
      const uint32_t i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
      const core::Vec3 out = b.n[i0] + b.n[i1] + b.n[i2] + b.n[i3];
      // At a pole a whole row falls on one point, so one triangle of each cell there would have no
      // area and is skipped.
      if (r > 0) b.Triangle(i0, i1, i3, out);
      if (r < rings - 1) b.Triangle(i0, i3, i2, out);
    }
  }
  return b.Build("Sphere");
}

std::shared_ptr<Mesh> Mesh::CreatePlane(float size, int cells) {
  Builder b;
  cells = std::max(cells, 1);
  const auto row = static_cast<uint32_t>(cells + 1);
  for (int z = 0; z <= cells; ++z) {
    for (int x = 0; x <= cells; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(cells);
      const float v = static_cast<float>(z) / static_cast<float>(cells);
      b.p.push_back({(u - 0.5f) * size, 0.0f, (v - 0.5f) * size});
      b.n.push_back(core::kVecUp);
      // The uvs count cells, so a repeating texture shows once per cell: with 4 cells they run
      // from 0 to 4.
      b.uv.push_back({u * static_cast<float>(cells), v * static_cast<float>(cells)});
    }
  }
  for (int z = 0; z < cells; ++z) {
    for (int x = 0; x < cells; ++x) {
      const uint32_t i0 = static_cast<uint32_t>(z) * row + static_cast<uint32_t>(x);
      b.Triangle(i0, i0 + row, i0 + row + 1, core::kVecUp);
      b.Triangle(i0, i0 + row + 1, i0 + 1, core::kVecUp);
    }
  }
  return b.Build("Plane");
}

std::shared_ptr<Mesh> Mesh::CreateQuad(float size) {
  Builder b;
  const float h = size * 0.5f;
  const core::Vec3 nrm(0, 0, -1);
  b.p = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}};
  b.n.assign(4, nrm);
  b.uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  b.Triangle(0, 1, 2, nrm);
  b.Triangle(0, 2, 3, nrm);
  return b.Build("Quad");
}

}  // namespace engine
