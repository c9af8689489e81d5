// The physics world's queries: rays, sphere sweeps and overlaps with layer masks.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/Entity.h"
#include "engine/PhysicsDetail.h"

namespace engine {

using physics::FromBt;
using physics::ObjectRec;
using physics::ToBt;
using physics::WorldImpl;

// A miss leaves the collider null, so callers get a null entity instead of a crash.
Entity* RaycastHit::entity() const { return collider != nullptr ? &collider->entity() : nullptr; }

namespace {

constexpr float kLongestRay = 1.0e5f;  // "infinite" rays stop here (m)

// Tests only the object's group bits against the query's mask; the object's own filter mask is not
// consulted. An object without a record, such as a query's own probe, is refused, which lets the
// callbacks below use the record without a null check.
bool Accepts(const btBroadphaseProxy* proxy, LayerMask mask, bool hitTriggers) {
  if ((static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
  const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
  if (rec == nullptr) return false;
  return hitTriggers || !rec->trigger;
}

int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
  // Compound children report their index as the triangle index; meshes their triangle.
  return info != nullptr ? info->m_triangleIndex : -1;
}

// Turns a Bullet hit into a RaycastHit. The object must carry an ObjectRec, which Accepts has
// checked. A record without a collider stands for a body with several colliders, so the child
// index is needed to find the one that was hit.
void Fill(RaycastHit& hit, const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
          const btVector3& point, const btVector3& normal, float distance) {
  const auto* rec = static_cast<const ObjectRec*>(object->getUserPointer());
  const bool compound = rec->collider == nullptr;
  hit.collider = WorldImpl::Resolve(object, compound ? ChildIndex(info) : -1);
  hit.rigidbody = rec->body;
  hit.point = FromBt(point);
  // A zero normal is passed on as it is, since normalising it would divide by zero.
  hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
  hit.distance = distance;
  // For a compound the index names a child, not a triangle, so callers get -1 rather than a
  // misleading number.
  hit.triangleIndex = compound ? -1 : ChildIndex(info);
  // A trigger reports the owner kept by its collider rather than the body in the object's record.
  if (hit.collider != nullptr && hit.collider->impl().rec.trigger) hit.rigidbody = hit.collider->impl().owner;
}

// Climbs to the topmost parent. Two objects belong to the same hierarchy exactly when this returns
// the same pointer for both.
const Transform* RootOf(const Transform& t) {
  const Transform* root = &t;
  while (root->parent() != nullptr) root = root->parent();
  return root;
}

// The root of the hierarchy a collision object belongs to (its collider's, or its body's).
const Transform* RootOf(const btCollisionObject* o) {
  const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
  if (rec == nullptr) return nullptr;
  if (rec->collider != nullptr) return RootOf(rec->collider->entity().transform());
  // A compound has no single collider, so its body's entity leads to the root.
  if (rec->body != nullptr) return RootOf(rec->body->entity().transform());
  return nullptr;
}

// Keeps the nearest hit, along with the triangle or child index that Bullet's own callback throws
// away. The filters run in needsCollision, before any shape is tested.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, LayerMask m, bool t, const Transform* ignored = nullptr)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t), ignoredRoot(ignored) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // the default is coarse on large boxes
  }
  // Checks layers and triggers first and climbs the hierarchy only for objects that pass. The call
  // is not a pure question: for a box it may record a hit in this callback, hence the const_cast
  // below.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!Accepts(proxy, mask, triggers)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (ignoredRoot != nullptr && RootOf(o) == ignoredRoot) return false;
    // When ClosestBoxHit returns true it has dealt with the box itself, so the answer is false and
    // Bullet does not test the shape again.
    return !physics::ClosestBoxHit(*const_cast<ClosestRay*>(this), o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Copied by value because the caller's shape info lives only for the duration of this call.
    // Each later hit is nearer, so the last copy belongs to the closest one.
    info = r.m_localShapeInfo ? *r.m_localShapeInfo : btCollisionWorld::LocalShapeInfo{-1, -1};
    hasInfo = r.m_localShapeInfo != nullptr;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorld);
  }
  LayerMask mask;
  bool triggers;
  const Transform* ignoredRoot;
  btCollisionWorld::LocalShapeInfo info{-1, -1};
  bool hasInfo = false;
};

