/*
 * Keeps one car's dents as a queue in sample order, beside two sets of bodies: a base for the
 * start of the kept recording and a shown copy for playback. Attach comes first, since it fills
 * the mesh list that the other methods walk; dents then arrive from the deformation's listener
 * while capturing, or from a file through Load. ShowUpTo makes the queued dents on the shown copy
 * and writes that to the engine meshes, while FoldBefore makes the oldest ones on the base and
 * drops them. New dents and a changed base reset shownCount_, so the next ShowUpTo starts from the
 * base again.
 */
#include "replay/ReplayDents.h"

#include <algorithm>

#include "damage/MeshDeform.h"
#include "engine/render/Mesh.h"

namespace game {

ReplayDents::~ReplayDents() {
  // The callback captures `this`, so it must go before the object does; 0 means Attach found no
  // deformation to listen to.
  if (deform_ && listener_ != 0) deform_->onDeformation.Remove(listener_);
}

// Both pointers are kept and read again at each dent, so what they point to must outlive the
// capturing. A car without the component leaves meshes_ empty, and ShowUpTo then returns at once.
void ReplayDents::Attach(engine::Entity& car, const long long* samplesRecorded, const bool* capturing) {
  samplesRecorded_ = samplesRecorded;
  capturing_ = capturing;
  MeshDeform* deform = car.GetComponent<MeshDeform>();
  if (deform == nullptr) return;
  deform_ = engine::Ref<MeshDeform>(deform);
  for (const MeshDeform::MeshVertices& mv : deform->meshes) {
    Mesh m;
    m.holder = mv.mF;
    if (mv.mF && mv.mF->mesh) {
      m.shape = mv.mF->mesh.shared();
      m.groups = mv.groupedVerts;
      m.originalPositions = m.shape->vertices();
      m.originalNormals = m.shape->normals();
    }
    // An entry without a mesh is added too: the index must stay the same here, in the
    // deformation's list and in the recorded vertex changes.
    meshes_.push_back(std::move(m));
  }
  TakeBase();
  listener_ = deform->onDeformation.Add([this] { OnDeformed(); });
}

// Expects one entry per mesh in both lists. The targets point into `b` itself, so they hold only
// as long as its vectors are not replaced; Copy has to set them anew for that reason.
void ReplayDents::Start(Bodies& b, std::vector<std::vector<core::Vec3>> positions,
                        std::vector<std::vector<core::Vec3>> normals) const {
  b.positions = std::move(positions);
  b.surfaces.resize(meshes_.size());
  b.targets.assign(meshes_.size(), {});
  for (size_t i = 0; i < meshes_.size(); ++i) {
    const Mesh& m = meshes_[i];
    // The groups must have been made for just this many vertices. A mesh that fails this keeps the
    // empty target assigned above.
    if (!m.shape || !m.groups || m.groups->vertexCount != static_cast<int>(b.positions[i].size())) continue;
    b.surfaces[i].Reset(m.shape, m.groups, b.positions[i], std::move(normals[i]));
    b.targets[i] = {&b.positions[i], &b.surfaces[i], nullptr};
  }
}

void ReplayDents::Copy(Bodies& to, const Bodies& from) const {
  to.positions = from.positions;
  to.surfaces = from.surfaces;
  to.targets = from.targets;
  for (size_t i = 0; i < to.targets.size(); ++i) {
    // The copied target still points into `from`; left so, a dent made on the shown bodies would
    // change the base.
    if (to.targets[i].verts != nullptr) to.targets[i] = {&to.positions[i], &to.surfaces[i], nullptr};
  }
}

void ReplayDents::TakeBase() {
  std::vector<std::vector<core::Vec3>> positions(meshes_.size()), normals(meshes_.size());
  for (size_t i = 0; i < meshes_.size(); ++i) {
    const Mesh& m = meshes_[i];
    const engine::Mesh* mesh = m.holder && m.holder->mesh ? m.holder->mesh.get() : nullptr;
    if (mesh == nullptr) continue;
    // The deformation's working copy is what its next dent starts from.
    const bool live =
        deform_ && i < deform_->meshes.size() && deform_->meshes[i].verts.size() == mesh->vertices().size();
    positions[i] = live ? deform_->meshes[i].verts : mesh->vertices();
    normals[i] = mesh->normals();
  }
  Start(base_, std::move(positions), std::move(normals));
  dents_.clear();
  shownCount_ = kNotShown;
}

void ReplayDents::OnDeformed() {
  if (capturing_ == nullptr || !*capturing_ || !deform_) return;
  ReplayDentRecord dent;
  // The count so far is the index of the next sample: with samples 0 to 119 recorded, the dent
  // gets 120 and shows from that sample on.
  dent.sample = static_cast<std::uint32_t>(samplesRecorded_ != nullptr ? *samplesRecorded_ : 0);
  dent.byContact = true;
  dent.contact = deform_->lastDeformation;
  dents_.push_back(std::move(dent));
  shownCount_ = kNotShown;
}

void ReplayDents::Apply(const ReplayDentRecord& dent, Bodies& b) const {
  if (dent.byContact) {
    core::Rng random;
    // The generator starts from the recorded state, so ApplyDent draws the same numbers as it did
    // in play.
    random.SetState(dent.contact.random);
    DentVisits visits;
    ApplyDent(dent.contact, b.targets, random, true, visits);
    return;
  }
  // Vertices set as they stand: the normals and the index are taken again from them.
  std::vector<std::vector<core::Vec3>> normals(meshes_.size());
  for (size_t i = 0; i < meshes_.size(); ++i) normals[i] = b.surfaces[i].normals();
  for (const ReplayVertexChange& c : dent.changes) {
    if (c.mesh >= b.positions.size() || c.vertex >= b.positions[c.mesh].size()) continue;
    b.positions[c.mesh][c.vertex] = c.position;
    if (c.vertex < normals[c.mesh].size()) normals[c.mesh][c.vertex] = c.normal;
  }
  // The parameter takes b's vectors before Start assigns them back, so the positions are not
  // copied. Going through Start also renews the surfaces and targets for the next contact dent.
  Start(b, std::move(b.positions), std::move(normals));
}

std::vector<ReplayDentRecord> ReplayDents::Export(long long first) const {
  std::vector<ReplayDentRecord> out;
  ReplayDentRecord start;
  for (size_t i = 0; i < meshes_.size() && i < base_.positions.size(); ++i) {
    const Mesh& m = meshes_[i];
    const std::vector<core::Vec3>& positions = base_.positions[i];
    const std::vector<core::Vec3>& normals = base_.surfaces[i].normals();
    const bool withNormals =
        normals.size() == positions.size() && m.originalNormals.size() == m.originalPositions.size();
    for (size_t v = 0; v < positions.size() && v < m.originalPositions.size(); ++v) {
      // Compared exactly, so the slightest change counts. Normals take part only where both lists
      // have an entry for each vertex.
      const bool moved = positions[v] != m.originalPositions[v] || (withNormals && normals[v] != m.originalNormals[v]);
      if (!moved) continue;
      start.changes.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v), positions[v],
                               withNormals ? normals[v] : core::Vec3(0.0f)});
    }
  }
  if (!start.changes.empty()) out.push_back(std::move(start));
  for (const ReplayDentRecord& d : dents_) {
    ReplayDentRecord r = d;
    // With `first` at 300, a dent at sample 450 is exported as 150; one from before 300 is held at
    // 0 instead of going negative.
    r.sample = static_cast<std::uint32_t>(std::max(0LL, static_cast<long long>(d.sample) - first));
    out.push_back(std::move(r));
  }
  return out;
}

