/*
 * Records which vertices each deformation moved and puts them back at the right moment of a
 * replay. Attach takes the starting shape and registers OnDeformed, which appends a dent holding
 * the new vertex values while capturing is on. Dents stay in sample order and the first `shown_`
 * of them are contained in `positions`; ShowUpTo moves that mark and uploads the result.
 * FoldBefore moves old dents into the base shape, and Export and Load convert to and from the
 * file's records.
 */
#include "replay/ReplayDents.h"

#include <algorithm>

#include "damage/MeshDeform.h"
#include "engine/render/Mesh.h"

namespace game {

// The registered callback holds `this`, so it must be gone before the object is. A listener_ of 0
// means Attach never registered one.
ReplayDents::~ReplayDents() {
  if (deform_ && listener_ != 0) deform_->onDeformation.Remove(listener_);
}

// Both pointers are kept and read at every deformation, so the counter and the flag must outlive
// this object. The original shape is set only here, while TakeBase and FoldBefore change the base
// later; Export needs the two apart.
void ReplayDents::Attach(engine::Entity& car, const long long* samplesRecorded, const bool* capturing) {
  samplesRecorded_ = samplesRecorded;
  capturing_ = capturing;
  MeshDeform* deform = car.GetComponent<MeshDeform>();
  if (deform == nullptr) return;
  deform_ = engine::Ref<MeshDeform>(deform);
  for (const MeshDeform::MeshVertices& mv : deform->meshes) {
    Mesh m;
    m.holder = mv.mF;
    meshes_.push_back(std::move(m));
  }
  TakeBase();
  for (Mesh& m : meshes_) {
    m.originalPositions = m.basePositions;
    m.originalNormals = m.baseNormals;
  }
  listener_ = deform->onDeformation.Add([this] { OnDeformed(); });
}

// Vertices whose base differs from the original go into one leading record, which brings a newly
// added car to the start of the kept stretch. Later dents are shifted: with `first` 1000, a dent
// at sample 1040 is written as 40.
std::vector<ReplayDentRecord> ReplayDents::Export(long long first) const {
  std::vector<ReplayDentRecord> out;
  ReplayDentRecord start;
  for (size_t i = 0; i < meshes_.size(); ++i) {
    const Mesh& m = meshes_[i];
    const bool withNormals =
        m.baseNormals.size() == m.basePositions.size() && m.originalNormals.size() == m.originalPositions.size();
    for (size_t v = 0; v < m.basePositions.size() && v < m.originalPositions.size(); ++v) {
      const bool moved =
          m.basePositions[v] != m.originalPositions[v] || (withNormals && m.baseNormals[v] != m.originalNormals[v]);
      if (!moved) continue;
      start.changes.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v), m.basePositions[v],
                               withNormals ? m.baseNormals[v] : core::Vec3(0.0f)});
    }
  }
  if (!start.changes.empty()) out.push_back(std::move(start));
  for (const Dent& d : dents_) {
    ReplayDentRecord r;
    r.sample = static_cast<std::uint32_t>(std::max(0LL, d.sample - first));
    for (const Change& c : d.changes) r.changes.push_back({c.mesh, c.vertex, c.position, c.normal});
    out.push_back(std::move(r));
  }
  return out;
}

void ReplayDents::Load(const std::vector<ReplayDentRecord>& dents) {
  dents_.clear();
  for (const ReplayDentRecord& r : dents) {
    Dent d;
    d.sample = r.sample;
    for (const ReplayVertexChange& c : r.changes) {
      if (c.mesh >= meshes_.size() || c.vertex >= meshes_[c.mesh].basePositions.size()) continue;
      d.changes.push_back({c.mesh, c.vertex, c.position, c.normal});
    }
    // A dent whose changes were all left out is dropped whole.
    if (!d.changes.empty()) dents_.push_back(std::move(d));
  }
  for (Mesh& m : meshes_) {
    m.positions = m.basePositions;
    m.normals = m.baseNormals;
  }
  shown_ = 0;
}

void ReplayDents::TakeBase() {
  for (Mesh& m : meshes_) {
    const engine::Mesh* mesh = m.holder && m.holder->mesh ? m.holder->mesh.get() : nullptr;
    m.basePositions = mesh != nullptr ? mesh->vertices() : std::vector<core::Vec3>{};
    m.baseNormals = mesh != nullptr ? mesh->normals() : std::vector<core::Vec3>{};
    m.positions = m.basePositions;
    m.normals = m.baseNormals;
  }
  dents_.clear();
  shown_ = 0;
}

