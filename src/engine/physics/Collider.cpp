/*
 * Ties colliders to their scene's physics world and turns box, sphere, capsule and mesh dimensions
 * into Bullet shapes. Enabling a collider fetches the world and adds it there; later changes of
 * material, trigger flag or mesh go through Refresh, which unplaces it. The shared impl_ carries
 * the shape, the owning body and the registered and placed flags that the queries test. Scale is
 * baked into each shape by BuildShape, so transforms handed to Bullet hold only rotation and
 * position. ClosestPoint mostly works from the dimensions themselves and needs a built shape only
 * for convex meshes.
 */
#include "engine/physics/Collider.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/detail/PhysicsDetail.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(engine::BoxCollider);
VAROKETT_COMPONENT(engine::SphereCollider);
VAROKETT_COMPONENT(engine::CapsuleCollider);
VAROKETT_COMPONENT(engine::MeshCollider);

namespace engine {

using physics::ColliderImpl;
using physics::FromBt;
using physics::ToBt;

namespace {
constexpr float kPi = 3.14159265358979f;
float MaxAbs(core::Vec3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Projects p onto the line and clamps to the ends. A zero-length segment, such as a capsule
// squashed to a sphere, gives a instead of dividing by zero.
core::Vec3 ClosestOnSegment(core::Vec3 p, core::Vec3 a, core::Vec3 b) {
  const core::Vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return a + ab * t;
}

// Closest point on triangle abc to p (region tests on the triangle's Voronoi regions).
core::Vec3 ClosestOnTriangle(core::Vec3 p, core::Vec3 a, core::Vec3 b, core::Vec3 c) {
  // The d values are dot products of ab and ac with p seen from each corner; their signs rule out
  // corners, then edges, and the order of the tests matters.
  const core::Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0.0f && d2 <= 0.0f) return a;
  const core::Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0.0f && d4 <= d3) return b;
  // vc, vb and va are unnormalised weights of corners c, b and a; one that is not positive puts p
  // beyond the opposite edge. For a=(0,0,0), b=(2,0,0), c=(0,2,0), p=(1,-1,0), vc is -8 and the
  // edge parameter 2/(2+2) gives (1,0,0).
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return a + ab * (d1 / (d1 - d3));
  const core::Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0.0f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // p projects inside the face. With the same triangle and p=(0.5,0.5,1), va=8, vb=4, vc=4, so the
  // result is a + ab/4 + ac/4 = (0.5,0.5,0).
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}
}  // namespace

Collider::Collider() : impl_(std::make_unique<ColliderImpl>()) {}

Collider::~Collider() {
  // OnDisable leaves world_ set, so the registered flag decides whether a removal is still due.
  if (world_ != nullptr && impl_->registered) world_->impl().RemoveCollider(*this);
}

void Collider::OnEnable() {
  world_ = &PhysicsWorld::Of(scene());
  world_->impl().AddCollider(*this);
}

void Collider::OnDisable() {
  if (world_ != nullptr) world_->impl().RemoveCollider(*this);
}

void Collider::SetMaterial(std::shared_ptr<PhysicMaterial> material) {
  material_ = std::move(material);
  Refresh();
}

void Collider::SetTrigger(bool trigger) {
  if (trigger == isTrigger) return;
  isTrigger = trigger;
  Refresh();
}

// A placed collider answers from its stored owner; one registered but not yet placed looks the
// body up from its entity, and an unregistered one has none.
Rigidbody* Collider::attachedRigidbody() const {
  if (impl_->placed) return impl_->owner;
  return impl_->registered ? physics::FindOwnerBody(entity()) : nullptr;
}

// Does nothing before the collider is registered.
void Collider::Refresh() {
  if (world_ == nullptr || !impl_->registered) return;
  world_->impl().UnplaceCollider(*this);
}

// Syncs the world before reading the placed flag. A collider that is still unplaced or has no
// shape yields a zero box at the world origin, not at its entity.
void Collider::GetBounds(core::Vec3& min, core::Vec3& max) const {
  if (world_ != nullptr) world_->impl().Sync();
  btVector3 lo(0, 0, 0), hi(0, 0, 0);
  if (impl_->placed && impl_->shape) {
    const Transform& t = transform();
    impl_->shape->getAabb(btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(center))), lo, hi);
  }
  min = FromBt(lo);
  max = FromBt(hi);
}

