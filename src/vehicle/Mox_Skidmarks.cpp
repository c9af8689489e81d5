#include "vehicle/Mox_Skidmarks.h"

#include <algorithm>

#include "engine/Entity.h"
#include "engine/MeshRenderer.h"
#include "engine/Scene.h"

namespace game {
namespace {
engine::Ref<Mox_Skidmarks>& Cached() {
  static engine::Ref<Mox_Skidmarks> cached;
  return cached;
}
}  // namespace

Mox_Skidmarks* Mox_Skidmarks::I() {
  if (!Cached()) {
    if (engine::Scene* scene = engine::Scene::Current()) Cached() = scene->FindFirstOfType<Mox_Skidmarks>();
  }
  return Cached().get();
}

void Mox_Skidmarks::OnCreate() {
  maxMarks = std::max(1, maxMarks);
  sCount = std::max(sCount, maxMarks + 1);
  skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
  const size_t verts = 4 * static_cast<size_t>(sCount);
  vertices_.assign(verts, core::Vec3(0.0f));
  normals_.assign(verts, core::Vec3(0.0f, 1.0f, 0.0f));
  tangents_.assign(verts, core::Vec4(0.0f));
  colors_.assign(verts, engine::Color{0, 0, 0, 0});
  uvs_.assign(verts, core::Vec2(0.0f));
  triangles_.assign(6 * static_cast<size_t>(sCount), 0u);

  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (renderer == nullptr) renderer = &entity().AddComponent<engine::MeshRenderer>();
  if (!renderer->mesh) renderer->SetMesh(std::make_shared<engine::Mesh>("Skidmarks"));
  mesh = renderer->mesh.shared();
  renderer->castShadows = false;
  if (!Cached()) Cached() = this;
}

void Mox_Skidmarks::OnDestroy() {
  if (Cached().get() == this) Cached().reset();
}

int Mox_Skidmarks::AddSkidMark(core::Vec3 pos, core::Vec3 normal, float intensity, int lastIndex,
                               const core::Vec2* uvC, int uvCount) {
  intensity = std::min(intensity, 1.0f);
  if (intensity < 0.0f || skidmarks.empty()) return -1;
  markSection& cur = skidmarks[static_cast<size_t>(numMarks % maxMarks)];
  cur.pos = pos + normal * groundOffset;
  cur.normal = normal;
  cur.intensity = intensity;
  cur.lastIndex = lastIndex;
  for (int i = 0; i < 4; ++i) cur.uvCoordinatesSkid[i] = (uvC != nullptr && i < uvCount) ? uvC[i] : core::Vec2(0.0f);
  if (lastIndex != -1) {
    markSection& last = skidmarks[static_cast<size_t>(lastIndex % maxMarks)];
    const core::Vec3 x = core::Normalized(glm::cross(cur.pos - last.pos, normal));
    cur.posl = cur.pos + x * markWidth * 0.5f;
    cur.posr = cur.pos - x * markWidth * 0.5f;
    cur.tangent = core::Vec4(x, 1.0f);
    if (last.lastIndex == -1) {
      last.tangent = cur.tangent;
      last.posl = cur.pos + x * markWidth * 0.5f;
      last.posr = cur.pos - x * markWidth * 0.5f;
    }
  }
  updated = true;
  const long long index = numMarks++;
  // Sequence numbers are ints for the wheels; wrap far beyond any real session.
  return static_cast<int>(index % 1000000000LL);
}

void Mox_Skidmarks::OnAfterFrame() {
  if (!updated) return;
  updated = false;
  Rebuild();
}

void Mox_Skidmarks::Rebuild() {
  int s = 0;
  const long long count = std::min<long long>(numMarks, maxMarks);
  const long long numSeq = numMarks % 1000000000LL;
  for (long long i = 0; i < count; ++i) {
    const markSection& cur = skidmarks[static_cast<size_t>(i)];
    if (cur.lastIndex == -1 || !(cur.lastIndex > numSeq - maxMarks)) continue;
    const markSection& last = skidmarks[static_cast<size_t>(cur.lastIndex % maxMarks)];
    const size_t b = 4 * static_cast<size_t>(s);
    vertices_[b] = last.posl;
    vertices_[b + 1] = last.posr;
    vertices_[b + 2] = cur.posl;
    vertices_[b + 3] = cur.posr;
    normals_[b] = normals_[b + 1] = last.normal;
    normals_[b + 2] = normals_[b + 3] = cur.normal;
    tangents_[b] = tangents_[b + 1] = last.tangent;
    tangents_[b + 2] = tangents_[b + 3] = cur.tangent;
    lastIntensity.a = last.intensity;
    currIntensity.a = cur.intensity;
    colors_[b] = colors_[b + 1] = lastIntensity;
    colors_[b + 2] = colors_[b + 3] = currIntensity;
    for (int k = 0; k < 4; ++k) uvs_[b + static_cast<size_t>(k)] = cur.uvCoordinatesSkid[k];
    const size_t t = 6 * static_cast<size_t>(s);
    const auto base = static_cast<uint32_t>(b);
    triangles_[t] = base;
    triangles_[t + 1] = base + 2;
    triangles_[t + 2] = base + 1;
    triangles_[t + 3] = base + 2;
    triangles_[t + 4] = base + 3;
    triangles_[t + 5] = base + 1;
    ++s;
  }
  // Quads past the drawn ones collapse to a point, and are not drawn either.
  std::fill(triangles_.begin() + 6 * s, triangles_.end(), 0u);
  drawnQuads_ = s;
  if (!mesh) return;
  mesh->SetVertices(vertices_);
  mesh->SetNormals(normals_);
  mesh->SetTangents(tangents_);
  mesh->SetColors(colors_);
  mesh->SetUv(uvs_);
  mesh->SetTriangles(triangles_);
  mesh->SetDrawIndexCount(0, 6 * s);
  mesh->RecalculateBounds();
}

VAROKETT_COMPONENT(Mox_Skidmarks);

}  // namespace game