void ReplayDents::Load(const std::vector<ReplayDentRecord>& dents) {
  std::vector<std::vector<core::Vec3>> positions(meshes_.size()), normals(meshes_.size());
  for (size_t i = 0; i < meshes_.size(); ++i) {
    positions[i] = meshes_[i].originalPositions;
    normals[i] = meshes_[i].originalNormals;
  }
  Start(base_, std::move(positions), std::move(normals));
  dents_.assign(dents.begin(), dents.end());
  // What the file's first sample already shows is the base.
  while (!dents_.empty() && dents_.front().sample == 0 && !dents_.front().byContact) {
    Apply(dents_.front(), base_);
    dents_.pop_front();
  }
  shownCount_ = kNotShown;
}

void ReplayDents::FoldBefore(long long first) {
  // A dent at `first` itself is folded too, since that sample already shows it. Looking at the
  // front alone is enough because the queue is in sample order.
  while (!dents_.empty() && static_cast<long long>(dents_.front().sample) <= first) {
    Apply(dents_.front(), base_);
    dents_.pop_front();
    shownCount_ = kNotShown;
  }
}

void ReplayDents::Write(size_t i) {
  const Mesh& m = meshes_[i];
  engine::Mesh* mesh = m.holder && m.holder->mesh ? m.holder->mesh.get() : nullptr;
  const std::vector<core::Vec3>& positions = shown_.positions[i];
  // The mesh may be gone or have another vertex count than the recorded one; it is then left as it
  // is.
  if (mesh == nullptr || mesh->vertices().size() != positions.size() || positions.empty()) return;
  const std::vector<core::Vec3>& normals = shown_.surfaces[i].normals();
  const bool withNormals = mesh->normals().size() == normals.size();
  mesh->WriteVertexRange(0, positions,
                         withNormals ? std::span<const core::Vec3>(normals) : std::span<const core::Vec3>());
}

void ReplayDents::ShowUpTo(long long sample) {
  if (meshes_.empty()) return;
  size_t wanted = 0;
  while (wanted < dents_.size() && static_cast<long long>(dents_[wanted].sample) <= sample) ++wanted;
  if (wanted == shownCount_) return;
  // A dent cannot be taken back, so going backwards starts over. With dents at samples 10, 40 and
  // 90, sample 50 shows two; going to 20 wants one, so the base is copied and the first dent made
  // again; going on to 95 adds just the other two.
  if (shownCount_ == kNotShown || wanted < shownCount_) {
    // From the start of the recording again.
    Copy(shown_, base_);
    shownCount_ = 0;
  }
  for (; shownCount_ < wanted; ++shownCount_) Apply(dents_[shownCount_], shown_);
  for (size_t i = 0; i < meshes_.size(); ++i) Write(i);
}

// Counts capacity, not size, since that is what the vectors hold in memory.
size_t ReplayDents::Bodies::bytesHeld() const {
  size_t n = 0;
  for (const std::vector<core::Vec3>& p : positions) n += p.capacity() * sizeof(core::Vec3);
  for (const DentSurface& s : surfaces) n += s.bytesHeld();
  return n;
}

size_t ReplayDents::bytesHeld() const {
  size_t n = base_.bytesHeld() + shown_.bytesHeld();
  for (const Mesh& m : meshes_) {
    n += (m.originalPositions.capacity() + m.originalNormals.capacity()) * sizeof(core::Vec3);
  }
  for (const ReplayDentRecord& d : dents_) {
    n += sizeof d + d.changes.capacity() * sizeof(ReplayVertexChange) +
         (d.contact.points.capacity() + d.contact.pushes.capacity()) * sizeof(core::Vec3) +
         d.contact.meshes.capacity() * sizeof(std::uint32_t);
  }
  return n;
}

}  // namespace game