core::Vec3 Collider::ClosestPoint(core::Vec3 worldPoint) const {
  const Transform& t = transform();
  const core::Quat rot = t.rotation();
  const core::Vec3 origin = t.TransformPoint(center);
  // Undoes rotation and position but not scale, so local is in world-sized units and the
  // dimensions below must be multiplied by the scale.
  const core::Vec3 local = glm::inverse(rot) * (worldPoint - origin);
  const core::Vec3 scale = t.lossyScale();
  if (auto* box = dynamic_cast<const BoxCollider*>(this)) {
    const core::Vec3 half = glm::abs(box->size * scale) * 0.5f;
    // Clamping leaves an inside point where it is. With half extents of 1, local (3,0.5,0) becomes
    // (1,0.5,0).
    return origin + rot * glm::clamp(local, -half, half);
  }
  if (auto* sphere = dynamic_cast<const SphereCollider*>(this)) {
    const float r = sphere->radius * MaxAbs(scale);
    const float d = glm::length(local);
    return d <= r ? worldPoint : origin + rot * (local * (r / d));
  }
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(this)) {
    const int axis = std::clamp(cap->direction, 0, 2);
    core::Vec3 s = glm::abs(scale);
    const float axisScale = s[axis];
    // Zeroing the axis entry keeps the lengthwise scale out of the radius, which follows the
    // larger of the two cross scales.
    s[axis] = 0.0f;
    const float r = cap->radius * MaxAbs(s);
    const float half = std::max(0.0f, cap->height * axisScale * 0.5f - r);
    core::Vec3 a(0.0f), b(0.0f);
    a[axis] = -half;
    b[axis] = half;
    const core::Vec3 onAxis = ClosestOnSegment(local, a, b);
    const core::Vec3 off = local - onAxis;
    const float d = glm::length(off);
    return d <= r ? worldPoint : origin + rot * (onAxis + off * (r / d));
  }
  if (auto* mesh = dynamic_cast<const MeshCollider*>(this)) {
    // The shape can be absent or concave even when convex is set; those cases fall through to the
    // triangle search.
    if (mesh->convex && impl_->shape && impl_->shape->isConvex()) {
      // Distance from a point (a zero sphere) to the hull.
      btSphereShape point(0.0f);
      btVoronoiSimplexSolver simplex;
      btGjkEpaPenetrationDepthSolver epa;
      btGjkPairDetector gjk(&point, static_cast<btConvexShape*>(impl_->shape.get()), &simplex, &epa);
      btGjkPairDetector::ClosestPointInput input;
      input.m_transformA = btTransform(btQuaternion::getIdentity(), ToBt(worldPoint));
      input.m_transformB = btTransform(ToBt(rot), ToBt(origin));
      btPointCollector out;
      gjk.getClosestPoints(input, out, nullptr);
      // No result or a distance of zero or less counts as touching or inside, so the point itself
      // is returned, as for the solid shapes above.
      if (!out.m_hasResult || out.m_distance <= 0.0f) return worldPoint;
      return FromBt(out.m_pointInWorld);
    }
    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    // Searches the surface only: a point inside a closed mesh moves to its nearest triangle.
    // Without triangles the query point comes back unchanged.
    core::Vec3 best = worldPoint;
    float bestD = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      const core::Vec3 a = t.TransformPoint(v[static_cast<size_t>(idx[i])]);
      const core::Vec3 b = t.TransformPoint(v[static_cast<size_t>(idx[i + 1])]);
      const core::Vec3 c = t.TransformPoint(v[static_cast<size_t>(idx[i + 2])]);
      const core::Vec3 q = ClosestOnTriangle(worldPoint, a, b, c);
      const float d = glm::dot(q - worldPoint, q - worldPoint);
      if (d < bestD) {
        bestD = d;
        best = q;
      }
    }
    return best;
  }
  return origin;
}

// ---- shapes --------------------------------------------------------------------

void BoxCollider::BuildShape(ColliderImpl& impl, core::Vec3 s) const {
  // Bullet takes half extents, and abs keeps them positive under mirrored scale: size (2,1,1) at
  // scale (-1,1,3) gives (1,0.5,1.5).
  impl.shape = std::make_unique<btBoxShape>(ToBt(glm::abs(size * s) * 0.5f));
}
float BoxCollider::Volume(core::Vec3 s) const {
  const core::Vec3 d = glm::abs(size * s);
  return d.x * d.y * d.z;
}

void SphereCollider::BuildShape(ColliderImpl& impl, core::Vec3 s) const {
  // A sphere cannot be stretched, so the largest absolute scale wins: radius 0.5 at scale (1,-3,2)
  // becomes 1.5.
  impl.shape = std::make_unique<btSphereShape>(radius * MaxAbs(s));
}
float SphereCollider::Volume(core::Vec3 s) const {
  const float r = radius * MaxAbs(s);
  return 4.0f / 3.0f * kPi * r * r * r;
}

