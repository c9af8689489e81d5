/*
 * Turns contact points into vertex offsets on mesh copies that belong to one car. OnCreate runs
 * Setup and then Load, which copies each holder's mesh, reads its positions into verts, finds the
 * vertex groups and builds the index over them. Every dent then takes the same path: BeginPass,
 * change verts and mark what moved, and WriteBack, which refreshes normals and sends the changed
 * range to the mesh. FixedUpdateMD must keep recording the holders' poses, because world points
 * are brought into mesh space with them. The entries of meshes and surfaces_ match by index, so
 * both lists must keep the same order and length.
 */
#include "damage/MeshDeform.h"

#include <algorithm>
#include <cstdint>

#include "core/Log.h"
#include "core/Random.h"
#include "damage/DentIndex.h"
#include "data/GameSettings.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

namespace game {

namespace {
// A representative within this squared distance of a contact point moves (a radius of √2).
constexpr float kContactReachSq = 2.0f;
// Distances below this count as this (squared metres): the closest vertices move the most,
// but never more than tenfold the strength.
constexpr float kNearestSq = 0.1f;
// Length of the random offset added to a group's push; it does not shrink with distance or speed.
constexpr float kRoughening = 0.002f;
// Squared reach of a display dent, a radius of about 1.73.
constexpr float kDisplayReachSq = 3.0f;
// Display push at squared distance 1. With the kNearestSq floor it peaks at 0.0025 / 0.1 = 0.025.
constexpr float kDisplayDepth = 0.0025f;
constexpr float kDisplayCentreDistance = 2.0f;

// Names an entity by its path for log lines, putting each parent's name in front until the root is
// reached.
std::string Describe(const engine::Entity& e) {
  std::string out = e.name();
  for (engine::Transform* t = e.transform().parent(); t != nullptr; t = t->parent())
    out = t->entity().name() + "/" + out;
  return out;
}
}  // namespace

// What the car keeps per deformable mesh beyond the Part's record: its own mesh, the
// normals being rewritten, which vertices moved in the current call, and the index of the
// group representatives.
struct DentSurface {
  // Shared with the holder's renderer. It stays null for a skipped entry, and the dent methods
  // test for that.
  std::shared_ptr<engine::Mesh> mesh;
  std::vector<core::Vec3> normals;
  // Triangles around each vertex (indices into the mesh's triangle list), made on the first dent.
  std::vector<int> trianglesStart, triangles;
  std::vector<core::Vec3> faces;         // each triangle's unnormalised normal, kept current
  std::vector<std::uint32_t> faceStamp;  // == pass for faces redone this pass
  std::vector<std::uint32_t> stamp;      // == pass for vertices listed in `touched` this pass
  std::uint32_t pass = 0;
  std::vector<int> moved, touched;
  DentIndex index;

