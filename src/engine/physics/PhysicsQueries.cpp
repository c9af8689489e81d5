// The physics world's queries: rays, sphere sweeps and overlaps with layer masks.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/physics/detail/PhysicsDetail.h"
#include "engine/scene/Entity.h"

namespace engine {

using physics::FromBt;
using physics::ObjectRec;
using physics::ToBt;
using physics::WorldImpl;

// On a compound body this can be a child of the entity that carries the Rigidbody.
Entity* RaycastHit::entity() const { return collider != nullptr ? &collider->entity() : nullptr; }

namespace {

// The limit also keeps the far end of a ray finite when the caller passes an infinite distance.
constexpr float kLongestRay = 1.0e5f;  // "infinite" rays stop here (m)

// The object's collision group has to share a bit with the mask: group 4 passes mask 6 but not
// mask 3. Objects without an ObjectRec are turned away here, which is why the code handling hits
// can use the record without a null test.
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

void Fill(RaycastHit& hit, const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* info,
          const btVector3& point, const btVector3& normal, float distance) {
  const auto* rec = static_cast<const ObjectRec*>(object->getUserPointer());
  // A record without a collider stands for several colliders in one compound shape; the child
  // index then says which one was hit. Otherwise the object is a single collider and needs no
  // index.
  const bool compound = rec->collider == nullptr;
  hit.collider = WorldImpl::Resolve(object, compound ? ChildIndex(info) : -1);
  hit.rigidbody = rec->body;
  hit.point = FromBt(point);
  // A zero normal is passed through as it is, since normalizing it would divide by zero.
  hit.normal = FromBt(normal.length2() > 0 ? normal.normalized() : normal);
  hit.distance = distance;
  // For a compound the index names a child, not a triangle, so it is not reported as one.
  hit.triangleIndex = compound ? -1 : ChildIndex(info);
  // For a trigger the body comes from the collider's owner rather than from the object's record.
  if (hit.collider != nullptr && hit.collider->impl().rec.trigger) hit.rigidbody = hit.collider->impl().owner;
}

// The topmost transform serves as the identity of a hierarchy: two objects belong together when
// their roots are the same pointer. An entity without a parent is its own root.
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
  if (rec->body != nullptr) return RootOf(rec->body->entity().transform());
  return nullptr;
}

// Keeps the nearest hit as Bullet's base class does, and also the shape info, which the base class
// does not store but Fill needs to find the child or triangle.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, LayerMask m, bool t, const Transform* ignored = nullptr)
      : ClosestRayResultCallback(from, to), mask(m), triggers(t), ignoredRoot(ignored) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // the default is coarse on large boxes
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!Accepts(proxy, mask, triggers)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (ignoredRoot != nullptr && RootOf(o) == ignoredRoot) return false;
    // Bullet declares this method const, yet ClosestDirectHit may record a hit in this callback.
    // When it has settled the object the answer is false, so Bullet does not test the same object
    // again.
    auto& self = *const_cast<ClosestRay*>(this);
    return !physics::ClosestDirectHit(self, o);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // The info is copied because the pointer is only good during this call; ClosestSurfaceHit, for
    // one, passes a local variable.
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

// Gathers the hits along the ray straight into the caller's vector, in the order they are found;
// RaycastAll filters and sorts them afterwards.
struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& f, const btVector3& t, float len, LayerMask m, bool tr, std::vector<RaycastHit>& o)
      : from(f), to(t), length(len), mask(m), triggers(tr), out(o) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!Accepts(proxy, mask, triggers)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Loose boxes are tested right here by RayVsBox and answered with false, so Bullet never
    // reports them a second time. Other objects go on to Bullet's own test and arrive in
    // addSingleResult.
    if (!physics::IsLooseBox(o)) return true;
    btScalar f;
    btVector3 n;
    if (physics::RayVsBox(*o, from, to, f, n)) {
      RaycastHit hit;
      // f is a fraction of the ray: with a length of 20 m, 0.25 is a distance of 5 m.
      Fill(hit, o, nullptr, from.lerp(to, f), n, f * length);
      out.push_back(hit);
    }
    return false;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
    // Bullet may hand over the normal in the object's own frame; the basis turns it into world
    // space.
    const btVector3 normal =
        normalInWorld ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    RaycastHit hit;
    Fill(hit, r.m_collisionObject, r.m_localShapeInfo, from.lerp(to, r.m_hitFraction), normal,
         r.m_hitFraction * length);
    out.push_back(hit);
    m_collisionObject = r.m_collisionObject;
    // Bullet takes the returned value as the new cutoff. Returning the hit's own fraction would
    // hide whatever lies behind it.
    return m_closestHitFraction;  // keep looking along the whole ray
  }
  btVector3 from, to;
  float length;
  LayerMask mask;
  bool triggers;
  std::vector<RaycastHit>& out;
};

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

