#include "vehicle/Mox_Skidmarks.h"

#include <algorithm>

#include "engine/data/Reflection.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {
namespace {
engine::Ref<Mox_Skidmarks>& Cached() {
  static engine::Ref<Mox_Skidmarks> cached;
  return cached;
}
// The scene last searched in vain. Every wheel asks every step, and a scene without marks
// would otherwise be walked whole each time; a new or removed component clears it.
const engine::Scene*& SearchedInVain() {
  static const engine::Scene* scene = nullptr;
  return scene;
}
}  // namespace

Mox_Skidmarks* Mox_Skidmarks::I() {
  if (!Cached()) {
    engine::Scene* scene = engine::Scene::Current();
    if (scene == nullptr || scene == SearchedInVain()) return nullptr;
    Cached() = scene->FindFirstOfType<Mox_Skidmarks>();
    if (!Cached()) SearchedInVain() = scene;
  }
  return Cached().get();
}

void Mox_Skidmarks::OnCreate() {
  // The ring needs at least one slot because slots are found by a remainder of maxMarks, and
  // sCount must exceed maxMarks so that each slot has its own quad.
  maxMarks = std::max(1, maxMarks);
  sCount = std::max(sCount, maxMarks + 1);
  skidmarks.assign(static_cast<size_t>(maxMarks), markSection{});
  dirty_.assign(static_cast<size_t>(maxMarks), 0);
  drawn_.assign(static_cast<size_t>(maxMarks), 0);
  const size_t verts = 4 * static_cast<size_t>(sCount);
  std::vector<uint32_t> triangles(6 * static_cast<size_t>(sCount));
  for (size_t k = 0; k < static_cast<size_t>(sCount); ++k) {
    const auto b = static_cast<uint32_t>(4 * k);
    // Vertices 0 and 1 of a quad are the left and right edge of the previous section, 2 and 3
    // those of the current one. Quad 1 gets the indices 4, 6, 5 and 6, 7, 5.
    const uint32_t quad[6] = {b, b + 2, b + 1, b + 2, b + 3, b + 1};
    std::copy(quad, quad + 6, triangles.begin() + static_cast<std::ptrdiff_t>(6 * k));
  }

  auto* renderer = GetComponent<engine::MeshRenderer>();
  if (renderer == nullptr) renderer = &entity().AddComponent<engine::MeshRenderer>();
  if (!renderer->mesh) renderer->SetMesh(std::make_shared<engine::Mesh>("Skidmarks"));
  mesh = renderer->mesh.shared();
  renderer->castShadows = false;
  const std::vector<core::Vec3> zeros(verts, core::Vec3(0.0f));
  mesh->SetVertices(zeros);
  mesh->SetNormals(std::vector<core::Vec3>(verts, core::kVecUp));
  mesh->SetTangents(std::vector<core::Vec4>(verts, core::Vec4(0.0f)));
  mesh->SetColors(std::vector<engine::Color>(verts, engine::Color{0, 0, 0, 0}));
  mesh->SetUv(std::vector<core::Vec2>(verts, core::Vec2(0.0f)));
  mesh->SetTriangles(triangles);
  // Nothing is drawn until Rebuild raises the index count.
  mesh->SetDrawIndexCount(0, 0);
  if (!Cached()) Cached() = this;
  SearchedInVain() = nullptr;
}

void Mox_Skidmarks::OnDestroy() {
  if (Cached().get() == this) Cached().reset();
  SearchedInVain() = nullptr;
}