void ReplayDents::OnDeformed() {
  if (capturing_ == nullptr || !*capturing_) return;
  Dent dent;
  // The count of samples so far is also the index of the next one: after samples 0 to 119 it is
  // 120, the first sample that shows this dent.
  dent.sample = samplesRecorded_ != nullptr ? *samplesRecorded_ : 0;
  for (size_t i = 0; i < meshes_.size(); ++i) {
    Mesh& m = meshes_[i];
    const engine::Mesh* mesh = m.holder && m.holder->mesh ? m.holder->mesh.get() : nullptr;
    if (mesh == nullptr || mesh->vertices().size() != m.positions.size()) continue;
    const std::vector<core::Vec3>& now = mesh->vertices();
    const std::vector<core::Vec3>& normals = mesh->normals();
    const bool withNormals = normals.size() == now.size() && m.normals.size() == now.size();
    for (size_t v = 0; v < now.size(); ++v) {
      const bool moved = now[v] != m.positions[v] || (withNormals && normals[v] != m.normals[v]);
      if (!moved) continue;
      const core::Vec3 n = withNormals ? normals[v] : core::Vec3(0.0f);
      dent.changes.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(v), now[v], n});
      // Moving the reference along makes the next dent hold only what changed after this one.
      m.positions[v] = now[v];
      if (withNormals) m.normals[v] = n;
    }
  }
  if (dent.changes.empty()) return;
  dents_.push_back(std::move(dent));
  shown_ = dents_.size();
}

// Changes hold final values, not offsets, so dents must be applied oldest first for the latest
// value of a vertex to win.
void ReplayDents::Apply(const Dent& dent, bool toBase) {
  for (const Change& c : dent.changes) {
    Mesh& m = meshes_[c.mesh];
    std::vector<core::Vec3>& positions = toBase ? m.basePositions : m.positions;
    std::vector<core::Vec3>& normals = toBase ? m.baseNormals : m.normals;
    if (c.vertex < positions.size()) positions[c.vertex] = c.position;
    if (c.vertex < normals.size()) normals[c.vertex] = c.normal;
  }
}

void ReplayDents::FoldBefore(long long first) {
  // A dent at exactly `first` is folded too, as the oldest kept sample already shows it. Removing
  // the front shifts every index down, so `shown_` drops with it.
  while (!dents_.empty() && dents_.front().sample <= first) {
    Apply(dents_.front(), true);
    dents_.pop_front();
    if (shown_ > 0) --shown_;
  }
}

void ReplayDents::Write(Mesh& m) {
  engine::Mesh* mesh = m.holder && m.holder->mesh ? m.holder->mesh.get() : nullptr;
  if (mesh == nullptr || mesh->vertices().size() != m.positions.size() || m.positions.empty()) return;
  // Without matching normals an empty span is passed and only positions are supplied.
  const bool withNormals = mesh->normals().size() == m.normals.size();
  mesh->WriteVertexRange(0, m.positions,
                         withNormals ? std::span<const core::Vec3>(m.normals) : std::span<const core::Vec3>());
}

// With dents at samples 10, 50 and 90, sample 60 wants two of them. Going back to 20 wants one,
// and since a dent does not keep the values it replaced, the base is restored and the first dent
// applied again.
void ReplayDents::ShowUpTo(long long sample) {
  size_t wanted = 0;
  while (wanted < dents_.size() && dents_[wanted].sample <= sample) ++wanted;
  if (wanted == shown_) return;
  if (wanted < shown_) {
    // Back in time: from the undented start again.
    for (Mesh& m : meshes_) {
      m.positions = m.basePositions;
      m.normals = m.baseNormals;
    }
    shown_ = 0;
  }
  for (; shown_ < wanted; ++shown_) Apply(dents_[shown_], false);
  for (Mesh& m : meshes_) Write(m);
}

size_t ReplayDents::bytesHeld() const {
  size_t n = 0;
  for (const Mesh& m : meshes_) {
    n += (m.basePositions.capacity() + m.baseNormals.capacity() + m.positions.capacity() + m.normals.capacity()) *
         sizeof(core::Vec3);
  }
  for (const Dent& d : dents_) n += d.changes.capacity() * sizeof(Change);
  return n;
}

}  // namespace game
