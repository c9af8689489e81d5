/*
 * Moves the vertex groups of one mesh around contact points and then repairs only the normals
 * those moves disturbed. A dent runs BeginPass, one Push for each contact, Refresh and Write;
 * ApplyDent drives that sequence over several meshes. Pass numbers stamped on vertices and faces
 * stand in for sets, so a new pass needs no clearing. The triangle lists are built at the first
 * Refresh that has normals to update, then kept until Reset.
 */
#include "damage/DentSurface.h"

#include <algorithm>

namespace game {

namespace {
// A representative within this squared distance of a contact point moves (a radius of √2).
constexpr float kContactReachSq = 2.0f;
// Distances below this count as this (squared metres): the closest vertices move the most,
// but never more than tenfold the strength.
constexpr float kNearestSq = 0.1f;
constexpr float kRoughening = 0.002f;
}  // namespace

// Stamps start at 0 and so does pass_, which makes every vertex look marked already: BeginPass has
// to run before the first MarkMoved. Emptying trianglesStart_ is what makes the next Refresh
// rebuild the adjacency for the new shape.
void DentSurface::Reset(std::shared_ptr<const engine::Mesh> shape, std::shared_ptr<const DeformGroups> groups,
                        std::span<const core::Vec3> verts, std::vector<core::Vec3> normals) {
  shape_ = std::move(shape);
  groups_ = std::move(groups);
  normals_ = std::move(normals);
  trianglesStart_.clear();
  triangles_.clear();
  faces_.clear();
  faceStamp_.clear();
  stamp_.assign(verts.size(), 0u);
  pass_ = 0;
  moved_.clear();
  touched_.clear();
  if (groups_) index_.Build(*groups_, verts);
}

// A stamp counts only when it equals pass_, so raising the number drops all marks at once. After
// the 32-bit counter wraps, stamps from long ago could match again, hence the refill; 0 stays
// reserved for "never marked".
void DentSurface::NextPass() {
  if (++pass_ == 0) {  // wrapped: forget every old mark
    std::fill(stamp_.begin(), stamp_.end(), 0u);
    std::fill(faceStamp_.begin(), faceStamp_.end(), 0u);
    pass_ = 1;
  }
}

void DentSurface::BeginPass() {
  NextPass();
  moved_.clear();
}

// Several contacts may move the same vertex in one pass; the stamp keeps it in moved_ once.
void DentSurface::MarkMoved(int v) {
  if (stamp_[static_cast<size_t>(v)] == pass_) return;
  stamp_[static_cast<size_t>(v)] = pass_;
  moved_.push_back(v);
}

// Needs ready() to hold, since groups_ is dereferenced unchecked. The result counts vertex writes,
// so a vertex moved by two contacts adds two to the caller's total.
int DentSurface::Push(std::vector<core::Vec3>& verts, core::Vec3 local, core::Vec3 push, float s, core::Rng& random,
                      bool useIndex, DentVisits& visits) {
  const DeformGroups& groups = *groups_;
  int set = 0;
  auto visit = [&](int g) {
    const std::span<const int> members = groups.Group(g);
    const core::Vec3 r = verts[static_cast<size_t>(members[0])];
    const core::Vec3 toContact = r - local;
    const float d = glm::dot(toContact, toContact);
    // Written as a negation so that a NaN distance is turned away as well.
    if (!(d <= kContactReachSq)) return;
    visits.lastMovedDistanceSq = d;
    const float f = std::max(kNearestSq, d);
    // With s = 0.025 and a unit push, d = 0.05 is raised to 0.1 and gives a move of 0.25, while d
    // = 2 gives 0.0125. The random vector is drawn once per moved group, so the order of visits
    // decides which group gets which draw.
    const core::Vec3 offset = push * (s / f) + random.OnUnitSphere() * kRoughening;
    const core::Vec3 moved = r + offset;
    // Members are set to the representative's new place rather than shifted, so they coincide
    // exactly and no seam opens between them.
    for (int v : members) {
      verts[static_cast<size_t>(v)] = moved;
      MarkMoved(v);
      ++set;
    }
    // Reported even when useIndex is off, so a later query through the index still finds current
    // positions.
    index_.Moved(g, moved);
    ++visits.moved;
  };
  const long linear = groups.groupCount();
  visits.linear += linear;
  if (useIndex) {
    visits.tested += index_.ForEachNear(local, kContactReachSq, verts, groups, visit);
  } else {
    for (int g = 0; g < linear; ++g) visit(g);
    visits.tested += linear;
  }
  return set;
}

void DentSurface::Reindex(std::span<const core::Vec3> verts) {
  if (groups_) index_.Build(*groups_, verts);
}

// A counting sort: count the triangles at each vertex, turn the counts into start offsets, then
// fill. For indices 0 1 2, 2 1 3 the starts become 0 1 3 5 6, and vertex 1 owns slots 1 and 2,
// holding triangles 0 and 1.
void DentSurface::BuildAdjacency(const std::vector<core::Vec3>& verts) {
  const std::vector<uint32_t>& idx = shape_->indices();
  const size_t n = stamp_.size();
  trianglesStart_.assign(n + 1, 0);
  for (uint32_t v : idx) ++trianglesStart_[v + 1];
  for (size_t v = 0; v < n; ++v) trianglesStart_[v + 1] += trianglesStart_[v];
  triangles_.assign(idx.size(), 0);
  // A copy of the starts serves as write cursors, leaving trianglesStart_ intact for TrianglesOf.
  std::vector<int> fill(trianglesStart_.begin(), trianglesStart_.end() - 1);
  // Visited in triangle order, so each vertex's list is ascending.
  for (size_t i = 0; i < idx.size(); ++i) triangles_[static_cast<size_t>(fill[idx[i]]++)] = static_cast<int>(i / 3);
  faces_.assign(idx.size() / 3, core::Vec3(0.0f));
  faceStamp_.assign(faces_.size(), 0u);
  // Every face is needed here, because Refresh redoes just those around moved vertices and sums
  // the rest as stored.
  for (size_t t = 0; t < faces_.size(); ++t) UpdateFace(static_cast<int>(t), verts);
}

std::span<const int> DentSurface::TrianglesOf(int v) const {
  const auto from = static_cast<size_t>(trianglesStart_[static_cast<size_t>(v)]);
  const auto to = static_cast<size_t>(trianglesStart_[static_cast<size_t>(v) + 1]);
  return std::span<const int>(triangles_).subspan(from, to - from);
}

// Front faces wind clockwise, so this cross product points out of the face.
void DentSurface::UpdateFace(int t, const std::vector<core::Vec3>& verts) {
  const std::vector<uint32_t>& idx = shape_->indices();
  const size_t i = static_cast<size_t>(t) * 3;
  const core::Vec3 a = verts[idx[i]], b = verts[idx[i + 1]], c = verts[idx[i + 2]];
  // Left unnormalised: its length is twice the triangle's area, so larger faces weigh more in a
  // vertex normal.
  faces_[static_cast<size_t>(t)] = glm::cross(b - a, c - a);
}

DentSurface::Range DentSurface::Refresh(const std::vector<core::Vec3>& verts) {
  if (moved_.empty()) return {};
  int lo = moved_.front(), hi = lo;
  for (int v : moved_) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  const bool withNormals = normals_.size() == verts.size() && !shape_->indices().empty();
  if (withNormals) {
    if (trianglesStart_.empty()) BuildAdjacency(verts);
    const std::vector<uint32_t>& idx = shape_->indices();
    // The faces around a moved vertex change; every corner of those faces gets its normal
    // again, summed over its faces in list order as a full recalculation sums them.
    touched_.clear();
    // The moved vertices still carry the current stamp and would be passed over as already
    // touched; a fresh number lets stamp_ serve for touched_ too. Further marking therefore needs
    // another BeginPass.
    NextPass();
    for (int v : moved_) {
      for (int t : TrianglesOf(v)) {
        if (faceStamp_[static_cast<size_t>(t)] == pass_) continue;
        faceStamp_[static_cast<size_t>(t)] = pass_;
        UpdateFace(t, verts);
        for (size_t c = 0; c < 3; ++c) {
          const auto u = static_cast<int>(idx[static_cast<size_t>(t) * 3 + c]);
          if (stamp_[static_cast<size_t>(u)] == pass_) continue;
          stamp_[static_cast<size_t>(u)] = pass_;
          touched_.push_back(u);
        }
      }
    }
    // Runs after all changed faces are redone, since a corner may border several of them.
    for (int u : touched_) {
      core::Vec3 sum(0.0f);
      for (int t : TrianglesOf(u)) sum += faces_[static_cast<size_t>(t)];
      const float len = glm::length(sum);
      // Faces that cancel out or have no area leave nothing to normalise, so the normal falls back
      // to up instead of dividing by nearly zero.
      normals_[static_cast<size_t>(u)] = len > 1e-12f ? sum / len : core::kVecUp;
      // Unmoved corners got new normals too. If vertices 10 to 12 moved and their faces reach 7
      // and 20, the range is first 7, count 14.
      lo = std::min(lo, u);
      hi = std::max(hi, u);
    }
  }
  return {static_cast<size_t>(lo), static_cast<size_t>(hi - lo + 1)};
}

void DentSurface::Write(engine::Mesh& mesh, const std::vector<core::Vec3>& verts, Range range) const {
  if (range.count == 0) return;
  const bool withNormals = normals_.size() == verts.size() && !shape_->indices().empty();
  mesh.WriteVertexRange(static_cast<int>(range.first),
                        std::span<const core::Vec3>(verts).subspan(range.first, range.count),
                        withNormals ? std::span<const core::Vec3>(normals_).subspan(range.first, range.count)
                                    : std::span<const core::Vec3>());
}

size_t DentSurface::bytesHeld() const {
  return (normals_.capacity() + faces_.capacity()) * sizeof(core::Vec3) +
         (trianglesStart_.capacity() + triangles_.capacity() + moved_.capacity() + touched_.capacity()) * sizeof(int) +
         (faceStamp_.capacity() + stamp_.capacity()) * sizeof(std::uint32_t) + index_.bytesHeld();
}

// Points and pushes lie in blocks of n per listed mesh: with two contacts and meshes 0 and 3, mesh
// 3 reads entries 2 and 3. Order matters throughout, as each moved group draws from the same
// generator.
bool ApplyDent(const DentInputs& in, std::span<const DentTarget> targets, core::Rng& random, bool useIndex,
               DentVisits& visits, int* lastMeshMoved) {
  bool changed = false;
  const size_t n = in.contacts;
  for (size_t k = 0; k < in.meshes.size(); ++k) {
    const size_t i = in.meshes[k];
    // Inputs that name an unknown mesh or run short end the whole loop; meshes already dented stay
    // so.
    if (i >= targets.size() || (k + 1) * n > in.points.size() || (k + 1) * n > in.pushes.size()) break;
    const DentTarget& t = targets[i];
    if (t.verts == nullptr || t.surface == nullptr || !t.surface->ready()) continue;
    int set = 0;
    t.surface->BeginPass();
    for (size_t c = 0; c < n; ++c) {
      set +=
          t.surface->Push(*t.verts, in.points[k * n + c], in.pushes[k * n + c], in.strength, random, useIndex, visits);
    }
    // Stored before the zero check, so a mesh that was tried but not moved reports 0; a skipped
    // mesh leaves the earlier value.
    if (lastMeshMoved != nullptr) *lastMeshMoved = set;
    if (set == 0) continue;
    const DentSurface::Range range = t.surface->Refresh(*t.verts);
    if (t.drawn != nullptr) t.surface->Write(*t.drawn, *t.verts, range);
    changed = true;
  }
  return changed;
}

}  // namespace game