struct Overlap : btCollisionWorld::ContactResultCallback {
  Overlap(LayerMask m, bool t, std::vector<Collider*>& o) : mask(m), triggers(t), out(o) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    // Bullet can also report points where the shapes are close but still apart; only touching or
    // penetrating ones count.
    if (cp.getDistance() > 0.0f) return 0;
    // One side is the query object (no user pointer), the other a collider.
    const btCollisionObject* o0 = w0->getCollisionObject();
    const btCollisionObject* o1 = w1->getCollisionObject();
    Collider* c = o0->getUserPointer() != nullptr ? WorldImpl::Resolve(o0, index0) : WorldImpl::Resolve(o1, index1);
    // A collider touching at several points is added several times, which FinishOverlap cleans up.
    if (c != nullptr) out.push_back(c);
    return 0;
  }
  LayerMask mask;
  bool triggers;
  std::vector<Collider*>& out;
};

// unique removes only neighbouring duplicates, so the sort has to come first. Ids 7, 3, 7 become
// 3, 7 and the count 2. Sorting by id also makes the order independent of how Bullet walks its
// pairs.
int FinishOverlap(std::vector<Collider*>& out) {
  std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->id() < b->id(); });
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return static_cast<int>(out.size());
}

// The direction need not be a unit vector: (0, 0, 2) with a distance of 50 gives (0, 0, 1) and 50.
bool Direction(core::Vec3 direction, float maxDistance, btVector3& dir, float& length) {
  const float len = glm::length(direction);
  // Written as negated comparisons so that NaN fails them too, along with a zero direction and a
  // zero or negative distance.
  if (!(len > 1e-9f) || !(maxDistance > 0.0f)) return false;
  dir = ToBt(direction / len);
  length = std::min(maxDistance, kLongestRay);
  return true;
}

}  // namespace

namespace {

bool FillClosest(const ClosestRay& cb, float length, RaycastHit& hit) {
  if (!cb.hasHit()) return false;
  // For a loose box no shape info is passed on, so Fill works with -1 as the index.
  const bool info = cb.hasInfo && !physics::IsLooseBox(cb.m_collisionObject);
  Fill(hit, cb.m_collisionObject, info ? &cb.info : nullptr, cb.m_hitPointWorld, cb.m_hitNormalWorld,
       cb.m_closestHitFraction * length);
  // A hit that resolves to no collider counts as a miss even though the other fields are filled by
  // then, so callers should go by the return value.
  return hit.collider != nullptr;
}

bool ClosestHit(WorldImpl& impl, const Transform* ignoredRoot, core::Vec3 origin, core::Vec3 direction, RaycastHit& hit,
                float maxDistance, LayerMask layerMask, QueryTriggers triggers) {
  // Cleared before the first early return, so a failed call never leaves the caller with an older
  // hit.
  hit = RaycastHit{};
  btVector3 dir;
  float length = 0.0f;
  if (!Direction(direction, maxDistance, dir, length)) return false;
  // Each query here calls Sync after its argument checks and before it touches the Bullet world; a
  // new query should keep that order.
  impl.Sync();
  const btVector3 from = ToBt(origin), to = from + dir * length;
  ClosestRay cb(from, to, layerMask, impl.HitsTriggers(triggers), ignoredRoot);
  impl.world.rayTest(from, to, cb);
  return FillClosest(cb, length, hit);
}

}  // namespace

bool PhysicsWorld::Raycast(core::Vec3 origin, core::Vec3 direction, RaycastHit& hit, float maxDistance,
                           LayerMask layerMask, QueryTriggers triggers) {
  return ClosestHit(*impl_, nullptr, origin, direction, hit, maxDistance, layerMask, triggers);
}

// Skips the whole hierarchy that the entity belongs to, from its root down. Passing a child of a
// vehicle therefore ignores the complete vehicle.
bool PhysicsWorld::RaycastIgnoring(const Entity& ignored, core::Vec3 origin, core::Vec3 direction, RaycastHit& hit,
                                   float maxDistance, LayerMask layerMask, QueryTriggers triggers) {
  return ClosestHit(*impl_, RootOf(ignored.transform()), origin, direction, hit, maxDistance, layerMask, triggers);
}

