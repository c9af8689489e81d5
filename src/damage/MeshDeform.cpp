/*
 * Gives a car private copies of its body meshes and dents them from contacts, from a seed or from
 * another car's shape. Load builds, for each listed mesh, a working position array, a DentSurface
 * and a DentTarget, all at the same index. FixedUpdateMD records the holders' poses, which Deform
 * then uses to bring contact points into mesh space before ApplyDent moves the groups.
 * GarageDeform and CopyMesh change positions directly, so they mark the vertices, write them back
 * and have the index rebuilt themselves.
 */
#include "damage/MeshDeform.h"

#include <algorithm>
#include <cstdint>

#include "core/Log.h"
#include "core/Random.h"
#include "data/GameSettings.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

namespace game {

namespace {
// Distances below this count as this (squared metres), as in a contact's dent.
constexpr float kNearestSq = 0.1f;
// Squared, so a display dent reaches about 1.73 from its centre.
constexpr float kDisplayReachSq = 3.0f;
constexpr float kDisplayDepth = 0.0025f;
constexpr float kDisplayCentreDistance = 2.0f;

// Builds the path from the root down by putting each parent's name in front, for use in log
// messages.
std::string Describe(const engine::Entity& e) {
  std::string out = e.name();
  for (engine::Transform* t = e.transform().parent(); t != nullptr; t = t->parent())
    out = t->entity().name() + "/" + out;
  return out;
}
}  // namespace

MeshDeform::MeshDeform() = default;
MeshDeform::~MeshDeform() = default;

void MeshDeform::OnCreate() {
  Setup();
  if (deformMesh) Load();
}

// The flag makes repeat calls harmless: both OnCreate and CopyMesh come through here, in either
// order.
void MeshDeform::Setup() {
  if (setup) return;
  setup = true;
  if (!deformMesh) scene().Destroy(*this);
}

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
  // Load returns at once while this is set, so it has to be cleared for the new list to be read.
  loaded_ = false;
  Load(true);
  for (const MeshVertices& m : meshes) {
    const int n = static_cast<int>(m.verts.size());
    const int groups = m.groupedVerts ? m.groupedVerts->groupCount() : 0;
    // Logs the surplus first: 24 vertices in 8 groups print as "16 __ 24/8".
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
    EditorSetup();
    return;
  }
  surfaces_.clear();
  targets_.clear();
  for (MeshVertices& m : meshes) {
    auto surface = std::make_unique<OwnMesh>();
    engine::MeshRenderer* holder = m.mF.get();
    if (holder != nullptr && holder->mesh) {
      // The car's own copy: dents never reach the model every car shares. A mesh that is
      // itself a run-time copy (a car copied from a dented one) keeps the model's layout
      // but not its positions.
      const bool modelMesh = !holder->mesh.path().empty();
      surface->mesh = std::make_shared<engine::Mesh>(*holder->mesh);
      holder->SetMesh(surface->mesh);
      m.verts = surface->mesh->vertices();
      // A starting pose, so that a contact arriving before the first FixedUpdateMD is still placed
      // correctly.
      m.lastPosition = holder->transform().position();
      m.lastRotation = holder->transform().rotation();
      LoadGroups(m, preparing, modelMesh);
      surface->surface.Reset(surface->mesh, m.groupedVerts, m.verts, surface->mesh->normals());
    } else {
      core::Log::Warning("MeshDeform on '" + Describe(entity()) + "': a listed mesh holder has no mesh; it is skipped");
      m.verts.clear();
      m.groupedVerts.reset();
    }
    // Added even for a holder without a mesh, to keep the indices parallel; its surface was never
    // Reset, so ApplyDent passes over it. The target points at m.verts inside `meshes`, so adding
    // or removing entries there without loading again would leave it dangling. OwnMesh sits behind
    // a unique_ptr, so its address survives the growth of surfaces_.
    targets_.push_back({&m.verts, &surface->surface, surface->mesh.get()});
    surfaces_.push_back(std::move(surface));
  }
}

// Stored groups are accepted only if they match this mesh's vertices; otherwise `why` collects the
// reason for the warning and the groups are computed here. Groups made this way belong to this car
// alone instead of being shared through the resource.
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

// Below the cap the strength is linear in the squared speed: 30 m/s gives 900 × 0.00001 = 0.009.
// The negated comparison sends a NaN speed to the cap.
float MeshDeform::Strength(float relativeVelocitySq) {
  // The cap is reached at 50 m/s: 2500 × 0.00001 falls a hair short of 0.025 in floats, so
  // the squared speed is compared with the cap's own square instead.
  constexpr float capSq = GameSettings::DEFORMATIONMAX / GameSettings::DEFORMATIONSTRENGTH;
  if (!(relativeVelocitySq < capSq)) return GameSettings::DEFORMATIONMAX;
  return relativeVelocitySq * GameSettings::DEFORMATIONSTRENGTH;
}