// Collects hits along the whole ray into the caller's vector, which must outlive the callback. One
// mesh can add several entries, one for each triangle crossed.
struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& f, const btVector3& t, float len, LayerMask m, bool tr, std::vector<RaycastHit>& o)
      : from(f), to(t), length(len), mask(m), triggers(tr), out(o) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!Accepts(proxy, mask, triggers)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Anything but a loose box goes on to Bullet and comes back through addSingleResult.
    if (!physics::IsLooseBox(o)) return true;
    btScalar f;
    btVector3 n;
    if (physics::RayVsBox(*o, from, to, f, n)) {
      RaycastHit hit;
      // The fraction gives both place and distance: 0.25 on a 40 m ray is a point 10 m from the
      // start.
      Fill(hit, o, nullptr, from.lerp(to, f), n, f * length);
      out.push_back(hit);
    }
    // False on a hit and on a miss alike, because the box is settled here and would otherwise be
    // reported twice.
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Some shapes report the normal in their own space; turning it by the object's basis brings it
    // into world space.
    const btVector3 normal =
        normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    Fill(hit, r.m_collisionObject, r.m_localShapeInfo, from.lerp(to, r.m_hitFraction), normal, r.m_hitFraction * length);
    out.push_back(hit);
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;  // keep looking along the whole ray
  }
  btVector3 from, to;
  float length;
  LayerMask mask;
  bool triggers;
  std::vector<RaycastHit>& out;
};

// The sweep counterpart of ClosestRay. Boxes get no special path here, so each accepted shape goes
// through Bullet's convex sweep.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, LayerMask m, bool t)
      : ClosestConvexResultCallback(from, to), mask(m), triggers(t) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    info = r.m_localShapeInfo ? *r.m_localShapeInfo : btCollisionWorld::LocalShapeInfo{-1, -1};
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
  LayerMask mask;
  bool triggers;
  btCollisionWorld::LocalShapeInfo info{-1, -1};
};

// Gathers the colliders touching a probe object. One pair can yield several contact points, so the
// vector may hold duplicates until FinishOverlap has run.
struct Overlap : btCollisionWorld::ContactResultCallback {
  Overlap(LayerMask m, bool t, std::vector<Collider*>& o) : mask(m), triggers(t), out(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet also reports pairs that are near but still apart; a positive distance means a gap,
    // not a touch.
    if (cp.getDistance() > 0.0f) return 0;
    // One side is the query object (no user pointer), the other a collider.
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    // The probe may arrive on either side, so the user pointer decides which object and which
    // index belong to the collider.
    Collider* c = o0->getUserPointer() != nullptr ? WorldImpl::Resolve(o0, index0) : WorldImpl::Resolve(o1, index1);
    if (c != nullptr) out.push_back(c);
    return 0;
  }
  LayerMask mask;
  bool triggers;
  std::vector<Collider*>& out;
};

// Sorting comes first because unique drops only neighbouring repeats. Ordering by id, not by
// address, also keeps the result order independent of memory layout. Ids 7, 3, 7 become 3, 7 and
// the count is 2.
int FinishOverlap(std::vector<Collider*>& out) {
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id() < b->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return static_cast<int>(out.size());
}

// Normalises the direction and limits the length. On failure dir and length stay untouched, so
// callers must stop there.
bool Direction(core::Vec3 direction, float maxDistance, btVector3& dir, float& length) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN fails as well as zero and negative values.
  if (!(len > 1e-9f) || !(maxDistance > 0.0f)) return false;
  dir = ToBt(direction / len);
  // An infinite length times a zero component would give NaN end points; the cap keeps them
  // finite.
  length = std::min(maxDistance, kLongestRay);
  return true;
}

}  // namespace