namespace {
// cyl is the straight part between the caps, which is the height Bullet expects. Radius 0.5 and
// height 2 along y at scale (2,3,1) give r=1 and cyl=6-2=4; a height shorter than both caps gives
// cyl=0, a sphere.
void CapsuleDims(const CapsuleCollider& c, core::Vec3 scale, float& r, float& cyl) {
  const int axis = std::clamp(c.direction, 0, 2);
  core::Vec3 s = glm::abs(scale);
  const float axisScale = s[axis];
  s[axis] = 0.0f;
  r = c.radius * MaxAbs(s);
  cyl = std::max(0.0f, c.height * axisScale - 2.0f * r);
}
}  // namespace

void CapsuleCollider::BuildShape(ColliderImpl& impl, core::Vec3 s) const {
  float r = 0.0f, cyl = 0.0f;
  CapsuleDims(*this, s, r, cyl);
  switch (std::clamp(direction, 0, 2)) {
    case 0: impl.shape = std::make_unique<btCapsuleShapeX>(r, cyl); break;
    case 2: impl.shape = std::make_unique<btCapsuleShapeZ>(r, cyl); break;
    default: impl.shape = std::make_unique<btCapsuleShape>(r, cyl); break;
  }
}
float CapsuleCollider::Volume(core::Vec3 s) const {
  float r = 0.0f, cyl = 0.0f;
  CapsuleDims(*this, s, r, cyl);
  return kPi * r * r * cyl + 4.0f / 3.0f * kPi * r * r * r;
}

void MeshCollider::SetMesh(std::vector<core::Vec3> vertices, std::vector<int> indices) {
  vertices_ = std::move(vertices);
  indices_ = std::move(indices);
  // Drops an incomplete last triangle: 8 indices become 6.
  indices_.resize(indices_.size() - indices_.size() % 3);
  for (int& i : indices_) {
    if (i < 0 || static_cast<size_t>(i) >= vertices_.size()) {
      core::Log::Error("MeshCollider: triangle index out of range on " + entity().name());
      // Replacing the index rather than erasing it keeps the following triples aligned.
      i = 0;
    }
  }
  Refresh();
}

void MeshCollider::BuildShape(ColliderImpl& impl, core::Vec3 s) const {
  impl.meshInterface.reset();
  if (vertices_.empty()) {
    impl.shape = std::make_unique<btEmptyShape>();
    return;
  }
  // Bullet's triangle mesh shape is meant for static geometry, so a collider with an owning body
  // gets a hull even if convex is off. The owner must therefore be set before this runs.
  const bool hull = convex || impl.owner != nullptr || indices_.empty();
  if (hull) {
    auto shape = std::make_unique<btConvexHullShape>();
    // Passing false skips the bounds update per point, so recalcLocalAabb must follow the loop.
    for (const core::Vec3& v : vertices_) shape->addPoint(ToBt(v * s), false);
    shape->recalcLocalAabb();
    shape->setMargin(0.01f);
    impl.shape = std::move(shape);
    return;
  }
  // btTriangleIndexVertexArray stores pointers, not copies, so the scaled vertices and the indices
  // live in impl and must stay unchanged while the shape is in use.
  impl.meshVertices.clear();
  impl.meshVertices.reserve(vertices_.size() * 3);
  for (const core::Vec3& v : vertices_) {
    const core::Vec3 w = v * s;
    impl.meshVertices.insert(impl.meshVertices.end(), {w.x, w.y, w.z});
  }
  impl.meshIndices = indices_;
  impl.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(impl.meshIndices.size() / 3), impl.meshIndices.data(), 3 * static_cast<int>(sizeof(int)),
      static_cast<int>(vertices_.size()), impl.meshVertices.data(), 3 * static_cast<int>(sizeof(float)));
  impl.shape = std::make_unique<btBvhTriangleMeshShape>(impl.meshInterface.get(), true);
}

// Uses the bounding box of the scaled vertices as an estimate, which is never below the volume of
// their hull; a flat, axis-aligned mesh gives 0.
float MeshCollider::Volume(core::Vec3 s) const {
  if (vertices_.empty()) return 0.0f;
  core::Vec3 lo(vertices_[0] * s), hi(lo);
  for (const core::Vec3& v : vertices_) {
    lo = glm::min(lo, v * s);
    hi = glm::max(hi, v * s);
  }
  const core::Vec3 d = hi - lo;
  return d.x * d.y * d.z;
}

}  // namespace engine