unsigned PhysicsWorld::RaycastFanIgnoring(const Entity& ignored, core::Vec3 origin, const FanRay* rays, int count,
                                          RaycastHit* hits, LayerMask layerMask, QueryTriggers triggers) {
  // The result has one bit per ray in an unsigned, hence the cap of 32; entries of hits beyond it
  // are left untouched.
  count = std::min(count, 32);
  // The box round the origin and every ray's far end: what no ray can reach is not gathered.
  core::Vec3 lo = origin, hi = origin;
  bool anyRay = false;
  for (int i = 0; i < count; ++i) {
    hits[i] = RaycastHit{};
    const float len = glm::length(rays[i].direction);
    const float reach = std::min(rays[i].length, kLongestRay);
    // These are the same conditions Direction checks, so a ray left out of the box here is also
    // skipped in the second loop.
    if (!(len > 1e-9f) || !(reach > 0.0f)) continue;
    // Dividing by len makes up for a direction that isn't a unit vector: (0, 0, 2) with a reach of
    // 10 is scaled by 5 to (0, 0, 10).
    const core::Vec3 end = origin + rays[i].direction * (reach / len);
    lo = glm::min(lo, end);
    hi = glm::max(hi, end);
    anyRay = true;
  }
  if (count <= 0 || !anyRay) return 0;
  impl_->Sync();
  const Transform* ignoredRoot = RootOf(ignored.transform());
  const bool hitTriggers = impl_->HitsTriggers(triggers);

  // Everything the fan can reach, gathered in one walk of the broadphase; the filters a
  // single ray applies to each object are applied here once.
  std::vector<physics::RayCandidate>& candidates = impl_->rayCandidates;
  const btVector3 fanLo = ToBt(lo), fanHi = ToBt(hi);
  // The candidate list belongs to the world and is shared by the fan calls, so its contents only
  // hold for the current one.
  physics::GatherRayCandidates(impl_->broadphase, fanLo, fanHi, candidates, static_cast<int>(layerMask),
                               impl_->restingGroups, [&](const btBroadphaseProxy& p) {
                                 return Accepts(&p, layerMask, hitTriggers) &&
                                        RootOf(static_cast<const btCollisionObject*>(p.m_clientObject)) != ignoredRoot;
                               });

  unsigned mask = 0;
  for (int i = 0; i < count; ++i) {
    btVector3 dir;
    float length = 0.0f;
    if (!Direction(rays[i].direction, rays[i].length, dir, length)) continue;
    const btVector3 from = ToBt(origin), to = from + dir * length;
    // No ignored root is given, because that hierarchy was already filtered out of the candidates.
    ClosestRay cb(from, to, layerMask, hitTriggers);
    physics::RaycastAmong(candidates, cb);
    // If only rays 0 and 2 hit, the mask is 5.
    if (FillClosest(cb, length, hits[i])) mask |= 1u << i;
  }
  return mask;
}

namespace {

constexpr float kSurfaceCell = 4.0f;        // m, side of a cell of a large mesh's grid
constexpr float kSurfaceMinExtent = 64.0f;  // m; smaller meshes are cheap enough as they are

// Every triangle of a mesh in world space, with its part and index.
struct WorldTriangles : btTriangleCallback {
  // Only a reference is kept, so the transform has to outlive this object.
  const btTransform& xf;
  std::vector<core::Vec3> corners;  // three per triangle
  std::vector<int> ids;             // part, triangle
  explicit WorldTriangles(const btTransform& t) : xf(t) {}
  void processTriangle(btVector3* triangle, int part, int index) override {
    // Corners are stored in world space, so a grid built from them is right only while the object
    // stays where it is.
    for (int k = 0; k < 3; ++k) corners.push_back(FromBt(xf * triangle[k]));
    // Triangle n has its corners at 3n to 3n + 2 and its ids at 2n and 2n + 1; triangle 4 uses
    // corners 12 to 14 and ids 8 and 9.
    ids.push_back(part);
    ids.push_back(index);
  }
};

std::unique_ptr<TriangleGrid> BuildSurfaceGrid(const btCollisionObject& o) {
  btVector3 lo, hi;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
  // One long side is enough to earn a grid: a strip of 100 by 10 m gets one, a field of 60 by 60 m
  // does not. Height plays no part.
  if (hi.x() - lo.x() < kSurfaceMinExtent && hi.z() - lo.z() < kSurfaceMinExtent) return nullptr;
  WorldTriangles tris(o.getWorldTransform());
  const btVector3 big(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT);
  // The cast holds because SurfaceGrid calls this only for triangle mesh shapes. The huge box lets
  // every triangle through.
  static_cast<const btConcaveShape*>(o.getCollisionShape())->processAllTriangles(&tris, -big, big);
  auto grid = std::make_unique<TriangleGrid>();
  grid->Build(tris.corners, tris.ids, kSurfaceCell);
  return grid;
}

}  // namespace