namespace {

// Converts the callback's result after the ray test; the length must be the one the ray was built
// with, since distance is fraction times length.
bool FillClosest(const ClosestRay& cb, float length, RaycastHit& hit) {
  if (!cb.hasHit()) return false;
  // A box hit recorded by ClosestBoxHit can leave the info of an earlier, farther mesh hit in
  // place, so that info is ignored for boxes.
  const bool info = cb.hasInfo && !physics::IsLooseBox(cb.m_collisionObject);
  Fill(hit, cb.m_collisionObject, info ? &cb.info : nullptr, cb.m_hitPointWorld, cb.m_hitNormalWorld,
       cb.m_closestHitFraction * length);
  // A hit whose collider cannot be resolved counts as a miss.
  return hit.collider != nullptr;
}

// Shared by the single-ray queries; a null ignoredRoot excludes nothing. The hit is reset before
// any early return, so a failed query never leaves an old result behind.
bool ClosestHit(WorldImpl& impl, const Transform* ignoredRoot, core::Vec3 origin, core::Vec3 direction,
                RaycastHit& hit, float maxDistance, LayerMask layerMask, QueryTriggers triggers) {
  hit = RaycastHit{};
  btVector3 dir;
  float length = 0.0f;
  if (!Direction(direction, maxDistance, dir, length)) return false;
  impl.Sync();
  const btVector3 from = ToBt(origin), to = from + dir * length;
  ClosestRay cb(from, to, layerMask, impl.HitsTriggers(triggers), ignoredRoot);
  impl.world.rayTest(from, to, cb);
  return FillClosest(cb, length, hit);
}

// Whether the segment from + t (to - from), t in [0, 1], touches the box (padded a little,
// so a hit on the box's own surface is never culled by rounding).
bool SegmentTouchesBox(const btVector3& from, const btVector3& to, const core::Vec3& lo, const core::Vec3& hi) {
  constexpr float kPad = 1e-3f;
  // Narrows the range of t axis by axis. A segment from x = 0 to 10 against a box from 4 to 6
  // enters near 0.4 and leaves near 0.6; the box is missed once enter passes exit.
  float enter = 0.0f, exit = 1.0f;
  for (int i = 0; i < 3; ++i) {
    const float o = from[i], d = to[i] - from[i];
    const float a = lo[i] - kPad, b = hi[i] + kPad;
    // A segment parallel to this pair of faces cannot be divided by d; it misses if it starts
    // outside them, and otherwise the axis sets no limit.
    if (std::fabs(d) < 1e-12f) {
      if (o < a || o > b) return false;
      continue;
    }
    float t0 = (a - o) / d, t1 = (b - o) / d;
    // A segment running toward negative values meets the high face first, so the two are put back
    // in order.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit) return false;
  }
  return true;
}

}  // namespace

bool PhysicsWorld::Raycast(core::Vec3 origin, core::Vec3 direction, RaycastHit& hit, float maxDistance,
                           LayerMask layerMask, QueryTriggers triggers) {
  return ClosestHit(*impl_, nullptr, origin, direction, hit, maxDistance, layerMask, triggers);
}

// Leaves out the whole hierarchy the entity belongs to, not just the entity: passing one wheel
// ignores the entire car.
bool PhysicsWorld::RaycastIgnoring(const Entity& ignored, core::Vec3 origin, core::Vec3 direction, RaycastHit& hit,
                                   float maxDistance, LayerMask layerMask, QueryTriggers triggers) {
  return ClosestHit(*impl_, RootOf(ignored.transform()), origin, direction, hit, maxDistance, layerMask, triggers);
}