  // Raising the number makes all earlier marks stale without clearing the arrays. 0 is kept for
  // "not marked", so the wrap restarts at 1.
  void NextPass() {
    if (++pass == 0) {  // wrapped: forget every old mark
      std::fill(stamp.begin(), stamp.end(), 0u);
      std::fill(faceStamp.begin(), faceStamp.end(), 0u);
      pass = 1;
    }
  }
  void BeginPass() {
    NextPass();
    moved.clear();
  }
  // Lists a vertex once per pass, however many contacts move it.
  void MarkMoved(int v) {
    if (stamp[static_cast<size_t>(v)] == pass) return;
    stamp[static_cast<size_t>(v)] = pass;
    moved.push_back(v);
  }
  // Builds the vertex-to-triangle lists as one flat array with start offsets. For triangles
  // (0,1,2) and (2,1,3) the counts 1, 2, 2, 1 add up to the starts 0, 1, 3, 5, 6, so vertex 1 owns
  // entries 1 and 2, which hold triangles 0 and 1.
  void BuildAdjacency(const std::vector<core::Vec3>& verts) {
    const std::vector<uint32_t>& idx = mesh->indices();
    const size_t n = stamp.size();
    trianglesStart.assign(n + 1, 0);
    for (uint32_t v : idx) ++trianglesStart[v + 1];
    for (size_t v = 0; v < n; ++v) trianglesStart[v + 1] += trianglesStart[v];
    triangles.assign(idx.size(), 0);
    // Write cursors, one per vertex. They are a copy because the starts themselves must survive
    // the filling.
    std::vector<int> fill(trianglesStart.begin(), trianglesStart.end() - 1);
    // Visited in triangle order, so each vertex's list is ascending.
    for (size_t i = 0; i < idx.size(); ++i) triangles[static_cast<size_t>(fill[idx[i]]++)] = static_cast<int>(i / 3);
    faces.assign(idx.size() / 3, core::Vec3(0.0f));
    faceStamp.assign(faces.size(), 0u);
    for (size_t t = 0; t < faces.size(); ++t) UpdateFace(static_cast<int>(t), verts);
  }
  std::span<const int> TrianglesOf(int v) const {
    const auto from = static_cast<size_t>(trianglesStart[static_cast<size_t>(v)]);
    const auto to = static_cast<size_t>(trianglesStart[static_cast<size_t>(v) + 1]);
    return std::span<const int>(triangles).subspan(from, to - from);
  }
  // Front faces wind clockwise, so this cross product points out of the face.
  void UpdateFace(int t, const std::vector<core::Vec3>& verts) {
    // The cross product is left at its full length, twice the triangle's area, so larger faces
    // weigh more when a vertex normal is summed.
    const std::vector<uint32_t>& idx = mesh->indices();
    const size_t i = static_cast<size_t>(t) * 3;
    const core::Vec3 a = verts[idx[i]], b = verts[idx[i + 1]], c = verts[idx[i + 2]];
    faces[static_cast<size_t>(t)] = glm::cross(b - a, c - a);
  }
};

// Constructor and destructor are defined here because the header only declares DentSurface, and
// destroying the unique_ptrs in surfaces_ needs the full type.
MeshDeform::MeshDeform() = default;
MeshDeform::~MeshDeform() = default;

void MeshDeform::OnCreate() {
  Setup();
  if (deformMesh) Load();
}

// Runs once, whether OnCreate or CopyMesh gets here first. With deformMesh off the component asks
// the scene to destroy it, and both callers check the flag again before loading.
void MeshDeform::Setup() {
  if (setup) return;
  setup = true;
  if (!deformMesh) scene().Destroy(*this);
}

// Rebuilds meshes from the holders. With the child option on and a parent set, the hand-made list
// is replaced by what is found below the parent. loaded_ is cleared so that the Load call here
// does its work even after an earlier one.
void MeshDeform::EditorSetup() {
  if (getMeshFiltersFromChildObjects && meshFilterParent) {
    meshFilters.clear();
    for (engine::MeshRenderer* r : meshFilterParent->GetComponentsInChildren<engine::MeshRenderer>(true)) {
      meshFilters.emplace_back(r);
    }
  }
  meshes.clear();
  for (const auto& holder : meshFilters) {
    MeshVertices m;
    m.mF = holder;
    meshes.push_back(std::move(m));
  }
  meshFilters.clear();
  loaded_ = false;
  Load(true);
  // Logs how many vertices share a group with another: 24 vertices in 8 groups give "16 __ 24/8".
  for (const MeshVertices& m : meshes) {
    const int n = static_cast<int>(m.verts.size());
    const int groups = m.groupedVerts ? m.groupedVerts->groupCount() : 0;
    core::Log::Info("Duplicate Vertices: " + std::to_string(n - groups) + " __ " + std::to_string(n) + "/" +
                    std::to_string(groups));
  }
}

void MeshDeform::Load(bool preparing) {
  if (loaded_) return;
  loaded_ = true;
  if (meshes.empty() && (!meshFilters.empty() || getMeshFiltersFromChildObjects)) {
    core::Log::Warning("MeshDeform on '" + Describe(entity()) +
                       "' has no prepared meshes; preparing them now (the car data should carry them)");
    // EditorSetup clears loaded_ and calls Load again with preparing set. That inner call does the
    // copying, so nothing is left to do here.
    EditorSetup();
    return;
  }
  surfaces_.clear();
  for (MeshVertices& m : meshes) {
    auto surface = std::make_unique<DentSurface>();
    engine::MeshRenderer* holder = m.mF.get();
    if (holder != nullptr && holder->mesh) {
      // The car's own copy: dents never reach the model every car shares. A mesh that is
      // itself a run-time copy (a car copied from a dented one) keeps the model's layout
      // but not its positions.
      const bool modelMesh = !holder->mesh.path().empty();
      surface->mesh = std::make_shared<engine::Mesh>(*holder->mesh);
      holder->SetMesh(surface->mesh);
      m.verts = surface->mesh->vertices();
      surface->normals = surface->mesh->normals();
      surface->stamp.assign(m.verts.size(), 0u);
      // Starting pose, so a dent that comes before the first FixedUpdateMD is still placed
      // correctly.
      m.lastPosition = holder->transform().position();
      m.lastRotation = holder->transform().rotation();
      LoadGroups(m, preparing, modelMesh);
      surface->index.Build(*m.groupedVerts, m.verts);
    } else {
      core::Log::Warning("MeshDeform on '" + Describe(entity()) + "': a listed mesh holder has no mesh; it is skipped");
      m.verts.clear();
      m.groupedVerts.reset();
    }
    // Pushed for a skipped holder too, with a null mesh, to keep surfaces_ in step with meshes.
    surfaces_.push_back(std::move(surface));
  }
}

// Uses the stored groups if they load and match this mesh, and otherwise groups the vertices on
// the spot. Either way groupedVerts is set on return, which Load relies on when it builds the
// index. The warning is left out while preparing, when grouping here is the normal course.
void MeshDeform::LoadGroups(MeshVertices& m, bool preparing, bool modelMesh) {
  std::string why = "are not named";
  if (!m.groups.empty()) {
    bool told = false;
    std::shared_ptr<DeformGroups> stored = engine::Resources::TryLoad<DeformGroups>(m.groups, &why, &told);
    if (stored && stored->Matches(m.verts, &why, modelMesh)) {
      m.groupedVerts = std::move(stored);
      return;
    }
    if (stored) why = "were " + why;
  }
  if (!preparing) {
    core::Log::Warning("MeshDeform on '" + Describe(entity()) + "': the prepared vertex groups of '" +
                       m.mF->entity().name() + "' (" + (m.groups.empty() ? std::string("none") : m.groups) + ") " +
                       why + "; grouping them now");
  }
  m.groupedVerts = std::make_shared<DeformGroups>(GroupVertices(m.verts));
}

void MeshDeform::FixedUpdateMD() {
  for (MeshVertices& m : meshes) {
    if (engine::MeshRenderer* holder = m.mF.get()) {
      m.lastPosition = holder->transform().position();
      m.lastRotation = holder->transform().rotation();
    }
  }
}

float MeshDeform::Strength(float relativeVelocitySq) {
  // The cap is reached at 50 m/s: 2500 × 0.00001 falls a hair short of 0.025 in floats, so
  // the squared speed is compared with the cap's own square instead.
  constexpr float capSq = GameSettings::DEFORMATIONMAX / GameSettings::DEFORMATIONSTRENGTH;
  // Written as a negated comparison so that a NaN speed also gives the cap. Below it, 20 m/s gives
  // 400 × 0.00001 = 0.004.
  if (!(relativeVelocitySq < capSq)) return GameSettings::DEFORMATIONMAX;
  return relativeVelocitySq * GameSettings::DEFORMATIONSTRENGTH;
}

// Applies all contacts to one mesh before writing it back, so each mesh is written at most once
// per call. The contacts act in turn on the same positions, so a later one starts from what an
// earlier one left. Entries without a holder, groups or a mesh copy are passed over.
void MeshDeform::Deform(std::span<const engine::ContactPoint> contacts, float relativeVelocitySq) {
  const float s = Strength(relativeVelocitySq);
  if (!deformMesh) return;
  movedMesh = false;
  lastVisits = {};
  for (size_t i = 0; i < meshes.size() && i < surfaces_.size(); ++i) {
    if (!meshes[i].mF || !meshes[i].groupedVerts || !surfaces_[i]->mesh) continue;
    mV = 0;
    surfaces_[i]->BeginPass();
    for (const engine::ContactPoint& contact : contacts) MoveGroups(i, contact, s);
    if (mV > 0) {
      WriteBack(i);
      movedMesh = true;
    }
  }
  // Raised once per call, however many meshes moved, and after all of them have been written.
  if (movedMesh && onDeformation.Count() > 0) onDeformation.Invoke();
}

void MeshDeform::MoveGroups(size_t meshIndex, const engine::ContactPoint& contact, float s) {
  MeshVertices& m = meshes[meshIndex];
  DentSurface& surface = *surfaces_[meshIndex];
  const DeformGroups& groups = *m.groupedVerts;
  // The push direction in mesh space, turned once for the point; each group scales it.
  const core::Vec3 push = core::Inverse(m.mF->transform().rotation()) * contact.normal;
  // The point is converted with the pose recorded by FixedUpdateMD, while the normal above uses
  // the holder's present rotation.
  localContactPosition = core::Inverse(m.lastRotation) * (contact.point - m.lastPosition);
  // Moves one group if its representative, the first member, is in reach. All members receive the
  // same new position, so vertices doubled along a seam stay together and the surface does not
  // tear.
  auto visit = [&](int g) {
    const std::span<const int> members = groups.Group(g);
    const core::Vec3 r = m.verts[static_cast<size_t>(members[0])];
    const core::Vec3 toContact = r - localContactPosition;
    const float d = glm::dot(toContact, toContact);
    if (!(d <= kContactReachSq)) return;
    localContactPositionDistance = d;
    // With s = 0.004 and a unit normal, the push is 0.002 at squared distance 2, 0.004 at 1, and
    // 0.04 at 0.1 or nearer.
    const float f = std::max(kNearestSq, d);
    const core::Vec3 offset = push * (s / f) + core::Random::OnUnitSphere() * kRoughening;
    const core::Vec3 moved = r + offset;
    for (int v : members) {
      m.verts[static_cast<size_t>(v)] = moved;
      surface.MarkMoved(v);
      ++mV;
    }
    // The index has to follow the move, since the next contact looks groups up by their new
    // positions.
    surface.index.Moved(g, moved);
    ++lastVisits.moved;
  };
  const long linear = groups.groupCount();
  lastVisits.linear += linear;
  if (useIndex) {
    lastVisits.tested += surface.index.ForEachNear(localContactPosition, kContactReachSq, m.verts, groups, visit);
  } else {
    for (int g = 0; g < linear; ++g) visit(g);
    lastVisits.tested += linear;
  }
}

// Recalculates the normals around the moved vertices and writes one continuous range from the
// lowest to the highest changed index. If only 40 and 900 changed, 861 vertices are written; those
// between them simply get their current values again.
void MeshDeform::WriteBack(size_t meshIndex) {
  MeshVertices& m = meshes[meshIndex];
  DentSurface& surface = *surfaces_[meshIndex];
  if (surface.moved.empty()) return;
  int lo = surface.moved.front(), hi = lo;
  for (int v : surface.moved) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const bool withNormals = surface.normals.size() == m.verts.size() && !surface.mesh->indices().empty();
  if (withNormals) {
    if (surface.trianglesStart.empty()) surface.BuildAdjacency(m.verts);
    const std::vector<uint32_t>& idx = surface.mesh->indices();
    // The faces around a moved vertex change; every corner of those faces gets its normal
    // again, summed over its faces in list order as a full recalculation sums them.
    surface.touched.clear();
    // A new pass number is needed because MarkMoved has already stamped the moved vertices with
    // the old one; without it they would be taken as listed and miss their new normals.
    surface.NextPass();
    for (int v : surface.moved) {
      for (int t : surface.TrianglesOf(v)) {
        if (surface.faceStamp[static_cast<size_t>(t)] == surface.pass) continue;
        surface.faceStamp[static_cast<size_t>(t)] = surface.pass;
        surface.UpdateFace(t, m.verts);
        for (size_t c = 0; c < 3; ++c) {
          const auto u = static_cast<int>(idx[static_cast<size_t>(t) * 3 + c]);
          if (surface.stamp[static_cast<size_t>(u)] == surface.pass) continue;
          surface.stamp[static_cast<size_t>(u)] = surface.pass;
          surface.touched.push_back(u);
        }
      }
    }
    for (int u : surface.touched) {
      core::Vec3 sum(0.0f);
      for (int t : surface.TrianglesOf(u)) sum += surface.faces[static_cast<size_t>(t)];
      const float len = glm::length(sum);
      // Faces that cancel out or have no area give a sum too short to divide by, so the normal
      // falls back to up.
      surface.normals[static_cast<size_t>(u)] = len > 1e-12f ? sum / len : core::kVecUp;
      // A neighbour that did not move can still get a new normal and may lie outside the moved
      // range, so the range grows to include it.
      lo = std::min(lo, u);
      hi = std::max(hi, u);
    }
  }
  const auto first = static_cast<size_t>(lo);
  const auto count = static_cast<size_t>(hi - lo + 1);
  surface.mesh->WriteVertexRange(
      lo, std::span<const core::Vec3>(m.verts).subspan(first, count),
      withNormals ? std::span<const core::Vec3>(surface.normals).subspan(first, count) : std::span<const core::Vec3>());
}

// Compares the entities rather than the renderers, so another renderer on the same entity also
// matches. Gives -1 for null or an unlisted holder.
int MeshDeform::GetMeshIndex(const engine::MeshRenderer* holder) const {
  if (holder == nullptr) return -1;
  for (size_t i = 0; i < meshes.size(); ++i) {
    const engine::MeshRenderer* listed = meshes[i].mF.get();
    if (listed != nullptr && &listed->entity() == &holder->entity()) return static_cast<int>(i);
  }
  return -1;
}

// Takes over the other car's positions mesh by mesh, paired by index and accepted only if the
// vertex counts agree. The other car must be loaded already, as its verts are empty until then.
void MeshDeform::CopyMesh(MeshDeform& other) {
  Setup();
  if (!deformMesh) return;
  Load();
  for (size_t j = 0; j < meshes.size() && j < other.meshes.size() && j < surfaces_.size(); ++j) {
    MeshVertices& m = meshes[j];
    const std::vector<core::Vec3>& from = other.meshes[j].verts;
    if (!surfaces_[j]->mesh || from.size() != m.verts.size()) {
      core::Log::Warning("MeshDeform on '" + Describe(entity()) + "': mesh " + std::to_string(j) +
                         " does not match the copied car's; its dents are not copied");
      continue;
    }
    m.verts = from;
    DentSurface& surface = *surfaces_[j];
    surface.BeginPass();
    // Marks every vertex, so WriteBack recalculates all normals that belong to triangles and
    // writes the whole mesh.
    for (size_t v = 0; v < m.verts.size(); ++v) surface.MarkMoved(static_cast<int>(v));
    WriteBack(j);
    surface.index.Build(*m.groupedVerts, m.verts);
  }
}

// Makes one random dent for each whole or started unit of strength: 2.5 gives three, for n = 0, 1
// and 2. The generator is seeded before the early return, so a strength of 0 still reseeds it.
void MeshDeform::GarageDeform(float strength, int seed) {
  // The step through uint32_t keeps a negative seed to 32 bits: -1 becomes 4294967295 instead of
  // being sign-extended.
  core::Random::Seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
  if (strength <= 0.0f) return;
  for (int n = 0; static_cast<float>(n) < strength; ++n) {
    const core::Vec3 dir = core::Random::OnUnitSphere();
    const core::Vec3 centre = transform().position() + core::Random::OnUnitSphere() * kDisplayCentreDistance;
    movedMesh = false;
    for (size_t i = 0; i < meshes.size() && i < surfaces_.size(); ++i) {
      MeshVertices& m = meshes[i];
      DentSurface& surface = *surfaces_[i];
      if (!m.mF || !surface.mesh) continue;
      mV = 0;
      surface.BeginPass();
      const core::Vec3 push = core::Inverse(m.mF->transform().rotation()) * dir;
      localContactPosition = core::Inverse(m.lastRotation) * (centre - m.lastPosition);
      // Goes vertex by vertex without groups. Vertices at the same position have the same distance
      // and get the same push, with no random part, so seams still hold.
      for (size_t v = 0; v < m.verts.size(); ++v) {
        const core::Vec3 toCentre = m.verts[v] - localContactPosition;
        const float d = glm::dot(toCentre, toCentre);
        if (d > kDisplayReachSq) continue;
        m.verts[v] += push * (kDisplayDepth / std::max(kNearestSq, d));
        surface.MarkMoved(static_cast<int>(v));
        ++mV;
      }
      if (mV > 0) {
        WriteBack(i);
        // The vertices were moved without telling the index, so it is rebuilt before a later
        // contact uses it.
        surface.index.Build(*m.groupedVerts, m.verts);
      }
    }
  }
}

VAROKETT_COMPONENT(MeshDeform);

}  // namespace game