namespace physics {

// Returns the grid of a large static mesh, building it the first time it is asked for. Null means
// there is none and the object needs Bullet's own test; compounds, bodies and triggers get that
// answer at once.
const TriangleGrid* SurfaceGrid(const btCollisionObject* o) {
  const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
  if (rec == nullptr || rec->collider == nullptr || rec->body != nullptr || rec->trigger) return nullptr;
  ColliderImpl& ci = rec->collider->impl();
  if (!ci.surfaceChecked) {
    // Set whatever the outcome, so a mesh that gets no grid is not measured again for every ray.
    ci.surfaceChecked = true;
    // Only scenery that stays put: static solids are never moved after they are placed.
    if (o->isStaticObject() && o->getCollisionShape()->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) {
      ci.surface = BuildSurfaceGrid(*o);
    }
  }
  return ci.surface.get();
}

namespace {

// A segment made ready for many box tests: its start and the inverse of its extent.
struct PreparedSegment {
  btVector3 from, delta, inverse;
  PreparedSegment(const btVector3& f, const btVector3& t) : from(f), delta(t - f) {
    // Zero marks an axis along which the segment hardly moves; dividing by such a tiny extent
    // would give huge or infinite values.
    for (int i = 0; i < 3; ++i) inverse[i] = std::fabs(delta[i]) < 1e-12f ? 0.0f : 1.0f / delta[i];
  }
  // Whether the segment touches the box (padded a hair, so rounding never loses a touch).
  bool Touches(const btVector3& min, const btVector3& max) const {
    constexpr float kPad = 1e-3f;
    // For each axis the segment is between the box's two faces for some range of fractions, and it
    // touches the box only if those ranges overlap. From x = 0 to 10, a box from 4 to 6 gives
    // about 0.4 to 0.6; if y then gives 0.7 to 0.9, enter passes exit and the box is missed.
    float enter = 0.0f, exit = 1.0f;
    for (int i = 0; i < 3; ++i) {
      const float a = min[i] - kPad, b = max[i] + kPad;
      if (inverse[i] == 0.0f) {
        // Without movement on this axis the start alone decides, and it puts no limit on the
        // fractions.
        if (from[i] < a || from[i] > b) return false;
        continue;
      }
      float t0 = (a - from[i]) * inverse[i], t1 = (b - from[i]) * inverse[i];
      // A segment running in the negative direction meets the far face first.
      if (t0 > t1) std::swap(t0, t1);
      enter = std::max(enter, t0);
      exit = std::min(exit, t1);
      if (enter > exit) return false;
    }
    return true;
  }
};

}  // namespace

// Does for a prepared list what rayTest does for the whole world, keeping the nearest hit in cb.
// Each object goes through a cheap box test, then the callback's filter, and only then the exact
// shape test.
void RaycastAmong(const std::vector<RayCandidate>& candidates, btCollisionWorld::ClosestRayResultCallback& cb) {
  btTransform fromXf = btTransform::getIdentity(), toXf = btTransform::getIdentity();
  fromXf.setOrigin(cb.m_rayFromWorld);
  toXf.setOrigin(cb.m_rayToWorld);
  const PreparedSegment segment(cb.m_rayFromWorld, cb.m_rayToWorld);
  for (const RayCandidate& c : candidates) {
    // A hit at the very start of the ray can't be beaten, so the rest is skipped.
    if (cb.m_closestHitFraction <= 0.0f) break;
    if (!segment.Touches(c.min, c.max)) continue;
    auto* o = const_cast<btCollisionObject*>(c.object);
    // For a ClosestRay this call may itself record the hit and return false, so false does not
    // always mean the object was missed.
    if (!cb.needsCollision(o->getBroadphaseHandle())) continue;
    btCollisionWorld::rayTestSingle(fromXf, toXf, o, o->getCollisionShape(), o->getWorldTransform(), cb);
  }
}

// True means the object is settled, whether it was hit or not; false means the caller still has to
// test it another way.
bool ClosestSurfaceHit(btCollisionWorld::ClosestRayResultCallback& cb, const btCollisionObject* o) {
  const TriangleGrid* grid = SurfaceGrid(o);
  if (grid == nullptr) return false;
  const core::Vec3 from = FromBt(cb.m_rayFromWorld), to = FromBt(cb.m_rayToWorld);
  TriangleGrid::Hit hit;
  switch (grid->Raycast(from, to, cb.m_closestHitFraction, hit)) {
    case TriangleGrid::RayResult::Hit: {
      btCollisionWorld::LocalShapeInfo info{hit.part, hit.triangle};
      btCollisionWorld::LocalRayResult r(o, &info, ToBt(hit.normal), hit.fraction);
      // The true says that the normal is already in world space, as the grid's triangles are. The
      // call is virtual, so ClosestRay also stores the part and triangle.
      cb.addSingleResult(r, true);
      return true;
    }
    case TriangleGrid::RayResult::Miss: return true;
    // The grid gives no answer for such a ray, so it falls through to false.
    case TriangleGrid::RayResult::TooLong: break;
  }
  return false;
}

}  // namespace physics