// Casts several rays from one origin against a single gathered list of objects, so the world is
// filtered once instead of once per ray. Bit i of the result is set when ray i hit, and hits[i]
// then holds the details. The hits array needs room for count entries.
unsigned PhysicsWorld::RaycastFanIgnoring(const Entity& ignored, core::Vec3 origin, const FanRay* rays, int count,
                                          RaycastHit* hits, LayerMask layerMask, QueryTriggers triggers) {
  // The result has one bit per ray, so rays past the 32nd are not cast and their hits are not
  // written.
  count = std::min(count, 32);
  float reach = 0.0f;
  for (int i = 0; i < count; ++i) {
    hits[i] = RaycastHit{};
    reach = std::max(reach, std::min(rays[i].length, kLongestRay));
  }
  // Returns before touching the world when no ray has a positive length; the hits are already
  // cleared.
  if (count <= 0 || !(reach > 0.0f)) return 0;
  impl_->Sync();
  const Transform* ignoredRoot = RootOf(ignored.transform());
  const bool hitTriggers = impl_->HitsTriggers(triggers);

  // Everything the fan can reach, with its bounds where it stands now; the filters the
  // single ray applies to each object are applied here once.
  fanCandidates_.clear();
  // A cube reaching as far as the longest ray in each direction holds the whole fan, whatever way
  // the rays point.
  const core::Vec3 fanLo = origin - core::Vec3(reach), fanHi = origin + core::Vec3(reach);
  const btCollisionObjectArray& objects = impl_->world.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    const btCollisionObject* o = objects[i];
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (proxy == nullptr || !Accepts(proxy, layerMask, hitTriggers) || RootOf(o) == ignoredRoot) continue;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    const core::Vec3 min = FromBt(lo), max = FromBt(hi);
    if (max.x < fanLo.x || max.y < fanLo.y || max.z < fanLo.z || min.x > fanHi.x || min.y > fanHi.y ||
        min.z > fanHi.z) {
      continue;
    }
    fanCandidates_.push_back({o, min, max, SurfaceOf(o)});
  }

  unsigned mask = 0;
  btTransform fromXf, toXf;
  fromXf.setIdentity();
  toXf.setIdentity();
  for (int i = 0; i < count; ++i) {
    btVector3 dir;
    float length = 0.0f;
    // An unusable ray is skipped alone; its hit stays empty and its bit stays 0.
    if (!Direction(rays[i].direction, rays[i].length, dir, length)) continue;
    const btVector3 from = ToBt(origin), to = from + dir * length;
    ClosestRay cb(from, to, layerMask, hitTriggers, ignoredRoot);
    fromXf.setOrigin(from);
    toXf.setOrigin(to);
    for (const FanCandidate& c : fanCandidates_) {
      // A hit at fraction 0 is at the origin itself, so no other object can be closer.
      if (cb.m_closestHitFraction <= 0.0f) break;
      if (!SegmentTouchesBox(from, to, c.min, c.max)) continue;
      if (c.surface >= 0 && SurfaceMisses(surfaces_[static_cast<size_t>(c.surface)], FromBt(from), FromBt(to))) continue;
      auto* o = const_cast<btCollisionObject*>(static_cast<const btCollisionObject*>(c.object));
      // Needed even though the filters have already run: this is where a loose box is tested and
      // its hit recorded, after which rayTestSingle must be skipped.
      if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
      btCollisionWorld::rayTestSingle(fromXf, toXf, o, o->getCollisionShape(), o->getWorldTransform(), cb);
    }
    // Hits on rays 0 and 3 give 1 + 8 = 9.
    if (FillClosest(cb, length, hits[i])) mask |= 1u << i;
  }
  return mask;
}

namespace {

constexpr float kSurfaceCell = 8.0f;        // m, side of a cell of the height bounds
constexpr float kSurfaceMinExtent = 64.0f;  // m; smaller meshes are cheap enough as they are
constexpr float kSurfacePad = 0.01f;        // m, so rounding never culls a hit

// Collects a mesh's triangles in world space. It keeps a reference to the transform, which must
// outlive it.
struct TriangleBounds : btTriangleCallback {
  const btTransform& xf;
  std::vector<core::Vec3> world;  // three corners per triangle
  explicit TriangleBounds(const btTransform& t) : xf(t) {}
  void processTriangle(btVector3* corners, int, int) override {
    for (int k = 0; k < 3; ++k) world.push_back(FromBt(xf * corners[k]));
  }
};

}  // namespace