int Mox_Skidmarks::AddSkidMark(core::Vec3 pos, core::Vec3 normal, float intensity, int lastIndex, const core::Vec2* uvC,
                               int uvCount) {
  // Strong slip is capped at 1, while a negative value is refused with -1, which also ends the
  // strip of a caller that stores the result.
  intensity = std::min(intensity, 1.0f);
  if (intensity < 0.0f || skidmarks.empty()) return -1;
  // With 1024 slots, section 1024 lands in slot 0 and replaces the oldest mark.
  const size_t slot = static_cast<size_t>(numMarks % maxMarks);
  markSection& cur = skidmarks[slot];
  cur.pos = pos + normal * groundOffset;
  cur.normal = normal;
  cur.intensity = intensity;
  cur.lastIndex = lastIndex;
  for (int i = 0; i < 4; ++i) cur.uvCoordinatesSkid[i] = (uvC != nullptr && i < uvCount) ? uvC[i] : core::Vec2(0.0f);
  // A strip's first section has no direction yet, so its edges and tangent keep what the slot held
  // before; Rebuild hides it because its lastIndex is -1.
  if (lastIndex != -1) {
    markSection& last = skidmarks[static_cast<size_t>(lastIndex % maxMarks)];
    // The sideways direction is square to both the path and the ground normal. Each edge lies half
    // a width from the centre, 0.1375 m for a width of 0.275.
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
  dirty_[slot] = 1;
  updated = true;
  return static_cast<int>(numMarks++);
}

void Mox_Skidmarks::OnAfterFrame() {
  if (!updated) return;
  updated = false;
  Rebuild();
}

void Mox_Skidmarks::Rebuild() {
  if (!mesh) return;
  std::vector<core::Vec3>& vertices = mesh->EditVertices();
  std::vector<core::Vec3>& normals = mesh->EditNormals();
  std::vector<core::Vec4>& tangents = mesh->EditTangents();
  std::vector<engine::Color>& colors = mesh->EditColors();
  std::vector<core::Vec2>& uvs = mesh->EditUv();
  const long long count = std::min<long long>(numMarks, maxMarks);
  int first = -1, last = -1, drawn = 0;
  for (long long i = 0; i < count; ++i) {
    const auto slot = static_cast<size_t>(i);
    const markSection& cur = skidmarks[slot];
    // Drawn while the previous section of the strip has not been overwritten.
    const bool show = cur.lastIndex != -1 && cur.lastIndex > numMarks - maxMarks;
    // With 4 slots and numMarks 10 the ring holds sections 6 to 9 and the test is lastIndex > 6.
    // Section 8, joined to 7, is drawn; section 7, joined to 6, is hidden just before 6 is
    // overwritten.
    drawn += show ? 1 : 0;
    // Visibility has to be compared as well as the dirty flag, because a quad can vanish when
    // numMarks advances although its own slot was not written.
    if (!dirty_[slot] && show == (drawn_[slot] != 0)) continue;
    dirty_[slot] = 0;
    drawn_[slot] = show ? 1 : 0;
    if (first < 0) first = static_cast<int>(i);
    last = static_cast<int>(i);
    const size_t b = 4 * slot;
    if (!show) {
      for (size_t k = 0; k < 4; ++k) {
        // Four equal corners give the quad no area, so it can stay in the index range without
        // showing.
        vertices[b + k] = cur.pos;
        colors[b + k] = engine::Color{0, 0, 0, 0};
      }
      continue;
    }
    const markSection& prev = skidmarks[static_cast<size_t>(cur.lastIndex % maxMarks)];
    vertices[b] = prev.posl;
    vertices[b + 1] = prev.posr;
    vertices[b + 2] = cur.posl;
    vertices[b + 3] = cur.posr;
    normals[b] = normals[b + 1] = prev.normal;
    normals[b + 2] = normals[b + 3] = cur.normal;
    tangents[b] = tangents[b + 1] = prev.tangent;
    tangents[b + 2] = tangents[b + 3] = cur.tangent;
    // Only alpha changes; it carries the intensity, so a mark fades between its two sections.
    lastIntensity.a = prev.intensity;
    currIntensity.a = cur.intensity;
    colors[b] = colors[b + 1] = lastIntensity;
    colors[b + 2] = colors[b + 3] = currIntensity;
    for (size_t k = 0; k < 4; ++k) uvs[b + k] = cur.uvCoordinatesSkid[k];
    for (size_t k = 0; k < 4; ++k) {
      const core::Vec3 p = vertices[b + k];
      boundsMin_ = hasBounds_ ? glm::min(boundsMin_, p) : p;
      boundsMax_ = hasBounds_ ? glm::max(boundsMax_, p) : p;
      hasBounds_ = true;
    }
  }
  drawnQuads_ = drawn;
  if (first >= 0) {
    // Uploads one continuous run from the first to the last changed slot. Slots 3 and 7 give start
    // vertex 12 and 20 vertices, with the slots between them included.
    mesh->MarkChanged(engine::kStreamPositions | engine::kStreamNormals | engine::kStreamTangents |
                          engine::kStreamColors | engine::kStreamUv,
                      4 * first, 4 * (last - first + 1));
  }
  // The marks only ever spread: the box grows with them and is never rescanned.
  mesh->SetBounds(engine::Bounds{(boundsMin_ + boundsMax_) * 0.5f, (boundsMax_ - boundsMin_) * 0.5f});
  mesh->SetDrawIndexCount(0, static_cast<int>(6 * count));
}

VAROKETT_COMPONENT(Mox_Skidmarks);

}  // namespace game