void MeshDeform::Deform(std::span<const engine::ContactPoint> contacts, float relativeVelocitySq) {
  const float s = Strength(relativeVelocitySq);
  if (!deformMesh) return;
  movedMesh = false;
  lastVisits = {};
  // Each point in each mesh's own space: the recorded pose for the place, the holder's
  // current rotation for the push direction.
  DentInputs& in = lastDeformation;
  in.Clear();
  in.strength = s;
  // Saved before ApplyDent makes its first draw; taken any later, a replay would roughen the
  // groups differently.
  in.random = core::Random::State();
  in.contacts = static_cast<std::uint32_t>(contacts.size());
  for (size_t i = 0; i < meshes.size() && i < surfaces_.size(); ++i) {
    const MeshVertices& m = meshes[i];
    // A mesh left out here adds neither an index nor points, so the k-th block of points still
    // belongs to the k-th entry of in.meshes, as ApplyDent expects.
    if (!m.mF || !m.groupedVerts || !surfaces_[i]->mesh) continue;
    in.meshes.push_back(static_cast<std::uint32_t>(i));
    const core::Quat toMesh = core::Inverse(m.mF->transform().rotation());
    for (const engine::ContactPoint& contact : contacts) {
      localContactPosition = core::Inverse(m.lastRotation) * (contact.point - m.lastPosition);
      in.points.push_back(localContactPosition);
      in.pushes.push_back(toMesh * contact.normal);
    }
  }
  mV = 0;
  // mV ends up with the count for the last mesh visited, not the sum over all of them.
  movedMesh = ApplyDent(in, targets_, core::Random::Shared(), useIndex, lastVisits, &mV);
  // A squared distance, despite the name; it stays 0 when no group moved.
  localContactPositionDistance = lastVisits.lastMovedDistanceSq;
  if (movedMesh && onDeformation.Count() > 0) onDeformation.Invoke();
}

// Relies on the caller having run BeginPass and marked every changed vertex: Refresh finds the
// range to write from those marks alone.
void MeshDeform::WriteBack(size_t meshIndex) {
  OwnMesh& own = *surfaces_[meshIndex];
  const std::vector<core::Vec3>& verts = meshes[meshIndex].verts;
  own.surface.Write(*own.mesh, verts, own.surface.Refresh(verts));
}

// Compares the owning entities, not the renderers themselves. Returns -1 for null or for a holder
// that is not listed.
int MeshDeform::GetMeshIndex(const engine::MeshRenderer* holder) const {
  if (holder == nullptr) return -1;
  for (size_t i = 0; i < meshes.size(); ++i) {
    const engine::MeshRenderer* listed = meshes[i].mF.get();
    if (listed != nullptr && &listed->entity() == &holder->entity()) return static_cast<int>(i);
  }
  return -1;
}

void MeshDeform::CopyMesh(MeshDeform& other) {
  Setup();
  if (!deformMesh) return;
  // The copy may be asked for before OnCreate has run; without its own meshes loaded there would
  // be nothing to write into.
  Load();
  for (size_t j = 0; j < meshes.size() && j < other.meshes.size() && j < surfaces_.size(); ++j) {
    MeshVertices& m = meshes[j];
    const std::vector<core::Vec3>& from = other.meshes[j].verts;
    // Meshes are paired by position in the list, and an equal vertex count is the only check that
    // they correspond.
    if (!surfaces_[j]->mesh || from.size() != m.verts.size()) {
      core::Log::Warning("MeshDeform on '" + Describe(entity()) + "': mesh " + std::to_string(j) +
                         " does not match the copied car's; its dents are not copied");
      continue;
    }
    // Assigns into the existing vector, so the pointer held in targets_ stays valid.
    m.verts = from;
    DentSurface& surface = surfaces_[j]->surface;
    surface.BeginPass();
    // Any vertex may differ from before, so all are marked and the whole mesh is refreshed.
    for (size_t v = 0; v < m.verts.size(); ++v) surface.MarkMoved(static_cast<int>(v));
    WriteBack(j);
    surface.Reindex(m.verts);
  }
}

void MeshDeform::GarageDeform(float strength, int seed) {
  // Comes before the early return, so the shared generator is restarted even when no dent is made.
  // Going through 32 bits keeps a negative seed from being sign-extended: -1 becomes 4294967295.
  core::Random::Seed(static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)));
  if (strength <= 0.0f) return;
  // A fractional strength rounds up to whole dents: 2.5 makes three, 2 makes two.
  for (int n = 0; static_cast<float>(n) < strength; ++n) {
    // The direction is drawn before the centre; swapping the two draws would change the dents a
    // given seed produces.
    const core::Vec3 dir = core::Random::OnUnitSphere();
    const core::Vec3 centre = transform().position() + core::Random::OnUnitSphere() * kDisplayCentreDistance;
    movedMesh = false;
    for (size_t i = 0; i < meshes.size() && i < surfaces_.size(); ++i) {
      MeshVertices& m = meshes[i];
      if (!m.mF || !surfaces_[i]->mesh) continue;
      DentSurface& surface = surfaces_[i]->surface;
      mV = 0;
      surface.BeginPass();
      const core::Vec3 push = core::Inverse(m.mF->transform().rotation()) * dir;
      localContactPosition = core::Inverse(m.lastRotation) * (centre - m.lastPosition);
      // Tests each vertex instead of each group. Vertices at the same position get the same
      // offset, so they stay together without the groups.
      for (size_t v = 0; v < m.verts.size(); ++v) {
        const core::Vec3 toCentre = m.verts[v] - localContactPosition;
        const float d = glm::dot(toCentre, toCentre);
        if (d > kDisplayReachSq) continue;
        // The move is at most 0.0025 / 0.1 = 0.025 near the centre and falls to about 0.0008 at
        // the edge of reach.
        m.verts[v] += push * (kDisplayDepth / std::max(kNearestSq, d));
        surface.MarkMoved(static_cast<int>(v));
        ++mV;
      }
      if (mV > 0) {
        WriteBack(i);
        // The positions changed without DentIndex::Moved being told, so the index must be rebuilt
        // before a later contact queries it.
        surface.Reindex(m.verts);
      }
    }
  }
}

VAROKETT_COMPONENT(MeshDeform);

}  // namespace game