// Finds or builds the grid of lowest and highest points for a large static mesh and returns its
// index in surfaces_, or -1 when the object has none. Bodies, triggers and other shapes get -1
// because the grid describes geometry that stays put.
int PhysicsWorld::SurfaceOf(const void* object) {
  const auto* o = static_cast<const btCollisionObject*>(object);
  const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
  if (rec == nullptr || rec->body != nullptr || rec->trigger || !o->isStaticObject()) return -1;
  if (o->getCollisionShape()->getShapeType() != TRIANGLE_MESH_SHAPE_PROXYTYPE) return -1;
  const btTransform& xf = o->getWorldTransform();
  const core::Vec3 origin = FromBt(xf.getOrigin());
  const core::Quat rotation = physics::FromBt(xf.getRotation());
  for (size_t i = 0; i < surfaces_.size(); ++i) {
    const SurfaceBounds& s = surfaces_[i];
    if (s.object != object) continue;
    // Shape and pose must match exactly; any change makes the stored heights wrong, so the entry
    // is dropped and built again.
    if (s.shape == o->getCollisionShape() && s.origin == origin && s.rotation == rotation) {
      // An entry without cells marks a mesh already measured and found too small, which saves
      // measuring it on each query.
      return s.nx > 0 ? static_cast<int>(i) : -1;
    }
    surfaces_.erase(surfaces_.begin() + static_cast<std::ptrdiff_t>(i));  // moved or rebuilt
    break;
  }
  SurfaceBounds s;
  s.object = object;
  s.shape = o->getCollisionShape();
  s.origin = origin;
  s.rotation = rotation;
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(xf, lo, hi);
  // Reaching the limit along x or z is enough; height plays no part.
  if (hi.x() - lo.x() >= kSurfaceMinExtent || hi.z() - lo.z() >= kSurfaceMinExtent) {
    TriangleBounds tris(xf);
    const btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
    // The cast relies on the shape type checked above, as triangle meshes are concave shapes. The
    // huge bounds make the walk visit every triangle.
    static_cast<const btConcaveShape*>(o->getCollisionShape())->processAllTriangles(&tris, -big, big);
    // The grid lies flat, so the second component of min holds world z, not y.
    s.min = core::Vec2(lo.x(), lo.z());
    // The extra cell takes points on the far edge: 64 m gives 8 + 1 = 9 cells, and floor(64 / 8) =
    // 8 is then a valid index.
    s.nx = static_cast<int>(std::ceil((hi.x() - lo.x()) / kSurfaceCell)) + 1;
    s.nz = static_cast<int>(std::ceil((hi.z() - lo.z()) / kSurfaceCell)) + 1;
    const size_t cells = static_cast<size_t>(s.nx) * static_cast<size_t>(s.nz);
    // Starting from reversed infinities lets the first triangle set both bounds and leaves an
    // empty cell with lo above hi.
    s.lo.assign(cells, std::numeric_limits<float>::infinity());
    s.hi.assign(cells, -std::numeric_limits<float>::infinity());
    for (size_t t = 0; t + 2 < tris.world.size(); t += 3) {
      const core::Vec3 a = tris.world[t], b = tris.world[t + 1], c = tris.world[t + 2];
      const float minY = std::min({a.y, b.y, c.y}), maxY = std::max({a.y, b.y, c.y});
      // Marks each cell under the triangle's bounding rectangle, even those it only passes near.
      // That can widen a cell's bounds but never miss a triangle. A span from 5 to 20 m past the
      // minimum covers cells 0 to 2.
      const int x0 = std::clamp(static_cast<int>(std::floor((std::min({a.x, b.x, c.x}) - s.min.x) / kSurfaceCell)), 0, s.nx - 1);
      const int x1 = std::clamp(static_cast<int>(std::floor((std::max({a.x, b.x, c.x}) - s.min.x) / kSurfaceCell)), 0, s.nx - 1);
      const int z0 = std::clamp(static_cast<int>(std::floor((std::min({a.z, b.z, c.z}) - s.min.y) / kSurfaceCell)), 0, s.nz - 1);
      const int z1 = std::clamp(static_cast<int>(std::floor((std::max({a.z, b.z, c.z}) - s.min.y) / kSurfaceCell)), 0, s.nz - 1);
      for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
          const size_t k = static_cast<size_t>(z) * static_cast<size_t>(s.nx) + static_cast<size_t>(x);
          s.lo[k] = std::min(s.lo[k], minY);
          s.hi[k] = std::max(s.hi[k], maxY);
        }
      }
    }
  }
  // Stored with or without cells, so a small mesh is remembered too.
  surfaces_.push_back(std::move(s));
  return surfaces_.back().nx > 0 ? static_cast<int>(surfaces_.size() - 1) : -1;
}

// Drops the bounds kept for an object; one that is not listed changes nothing. Entries are keyed
// by address, which a later object could take over.
void PhysicsWorld::ForgetSurface(const void* object) {
  surfaces_.erase(std::remove_if(surfaces_.begin(), surfaces_.end(),
                                 [object](const SurfaceBounds& s) { return s.object == object; }),
                  surfaces_.end());
}

// True means the segment surely misses. False means only that it may hit, or that the object has
// no grid, and a full ray test must decide.
bool PhysicsWorld::SegmentMissesSurface(const void* object, const core::Vec3& from, const core::Vec3& to) {
  const int s = SurfaceOf(object);
  return s >= 0 && SurfaceMisses(surfaces_[static_cast<size_t>(s)], from, to);
}