int PhysicsWorld::RaycastAll(core::Vec3 origin, core::Vec3 direction, std::vector<RaycastHit>& hits, float maxDistance,
                             LayerMask layerMask, QueryTriggers triggers) {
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
  // Nearest first; the stable sort leaves hits at equal distance in the order they were found.
  std::stable_sort(hits.begin(), hits.end(),
                   [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return static_cast<int>(hits.size());
}

bool PhysicsWorld::SphereCast(core::Vec3 origin, float radius, core::Vec3 direction, RaycastHit& hit, float maxDistance,
                              LayerMask layerMask, QueryTriggers triggers) {
  // The distance reported is how far the sphere's centre travels, not how far away the touched
  // point is. A sphere of radius 0.5 sent straight at a wall 10 m off reports about 9.5.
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
  // When Bullet supplied no shape info, cb.info holds -1, which Fill treats like a missing one.
  Fill(hit, cb.m_hitCollisionObject, &cb.info, cb.m_hitPointWorld, cb.m_hitNormalWorld,
       cb.m_closestHitFraction * length);
  return hit.collider != nullptr;
}

int PhysicsWorld::OverlapSphere(core::Vec3 center, float radius, std::vector<Collider*>& out, LayerMask layerMask,
                                QueryTriggers triggers) {
  out.clear();
  if (!(radius > 0.0f)) return 0;
  impl_->Sync();
  btSphereShape sphere(radius);
  // The probe is never added to the world and gets no user pointer, which is how Overlap tells it
  // from a collider.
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
  // The absolute value lets half extents with negative signs describe the same box.
  btBoxShape box(ToBt(glm::abs(halfExtents)));
  btCollisionObject probe;
  probe.setCollisionShape(&box);
  probe.setWorldTransform(btTransform(ToBt(rotation), ToBt(center)));
  Overlap cb(layerMask, impl_->HitsTriggers(triggers), out);
  impl_->world.contactTest(&probe, cb);
  return FinishOverlap(out);
}

// Compares only the broadphase's boxes, so a body can be listed although its actual shape does not
// reach into the bounds.
int PhysicsWorld::BodiesInBounds(core::Vec3 min, core::Vec3 max, std::vector<Rigidbody*>& out, LayerMask layerMask) {
  out.clear();
  impl_->Sync();
  struct Collect final : btBroadphaseAabbCallback {
    std::vector<Rigidbody*>& out;
    LayerMask mask;
    Collect(std::vector<Rigidbody*>& o, LayerMask m) : out(o), mask(m) {}
    bool process(const btBroadphaseProxy* proxy) override {
      // Returning true just moves on to the next object, so one that is filtered out doesn't end
      // the search.
      if ((static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) == 0) return true;
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
      // A body's triggers ride on it as objects of their own: the body is its compound.
      if (rec != nullptr && rec->body != nullptr && !rec->trigger) out.push_back(rec->body);
      return true;
    }
  } collect(out, layerMask);
  // min and max are sorted per axis, so two opposite corners can be given in either order.
  impl_->broadphase.aabbTest(ToBt(glm::min(min, max)), ToBt(glm::max(min, max)), collect);
  return static_cast<int>(out.size());
}

}  // namespace engine