bool PhysicsWorld::SurfaceMisses(const SurfaceBounds& s, const core::Vec3& from, const core::Vec3& to) const {
  // The cells under the segment's footprint (a box round it, which is conservative).
  const auto cell = [](float v, float min, int n) {
    // Positions beyond the mesh fall into the edge cells, which at worst costs an unneeded full
    // test. At 20 m past the minimum the cell is floor(20 / 8) = 2.
    return std::clamp(static_cast<int>(std::floor((v - min) / kSurfaceCell)), 0, n - 1);
  };
  const int x0 = cell(std::min(from.x, to.x) - kSurfacePad, s.min.x, s.nx);
  const int x1 = cell(std::max(from.x, to.x) + kSurfacePad, s.min.x, s.nx);
  const int z0 = cell(std::min(from.z, to.z) - kSurfacePad, s.min.y, s.nz);
  const int z1 = cell(std::max(from.z, to.z) + kSurfacePad, s.min.y, s.nz);
  float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
  for (int z = z0; z <= z1; ++z) {
    for (int x = x0; x <= x1; ++x) {
      const size_t k = static_cast<size_t>(z) * static_cast<size_t>(s.nx) + static_cast<size_t>(x);
      lo = std::min(lo, s.lo[k]);
      hi = std::max(hi, s.hi[k]);
    }
  }
  // Only empty cells were read, so the bounds are still the reversed infinities.
  if (lo > hi) return true;  // no triangle under the ray
  // With ground between 0 and 3 m, a segment from 10 down to 5 passes above and misses; one
  // reaching down to 2 needs the full test.
  return std::min(from.y, to.y) > hi + kSurfacePad || std::max(from.y, to.y) < lo - kSurfacePad;
}

// Replaces the vector's contents with the hits along the ray, nearest first, and returns their
// number. Invalid input gives an empty vector.
int PhysicsWorld::RaycastAll(core::Vec3 origin, core::Vec3 direction, std::vector<RaycastHit>& hits,
                             float maxDistance, LayerMask layerMask, QueryTriggers triggers) {
  hits.clear();
  btVector3 dir;
  float length = 0.0f;
  if (!Direction(direction, maxDistance, dir, length)) return 0;
  impl_->Sync();
  const btVector3 from = ToBt(origin), to = from + dir * length;
  AllRay cb(from, to, length, layerMask, impl_->HitsTriggers(triggers), hits);
  impl_->world.rayTest(from, to, cb);
  hits.erase(std::remove_if(hits.begin(), hits.end(), [](const RaycastHit& h) { return h.collider == nullptr; }),
             hits.end());
  // Bullet reports hits in the order it walks its trees, so they must be sorted; equal distances
  // keep the order in which they were found.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(hits.size());
}

// Sweeps a sphere along a line and reports the first contact. A radius that is zero, negative or
// NaN counts as a miss.
bool PhysicsWorld::SphereCast(core::Vec3 origin, float radius, core::Vec3 direction, RaycastHit& hit,
                              float maxDistance, LayerMask layerMask, QueryTriggers triggers) {
  hit = RaycastHit{};
  btVector3 dir;
  float length = 0.0f;
  if (!Direction(direction, maxDistance, dir, length) || !(radius > 0.0f)) return false;
  impl_->Sync();
  btSphereShape sphere(radius);
  const btVector3 from = ToBt(origin), to = from + dir * length;
  ClosestSweep cb(from, to, layerMask, impl_->HitsTriggers(triggers));
  impl_->world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                               btTransform(btQuaternion::getIdentity(), to), cb);
  if (!cb.hasHit()) return false;
  // The distance is how far the centre travels, while the point lies on the surface touched: a 0.5
  // m sphere sent straight at a wall 10 m away reports 9.5.
  Fill(hit, cb.m_hitCollisionObject, &cb.info, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * length);
  return hit.collider != nullptr;
}

int PhysicsWorld::OverlapSphere(core::Vec3 center, float radius, std::vector<Collider*>& out, LayerMask layerMask,
                                QueryTriggers triggers) {
  out.clear();
  if (!(radius > 0.0f)) return 0;
  impl_->Sync();
  btSphereShape sphere(radius);
  // The probe is never added to the world and gets no user pointer, which is how Overlap tells it
  // from the colliders.
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  Overlap cb(layerMask, impl_->HitsTriggers(triggers), out);
  impl_->world.contactTest(&probe, cb);
  return FinishOverlap(out);
}

int PhysicsWorld::OverlapBox(core::Vec3 center, core::Vec3 halfExtents, core::Quat rotation,
                             std::vector<Collider*>& out, LayerMask layerMask, QueryTriggers triggers) {
  out.clear();
  impl_->Sync();
  // Negative half extents are made positive, so a mirrored size describes the same box.
  btBoxShape box(ToBt(glm::abs(halfExtents)));
  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(btTransform(ToBt(rotation), ToBt(center)));
  Overlap cb(layerMask, impl_->HitsTriggers(triggers), out);
  impl_->world.contactTest(&probe, cb);
  return FinishOverlap(out);
}

}  // namespace engine
