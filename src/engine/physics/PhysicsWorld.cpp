#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/Log.h"
#include "engine/physics/detail/PhysicsDetail.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace physics {

namespace {

// Sliding friction of a touching pair is the mean of the two surfaces; bounce the larger.
btScalar CombinedFriction(const btCollisionObject* a, const btCollisionObject* b) {
  // Stands in for Bullet's default product: 0.4 against 0.8 gives 0.6 here, not 0.32.
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar CombinedRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return std::max(a->getRestitution(), b->getRestitution());
}

// Layer matrix, and no work between two things that cannot move.
class LayerFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    // Both sides must accept the other's group; a refusal from either one drops the pair.
    if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0) return false;
    if ((p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0) return false;
    const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    const auto* r0 = static_cast<const ObjectRec*>(o0->getUserPointer());
    const auto* r1 = static_cast<const ObjectRec*>(o1->getUserPointer());
    if (r0 == nullptr || r1 == nullptr) return true;  // query objects
    // Neither side belongs to a body, which also drops a free-standing trigger against scenery or
    // against another such trigger.
    if (r0->body == nullptr && r1->body == nullptr) return false;
    if (r0->body != nullptr && r0->body == r1->body) return false;  // a body's own trigger
    // Kinematic bodies go where game code puts them: against each other or against scenery
    // there is nothing to solve. Triggers still see them. A body that turns dynamic is
    // added again, so its pairs are found then.
    auto held = [](const ObjectRec* r) { return !r->trigger && (r->body == nullptr || r->body->isKinematic); };
    // A kinematic lift against a wall is dropped here, while the same lift against a trigger goes
    // through, because a trigger is not held.
    if (held(r0) && held(r1)) return false;
    return true;
  }
};

// Orders pairs by first id, then by second, so (3, 9) comes before (4, 1). Contact points, the
// pair list and the merge with the previous step all rely on this one order.
int CompareIds(int a0, int b0, int a1, int b1) {
  if (a0 != a1) return a0 < a1 ? -1 : 1;
  if (b0 != b1) return b0 < b1 ? -1 : 1;
  return 0;
}

// A body this far from every triangle near it (beyond the mesh's margin) has no contact
// with the mesh: Bullet keeps points only within a few centimetres.
constexpr float kHoverGap = 0.1f;  // m

// The box round an object's shape in the object's own frame, placed where it stands: a car
// level with a banked road is clear of it, though its box along the world axes is not.
TriangleGrid::OrientedBox BoxAround(const btCollisionObject& o) {
  btVector3 lo, hi;
  // The identity transform gives bounds in the shape's own frame, so turning the object does not
  // inflate them.
  o.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btTransform& xf = o.getWorldTransform();
  TriangleGrid::OrientedBox box;
  // The bounds need not be centred on the object's origin: from (0, 0, 0) to (2, 1, 4) the middle
  // is (1, 0.5, 2), and that point is carried into the world. The half extents are then (1, 0.5,
  // 2).
  box.centre = FromBt(xf * ((lo + hi) * 0.5f));
  for (int i = 0; i < 3; ++i) box.axes[i] = FromBt(xf.getBasis().getColumn(i));
  box.half = FromBt((hi - lo) * 0.5f);
  return box;
}

// How far ahead a moving body's broadphase box reaches, in its half sizes.
constexpr float kBoxLead = 1.0f;

// Bodies moving less than this in a step are left to the discrete contacts (m).
constexpr float kSweepMotion = 0.1f;

// The scenery a body's part meets first on its way through a step, coming at it: what it
// slides along or leaves is no obstacle. Track-wide meshes the swept box clears are skipped.
struct ScenerySweep : btCollisionWorld::ClosestConvexResultCallback {
  ScenerySweep(const btVector3& from, const btVector3& to, const btBroadphaseProxy& self,
               const TriangleGrid::OrientedBox& swept)
      : ClosestConvexResultCallback(from, to), motion_(to - from), swept_(swept) {
    // The sweep takes over the body's own group and mask, so it follows the same layer rules as
    // the body's contacts.
    m_collisionFilterGroup = self.m_collisionFilterGroup;
    m_collisionFilterMask = self.m_collisionFilterMask;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestConvexResultCallback::needsCollision(proxy)) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
    // Only solid scenery may stop the sweep. Other bodies, triggers and objects without a record
    // are left to the ordinary contacts.
    if (rec == nullptr || rec->trigger || rec->body != nullptr || !o->isStaticObject()) return false;
    const TriangleGrid* grid = SurfaceGrid(o);
    // Without a triangle grid the object is swept in any case. With one, the costly sweep against
    // the mesh runs only if the swept box comes within the shape's margin of some triangle.
    return grid == nullptr || !grid->BoxClear(swept_, o->getCollisionShape()->getMargin());
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
    // Bullet may hand over the normal in the hit object's frame; it must be in world axes before
    // it is compared with the motion.
    const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Returning the present closest fraction leaves the search as it was, so this hit is ignored.
    // Motion (0, 0, 5) against normal (0, 0, -1) gives -5 and counts; a floor with normal (0, 1,
    // 0) gives 0 and does not.
    if (n.dot(motion_) >= 0.0f) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorld);
  }
  btVector3 motion_;
  TriangleGrid::OrientedBox swept_;
};

// The box round a convex part placed at `to`, stretched back along the motion it came by.
TriangleGrid::OrientedBox SweptBox(const btConvexShape& shape, const btTransform& to, const btVector3& motion) {
  // Covers the whole path with one box that keeps the part's final orientation. With a half extent
  // of 1 and a motion of 4 along an axis, the centre moves back by 2 and the half extent becomes
  // 3, which reaches from 5 behind the end position to 1 ahead of it.
  btVector3 lo, hi;
  shape.getAabb(btTransform::getIdentity(), lo, hi);
  TriangleGrid::OrientedBox box;
  box.centre = FromBt(to * ((lo + hi) * 0.5f) - motion * 0.5f);
  for (int i = 0; i < 3; ++i) {
    const btVector3 axis = to.getBasis().getColumn(i);
    box.axes[i] = FromBt(axis);
    box.half[i] = (hi[i] - lo[i]) * 0.5f + std::fabs(axis.dot(motion)) * 0.5f;
  }
  return box;
}

}  // namespace

// Climbs from the entity itself towards the root and returns the first live, registered body, or
// null if there is none. Unregistered bodies are passed over, so while RemoveBody takes one out
// its colliders, wheels and joints already resolve to a body further up.
Rigidbody* FindOwnerBody(Entity& entity) {
  for (Transform* t = &entity.transform(); t != nullptr; t = t->parent()) {
    for (const auto& c : t->entity().components()) {
      auto* b = dynamic_cast<Rigidbody*>(c.get());
      if (b != nullptr && b->alive() && b->impl().registered) return b;
    }
  }
  return nullptr;
}

Dispatcher::Dispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(&Dispatcher::NearCallback);
}

// Called by Bullet for each overlapping pair before the exact collision test. It spares that test
// for a moving object whose oriented box is clear of the triangles of a static mesh; other pairs
// take Bullet's usual path.
void Dispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const btCollisionObject* mover = o0;
  const btCollisionObject* mesh = o1;
  // Either object of the pair may be the mesh, so both ways round are tried. A static object is
  // not taken as the mover.
  const TriangleGrid* grid = o0->isStaticObject() ? nullptr : SurfaceGrid(o1);
  if (grid == nullptr && !o1->isStaticObject()) {
    grid = SurfaceGrid(o0);
    mover = o1;
    mesh = o0;
  }
  if (grid != nullptr && grid->BoxClear(BoxAround(*mover), mesh->getCollisionShape()->getMargin() + kHoverGap)) {
    // Skipping the exact test also skips the refresh of the pair's contact points. Those left from
    // an earlier step are cleared, or the solver and CollectContacts would go on seeing a touch
    // that has ended.
    if (pair.m_algorithm != nullptr) {
      auto& self = static_cast<Dispatcher&>(dispatcher);
      self.manifolds_.resize(0);
      pair.m_algorithm->getAllContactManifolds(self.manifolds_);
      for (int i = 0; i < self.manifolds_.size(); ++i) self.manifolds_[i]->clearManifold();
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

WorldImpl::WorldImpl(Scene& s, PhysicsWorld& o) : scene(s), owner(o) {
  // These two callbacks are Bullet globals, so they hold for every Bullet world in the process,
  // not just this one.
  gCalculateCombinedFrictionCallback = &CombinedFriction;
  gCalculateCombinedRestitutionCallback = &CombinedRestitution;
  filter = std::make_unique<LayerFilter>();
  // The pair cache keeps only a raw pointer; the filter member owns the object and has to stay in
  // place while the world is in use.
  world.getPairCache()->setOverlapFilterCallback(filter.get());
  world.setGravity(btVector3(0, btScalar(-9.81), 0));
  // Scenery never moves once placed (moving it means placing it again), and whatever else
  // moves is awake or has its box renewed where it is moved: only awake objects need new boxes.
  world.setForceUpdateAllAabbs(false);
  matrix = CollisionMatrix::Project();
  defaultMaterial = std::make_shared<PhysicMaterial>();
  // Damping and joint break limits depend on the step length and can be needed before the first
  // step, so the scene's fixed step serves until then.
  lastDt = scene.clock().fixedDeltaTime;
}

WorldImpl::~WorldImpl() {
  // Components normally leave before the world; detach whatever is left so Bullet
  // never sees freed objects.
  for (Joint* j : joints) DestroyJoint(*j);
  // Joints are destroyed before the bodies because a Bullet constraint holds references to the
  // rigid bodies it links. The back pointers are cleared so that components outliving this world
  // no longer refer to it.
  for (Rigidbody* b : bodies) {
    if (b->impl().inWorld) world.removeRigidBody(b->impl().rb.get());
    b->impl().inWorld = false;
    b->impl().registered = false;
    b->world_ = nullptr;
  }
  for (Collider* c : loose) {
    if (c->impl().inWorld) world.removeCollisionObject(c->impl().object.get());
    c->impl().inWorld = false;
  }
  for (Collider* c : colliders) {
    c->impl().registered = false;
    c->world_ = nullptr;
  }
  for (WheelCollider* w : wheels) w->world_ = nullptr;
  for (Joint* j : joints) j->world_ = nullptr;
}

// Returns a reference into the collider's own material or the shared default, so nothing is copied
// and a collider without a material still has values.
const PhysicMaterial& WorldImpl::MaterialOf(const Collider& c) const {
  return c.material() ? *c.material() : *defaultMaterial;
}

// Turns a Bullet object and child index into a collider. A standalone object names its collider
// directly; a body's compound is looked up by child index, which works because RebuildBody adds
// the shapes in the order of the body's collider list. Null means no record, or a body without
// colliders.
Collider* WorldImpl::Resolve(const btCollisionObject* object, int childIndex) {
  const auto* rec = static_cast<const ObjectRec*>(object->getUserPointer());
  if (rec == nullptr) return nullptr;
  if (rec->collider != nullptr) return rec->collider;
  if (rec->body == nullptr) return nullptr;
  const auto& cols = rec->body->impl().colliders;
  if (cols.empty()) return nullptr;
  // An index outside the list falls back to the first collider, so the touch is still credited to
  // the body.
  if (childIndex < 0 || childIndex >= static_cast<int>(cols.size())) return cols[0];
  return cols[static_cast<size_t>(childIndex)];
}

// ---- registration ----------------------------------------------------------

void WorldImpl::AddCollider(Collider& c) {
  // Bullet does not see the collider yet: the owning body is looked up and the shape built at the
  // next Sync. A second registration returns at once.
  ColliderImpl& ci = c.impl();
  if (ci.registered) return;
  ci.registered = true;
  ci.placed = false;
  colliders.push_back(&c);
  structureDirty = true;
}

// Takes a collider out of its present place but leaves it registered, so that the next Sync finds
// it a new one. Calling it on an unplaced collider does nothing.
void WorldImpl::UnplaceCollider(Collider& c) {
  ColliderImpl& ci = c.impl();
  if (!ci.placed) return;
  // A solid part of a body has no Bullet object of its own. It leaves the body's list, and the
  // dirty flag has the compound rebuilt without it.
  if (ci.owner != nullptr && !ci.rec.trigger) {
    BodyImpl& bi = ci.owner->impl();
    auto it = std::find(bi.colliders.begin(), bi.colliders.end(), &c);
    if (it != bi.colliders.end()) bi.colliders.erase(it);
    bi.dirty = true;
  } else {
    ci.surface.reset();
    ci.surfaceChecked = false;
    if (ci.inWorld) world.removeCollisionObject(ci.object.get());
    ci.inWorld = false;
    auto it = std::find(loose.begin(), loose.end(), &c);
    if (it != loose.end()) loose.erase(it);
  }
  ci.owner = nullptr;
  ci.placed = false;
  structureDirty = true;
}

// The pairs are purged last, so no remembered touch or waiting event keeps a pointer to the
// collider. Because its pairs vanish here, the other side gets no ended event for them.
void WorldImpl::RemoveCollider(Collider& c) {
  ColliderImpl& ci = c.impl();
  if (!ci.registered) return;
  UnplaceCollider(c);
  ci.registered = false;
  colliders.erase(std::find(colliders.begin(), colliders.end(), &c));
  PurgePairs(c);
}

void WorldImpl::AddBody(Rigidbody& b) {
  BodyImpl& bi = b.impl();
  if (bi.registered) return;
  bi.registered = true;
  bi.dirty = true;
  bi.written = false;
  bodies.push_back(&b);
  // Colliders below may have belonged to a body further up, or been static.
  for (Collider* c : colliders) {
    // Unplacing is enough here, since Sync asks FindOwnerBody afresh for each collider it has to
    // place.
    if (c->impl().placed && c->entity().transform().IsChildOf(b.entity().transform())) UnplaceCollider(*c);
  }
  structureDirty = true;
}

void WorldImpl::RemoveBody(Rigidbody& b) {
  BodyImpl& bi = b.impl();
  if (!bi.registered) return;
  // Constraints must go before the rigid body they refer to. The joints stay registered, so a
  // later Sync may create them again if a suitable body is found.
  for (Joint* j : joints) {
    if (j->impl().bodyA == &b || j->impl().bodyB == &b) DestroyJoint(*j);
  }
  if (bi.inWorld) world.removeRigidBody(bi.rb.get());
  bi.inWorld = false;
  bi.registered = false;
  // Its colliders wait to be placed again (under another body or as scenery).
  std::vector<Collider*> mine = bi.colliders;
  // A copy is walked because UnplaceCollider erases from bi.colliders, which would invalidate
  // iterators into it.
  for (Collider* c : mine) UnplaceCollider(*c);
  for (Collider* c : colliders) {
    if (c->impl().owner == &b) UnplaceCollider(*c);  // triggers riding on it
  }
  bi.colliders.clear();
  // Wheels stay in the list without a body, and StepWheels passes them over until Sync binds them
  // again.
  for (WheelCollider* w : wheels) {
    if (w->body_ == &b) w->body_ = nullptr;
  }
  bodies.erase(std::find(bodies.begin(), bodies.end(), &b));
  structureDirty = true;
}

// The search keeps a wheel from being listed twice, which would step it twice. Its body is bound
// by the next Sync.
void WorldImpl::AddWheel(WheelCollider& w) {
  if (std::find(wheels.begin(), wheels.end(), &w) == wheels.end()) wheels.push_back(&w);
  w.body_ = nullptr;
  structureDirty = true;
}

void WorldImpl::RemoveWheel(WheelCollider& w) {
  auto it = std::find(wheels.begin(), wheels.end(), &w);
  if (it != wheels.end()) wheels.erase(it);
  // Removing a wheel does not mark the structure dirty, so no recount would follow; the body's
  // count is corrected on the spot.
  if (w.body_ != nullptr) w.body_->impl().wheelCount--;
  w.body_ = nullptr;
}

void WorldImpl::AddJoint(Joint& j) {
  if (j.impl().registered) return;
  j.impl().registered = true;
  joints.push_back(&j);
  structureDirty = true;
}

void WorldImpl::RemoveJoint(Joint& j) {
  if (!j.impl().registered) return;
  DestroyJoint(j);
  j.impl().registered = false;
  joints.erase(std::find(joints.begin(), joints.end(), &j));
}

void WorldImpl::PurgePairs(const Collider& c) {
  auto gone = [&](const PairRec& p) { return p.a == &c || p.b == &c; };
  pairs_.erase(std::remove_if(pairs_.begin(), pairs_.end(), gone), pairs_.end());
  // A handler may remove a collider while DeliverContacts is walking this list by index. Entries
  // are therefore blanked rather than erased, and the delivery loop skips those with null
  // colliders.
  for (auto& e : events_) {
    if (gone(e.pair)) e.pair.a = e.pair.b = nullptr;
  }
}

// ---- placement ---------------------------------------------------------------

void WorldImpl::PlaceLoose(Collider& c) {
  // Gives scenery or a trigger a Bullet object of its own. The caller must have set ci.owner
  // already, as it is copied into the record below.
  ColliderImpl& ci = c.impl();
  Transform& t = c.transform();
  ci.shapeScale = t.lossyScale();
  c.BuildShape(ci, ci.shapeScale);
  ci.object = std::make_unique<btCollisionObject>();
  ci.object->setCollisionShape(ci.shape.get());
  // The object's origin sits at the collider's centre, so the local offset passes through the
  // entity's full transform, scale included.
  btTransform xf(ToBt(t.rotation()), ToBt(t.TransformPoint(c.center)));
  ci.object->setWorldTransform(xf);
  ci.object->setInterpolationWorldTransform(xf);
  const PhysicMaterial& m = MaterialOf(c);
  ci.object->setFriction(m.dynamicFriction);
  ci.object->setRestitution(m.bounciness);
  ci.rec.collider = &c;
  ci.rec.trigger = c.isTrigger;
  // For a trigger riding on a body this names the body, which lets LayerFilter drop the pair with
  // its own carrier and ForReceivers reach the body's entity. For scenery it is null.
  ci.rec.body = ci.owner;
  ci.object->setUserPointer(&ci.rec);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  // A trigger follows its transform, so it is kinematic rather than static, and it reports
  // overlaps without pushing anything.
  if (c.isTrigger) flags = btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT;
  ci.object->setCollisionFlags(flags);
  // Sleeping scenery is passed over when Bullet renews boxes. A trigger stays active because
  // Bullet skips a pair in which both objects are inactive, and a body asleep inside it would
  // otherwise stop being reported.
  ci.object->setActivationState(c.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
  ci.layerVersion = c.entity().layerVersion();
  const int layer = c.entity().layer();
  world.addCollisionObject(ci.object.get(), GroupOf(layer), MaskOf(layer));
  ci.inWorld = true;
  loose.push_back(&c);
}

// Brings Bullet into line with the registered components. The order counts: colliders find their
// bodies first, then bodies are built with their centre of mass, and only then can joints be
// framed on them.
void WorldImpl::Sync() {
  if (matrixChanged) {
    matrixChanged = false;
    // A version that should match no entity makes PreStep add each object again, with group and
    // mask worked out afresh.
    for (Rigidbody* b : bodies) b->impl().layerVersion = ~0u;
    for (Collider* c : loose) c->impl().layerVersion = ~0u;
  }
  if (!structureDirty) return;
  structureDirty = false;
  // Place colliders: the nearest body above takes solid ones into its compound.
  for (Collider* c : colliders) {
    ColliderImpl& ci = c->impl();
    Rigidbody* ownerBody = FindOwnerBody(c->entity());
    // A collider whose owner has not changed keeps its Bullet object and shape; only newcomers and
    // those that changed hands are placed.
    if (ci.placed && ci.owner == ownerBody) continue;
    UnplaceCollider(*c);
    ci.owner = ownerBody;
    ci.placed = true;
    if (ownerBody != nullptr && !c->isTrigger) {
      ownerBody->impl().colliders.push_back(c);
      ownerBody->impl().dirty = true;
    } else {
      PlaceLoose(*c);
    }
  }
  structureDirty = false;  // placing above marks it; nothing is left to do
  // Compound children in creation order, so rebuilds are repeatable.
  for (Rigidbody* b : bodies) {
    auto& cols = b->impl().colliders;
    std::sort(cols.begin(), cols.end(), [](Collider* x, Collider* y) { return x->id() < y->id(); });
    if (b->impl().dirty) RebuildBody(*b);
  }
  // Wheels may have moved from one body to another, so the counts start from zero and are built up
  // again.
  for (Rigidbody* b : bodies) b->impl().wheelCount = 0;
  for (WheelCollider* w : wheels) {
    w->body_ = FindOwnerBody(w->entity());
    if (w->body_ != nullptr) w->body_->impl().wheelCount++;
  }
  for (Joint* j : joints) {
    // A joint whose bodies are not ready stays out of the world and is tried again at the next
    // structural change. A broken joint is not recreated.
    if (!j->impl().inWorld && !j->broken()) CreateJoint(*j);
  }
}

void WorldImpl::RebuildBody(Rigidbody& b) {
  BodyImpl& bi = b.impl();
  bi.dirty = false;
  const bool wasInWorld = bi.inWorld;
  btVector3 linVel(0, 0, 0), angVel(0, 0, 0);
  // The body leaves the world before its shape changes, since Bullet's pairs and bounds were made
  // for the old shape. ReaddBody puts it back at the end.
  if (wasInWorld) {
    linVel = bi.rb->getLinearVelocity();
    angVel = bi.rb->getAngularVelocity();
    world.removeRigidBody(bi.rb.get());
    bi.inWorld = false;
  }
  Transform& bt = b.transform();
  const core::Vec3 bodyPos = bt.position();
  const core::Quat bodyRot = bt.rotation();
  const core::Quat invRot = glm::inverse(bodyRot);

  // Child shapes, placed relative to the body entity, and their share of the mass.
  bi.childLocal.clear();
  float totalVolume = 0.0f;
  btVector3 centroid(0, 0, 0);
  for (Collider* c : bi.colliders) {
    ColliderImpl& ci = c->impl();
    Transform& ct = c->transform();
    ci.shapeScale = ct.lossyScale();
    ci.rec.body = &b;
    c->BuildShape(ci, ci.shapeScale);
    // The tiny floor keeps a flat or empty shape from making the total volume zero, by which the
    // mass shares are divided.
    ci.volume = std::max(c->Volume(ci.shapeScale), 1e-9f);
    // The world offset is turned back into the body's frame: an unrotated body at (10, 0, 0) with
    // a collider centre at (11, 2, 0) gives (1, 2, 0).
    const core::Vec3 p = invRot * (ct.TransformPoint(c->center) - bodyPos);
    const core::Quat q = invRot * ct.rotation();
    bi.childLocal.emplace_back(ToBt(q), ToBt(p));
    totalVolume += ci.volume;
    centroid += ToBt(p) * ci.volume;
  }
  // Centres are weighted by volume: volume 1 at x = 0 and volume 3 at x = 4 put the centre of mass
  // at x = 3. With comSet, the value already in bi.com stands.
  if (!bi.comSet) bi.com = totalVolume > 0.0f ? centroid / totalVolume : btVector3(0, 0, 0);

  btVector3 inertia(0, 0, 0);
  btCollisionShape* shape = &bi.empty;
  bi.compound.reset();
  if (!bi.colliders.empty()) {
    bi.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(bi.colliders.size()));
    for (size_t i = 0; i < bi.colliders.size(); ++i) {
      Collider* c = bi.colliders[i];
      ColliderImpl& ci = c->impl();
      btTransform childXf = bi.childLocal[i];
      // Shifted so that the centre of mass becomes the compound's origin.
      childXf.setOrigin(childXf.getOrigin() - bi.com);
      bi.compound->addChildShape(childXf, ci.shape.get());
      ci.childIndex = static_cast<int>(i);
      // Parallel-axis sum of the children's inertia about the centre of mass.
      const float childMass = b.mass * ci.volume / totalVolume;
      // Mass is shared out by volume: a body of 1200 with parts of volume 1 and 3 gives them 300
      // and 900.
      btVector3 local(0, 0, 0);
      ci.shape->calculateLocalInertia(childMass, local);
      btMatrix3x3 rot(childXf.getRotation());
      btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
      // Turns the part's own inertia into the body's axes. Only the diagonal is used, as Bullet
      // takes inertia as one value for each axis.
      btMatrix3x3 world3 = rot * diag * rot.transpose();
      const btVector3 d = childXf.getOrigin();
      // A part of mass 2 lying 3 along x adds 18 to the y and z terms and nothing to x.
      inertia += btVector3(world3[0][0] + childMass * (d.y() * d.y() + d.z() * d.z()),
                           world3[1][1] + childMass * (d.x() * d.x() + d.z() * d.z()),
                           world3[2][2] + childMass * (d.x() * d.x() + d.y() * d.y()));
    }
    shape = bi.compound.get();
  } else {
    // Without colliders there is no shape to measure, so each axis gets a tenth of the mass: 10
    // gives 1.
    inertia = btVector3(1, 1, 1) * (b.mass * 0.1f);
  }
  // Bullet reads an inertia of zero as infinite, and the body could then not turn about that axis.
  inertia.setMax(btVector3(1e-6f, 1e-6f, 1e-6f));
  bi.inertia = inertia;

  // The rigid body stands at the centre of mass, not at the entity's origin. PostStep takes the
  // same offset away again.
  const btTransform xf(ToBt(bodyRot), ToBt(bodyPos + bodyRot * FromBt(bi.com)));
  // Created once and then reused. The motion state is null because PreStep and PostStep copy the
  // poses themselves.
  if (!bi.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, shape, inertia);
    bi.rb = std::make_unique<btRigidBody>(info);
    bi.rec.body = &b;
    bi.rb->setUserPointer(&bi.rec);
  }
  bi.rb->setCollisionShape(shape);
  bi.rb->setWorldTransform(xf);
  bi.rb->setInterpolationWorldTransform(xf);
  bi.rb->setMassProps(b.mass, inertia);
  bi.rb->updateInertiaTensor();
  bi.rb->setLinearVelocity(linVel);
  bi.rb->setAngularVelocity(angVel);
  if (!bi.colliders.empty()) {
    // Bullet keeps one friction and one bounce for the whole body, so the first collider's
    // material speaks for all of them; after Sync's sort that is the one with the lowest id.
    const PhysicMaterial& m = MaterialOf(*bi.colliders[0]);
    bi.rb->setFriction(m.dynamicFriction);
    bi.rb->setRestitution(m.bounciness);
  }
  // Makes PreStep place the body from its transform without taking that for a move by game code.
  bi.written = false;
  bi.curPos = bi.prevPos = bodyPos;
  bi.curRot = bi.prevRot = bodyRot;
  ReaddBody(b);
}

// Bullet fixes a body's group and mask, and whether it can move, when the body is added. A change
// of layer or of isKinematic therefore means taking it out and adding it again.
void WorldImpl::ReaddBody(Rigidbody& b) {
  BodyImpl& bi = b.impl();
  if (bi.inWorld) world.removeRigidBody(bi.rb.get());
  int flags =
      bi.rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
  if (b.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  bi.rb->setCollisionFlags(flags);
  // A mass of zero keeps forces and contacts from moving a kinematic body. The real inertia stays
  // in bi.inertia for when it turns dynamic.
  bi.rb->setMassProps(b.isKinematic ? 0.0f : b.mass, b.isKinematic ? btVector3(0, 0, 0) : bi.inertia);
  bi.rb->updateInertiaTensor();
  bi.layerVersion = b.entity().layerVersion();
  const int layer = b.entity().layer();
  world.addRigidBody(bi.rb.get(), GroupOf(layer), MaskOf(layer));
  bi.inWorld = true;
  // Must follow addRigidBody, which may set the world's gravity on the body and put an immovable
  // one to sleep; the settings then override both.
  ApplyBodySettings(b);
  bi.rb->activate(true);
}

// Copies the component's settings to the rigid body and returns if that is not built yet. It runs
// again when the step length or the gravity changes.
void WorldImpl::ApplyBodySettings(Rigidbody& b) {
  BodyImpl& bi = b.impl();
  if (!bi.rb) return;
  btRigidBody& rb = *bi.rb;
  // v *= 1 / (1 + drag * dt) each step, as Bullet's v *= (1 - d)^dt.
  const float dt = lastDt > 0.0f ? lastDt : 0.02f;
  // Drag 0.5 with dt 0.02 gives 1.01 to the power -50, about 0.608, so d is about 0.392. Bullet
  // then multiplies by 0.608 to the power 0.02, about 0.990, which is 1 / 1.01. Zero or negative
  // drag means no damping.
  auto convert = [dt](float factor) {
    if (factor <= 0.0f) return 0.0f;
    return 1.0f - std::pow(1.0f + factor * dt, -1.0f / dt);
  };
  rb.setDamping(convert(b.drag), convert(b.angularDrag));
  bi.dampingDt = dt;
  int flags = rb.getFlags();
  if (b.useGravity) {
    flags &= ~BT_DISABLE_WORLD_GRAVITY;
    rb.setFlags(flags);
    rb.setGravity(world.getGravity());
  } else {
    // Without the flag Bullet would give the body the world's gravity again when it is added or
    // when that gravity is set.
    rb.setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(btVector3(0, 0, 0));
  }
  const unsigned f = b.constraints;
  // A factor of 0 cancels motion along that axis: freezing only Y gives (1, 0, 1).
  rb.setLinearFactor(
      btVector3((f & kFreezePositionX) ? 0 : 1, (f & kFreezePositionY) ? 0 : 1, (f & kFreezePositionZ) ? 0 : 1));
  rb.setAngularFactor(
      btVector3((f & kFreezeRotationX) ? 0 : 1, (f & kFreezeRotationY) ? 0 : 1, (f & kFreezeRotationZ) ? 0 : 1));
  // Kinematic bodies, and those with a threshold of zero or less, are kept from falling asleep.
  if (b.isKinematic || b.sleepThreshold <= 0.0f) {
    rb.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // DISABLE_DEACTIVATION does not give way to the plain setter, so the forced one is needed to
    // let the body sleep again.
    if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
    rb.setSleepingThresholds(b.sleepThreshold, b.sleepThreshold);
  }
}

// ---- joints ------------------------------------------------------------------

void WorldImpl::CreateJoint(Joint& j) {
  JointImpl& ji = j.impl();
  Rigidbody* a = FindOwnerBody(j.entity());
  Rigidbody* b = j.connectedBody.get();
  // Leaving early keeps inWorld false, which is what makes Sync try again later.
  if (a == nullptr || !a->impl().rb) return;
  // A null connected body is allowed and ties the joint to the world; one that is named but not
  // ready postpones it.
  if (b != nullptr && (!b->impl().registered || !b->impl().rb)) return;
  BodyImpl& ai = a->impl();
  // The joint frame: origin at the anchor, x along the hinge axis, in A's centre-of-mass frame.
  btVector3 axis(1, 0, 0);
  if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
    axis = ToBt(h->axis);
    // A zero axis cannot be normalised, so the x axis takes its place.
    if (axis.length2() < 1e-12f) axis = btVector3(1, 0, 0);
    axis.normalize();
  }
  const Transform& t = j.transform();
  const core::Quat bodyRot = a->transform().rotation();
  const core::Vec3 anchorWorld = t.TransformPoint(j.anchor);
  const core::Vec3 axisWorld = t.TransformDirection(FromBt(axis));
  // The rigid body shares the entity's rotation and differs only in origin, so the entity's
  // rotation is enough for a direction.
  const btVector3 axisInBody = ToBt(glm::inverse(bodyRot) * axisWorld);
  btQuaternion basis = shortestArcQuat(btVector3(1, 0, 0), axisInBody);
  // For an axis pointing almost along -x the shortest arc has no single answer. A half turn about
  // y is taken, which carries (1, 0, 0) to (-1, 0, 0).
  if (axisInBody.dot(btVector3(1, 0, 0)) < -0.9999f) basis = btQuaternion(btVector3(0, 1, 0), SIMD_PI);
  const btTransform& xa = ai.rb->getWorldTransform();
  btTransform frameA(basis, xa.inverse() * ToBt(anchorWorld));
  const btTransform frameWorld = xa * frameA;
  if (b != nullptr) {
    // The same world frame is written in B's coordinates, so the two frames coincide at creation
    // and the present pose counts as angle zero.
    const btTransform frameB = b->impl().rb->getWorldTransform().inverse() * frameWorld;
    ji.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*ai.rb, *b->impl().rb, frameA, frameB);
  } else {
    ji.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*ai.rb, frameA);
  }
  auto& c = *ji.constraint;
  // Equal limits lock an axis, so the anchor points are held together in all three directions.
  c.setLinearLowerLimit(btVector3(0, 0, 0));
  c.setLinearUpperLimit(btVector3(0, 0, 0));
  // Rotation starts out locked too. Only a HingeJoint frees or limits the turn about x, so any
  // other joint holds its bodies rigidly.
  btVector3 lower(0, 0, 0), upper(0, 0, 0);
  if (auto* h = dynamic_cast<HingeJoint*>(&j)) {
    if (h->useLimits) {
      lower.setX(btRadians(h->limits.min));
      upper.setX(btRadians(h->limits.max));
    } else {
      lower.setX(1);  // lower above upper: free
      upper.setX(-1);
    }
    if (h->useSpring) {
      // Axes 0 to 2 are the linear ones, which makes 3 the turn about the hinge axis.
      c.enableSpring(3, true);
      c.setStiffness(3, h->spring.spring);
      c.setDamping(3, h->spring.damper);
      c.setEquilibriumPoint(3, btRadians(h->spring.targetPosition));
    }
  }
  c.setAngularLowerLimit(lower);
  c.setAngularUpperLimit(upper);
  c.enableFeedback(true);
  c.setJointFeedback(&ji.feedback);
  const float dt = lastDt > 0.0f ? lastDt : 0.02f;
  // Bullet compares an impulse, so the force is multiplied by the step: 5000 over 0.02 s gives
  // 100. An infinite break force leaves the joint unbreakable.
  if (std::isfinite(j.breakForce)) c.setBreakingImpulseThreshold(j.breakForce * dt);
  // RemoveBody finds the joints it has to destroy through these two pointers.
  ji.bodyA = a;
  ji.bodyB = b;
  // The true turns off collision between the two linked bodies.
  world.addConstraint(ji.constraint.get(), true);
  ji.inWorld = true;
  ai.rb->activate(true);
}

// Drops the constraint but leaves the joint registered, so Sync can build it again. A repeated
// call finds nothing to remove.
void WorldImpl::DestroyJoint(Joint& j) {
  JointImpl& ji = j.impl();
  if (ji.inWorld) world.removeConstraint(ji.constraint.get());
  ji.inWorld = false;
  ji.constraint.reset();
  ji.bodyA = ji.bodyB = nullptr;
}

void WorldImpl::CheckJoints(float dt) {
  // Walked by index because onBreak runs inside the loop, and a handler that adds a joint may make
  // the list reallocate.
  for (size_t i = 0; i < joints.size(); ++i) {
    Joint* j = joints[i];
    JointImpl& ji = j->impl();
    if (!ji.inWorld) continue;
    ji.lastForce = ji.feedback.m_appliedForceBodyA.length();
    // Bullet disables a constraint whose impulse went over its threshold, so a disabled one has
    // broken in this step.
    if (ji.constraint->isEnabled()) continue;
    (void)dt;
    DestroyJoint(*j);
    // Set before the handlers run, so they see the joint as broken, and Sync will not create it
    // again.
    j->broken_ = true;
    core::Log::Warning("Joint broke: " + j->entity().name());
    j->onBreak.Invoke();
  }
}

// ---- the step -------------------------------------------------------------------

void WorldImpl::Simulate(float dt) {
  // A step of zero or negative length does nothing at all, so no waiting structural change is
  // applied and no event is sent.
  if (dt <= 0.0f) return;
  // The damping conversion depends on the step length, so a new length has to be passed on to the
  // bodies.
  if (dt != lastDt) {
    lastDt = dt;
    for (Rigidbody* b : bodies) ApplyBodySettings(*b);
  }
  // The order matters: Sync builds the bodies that PreStep places, the wheels work on those poses
  // before Bullet solves, and contacts are delivered last, once the transforms show the new state.
  Sync();
  PreStep(dt);
  const auto wheelsStart = std::chrono::steady_clock::now();
  StepWheels(dt);
  lastWheelSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wheelsStart).count();
  StepBodies(dt);
  PostStep();
  CheckJoints(dt);
  lastStepEnd = scene.clock().fixedTime + dt;
  CollectContacts();
  DeliverContacts();
}

void WorldImpl::PlaceBox(bool carried, btRigidBody& rb) {
  // A body game code carries along (a kinematic car on its path) gets a broadphase box that
  // reaches ahead along its way by its own half size: while it moves less than that, it
  // keeps its place in the tree, which is reworked, and new pairs looked for, every few
  // steps rather than every step. Pairs and queries read the exact boxes, so nothing is
  // found that would not be found otherwise; simulated bodies keep boxes of their own size.
  if (carried) broadphase.setVelocityPrediction(kBoxLead);
  world.updateSingleAabb(&rb);
  if (carried) broadphase.setVelocityPrediction(0.0f);
}

void WorldImpl::PreStep(float dt) {
  (void)dt;
  for (Rigidbody* b : bodies) {
    BodyImpl& bi = b->impl();
    if (!bi.inWorld) continue;
    btRigidBody& rb = *bi.rb;
    Entity& e = b->entity();
    if (e.layerVersion() != bi.layerVersion) ReaddBody(*b);
    // Game code moved the transform: the body jumps there.
    const Transform& t = e.transform();
    const core::Vec3 p = t.position();
    const core::Quat q = t.rotation();
    if (!bi.written || p != bi.writtenPos || q != bi.writtenRot) {
      const btTransform xf(ToBt(q), ToBt(p + q * FromBt(bi.com)));
      rb.setWorldTransform(xf);
      rb.setInterpolationWorldTransform(xf);
      if (bi.written) rb.activate(true);
      bi.prevPos = bi.curPos = p;
      bi.prevRot = bi.curRot = q;
      bi.writtenPos = p;
      bi.writtenRot = q;
      bi.written = true;
      PlaceBox(b->isKinematic, rb);
    }
    bi.moved = b->isKinematic && (bi.hasMovePos || bi.hasMoveRot);
    if (bi.moved) {
      const core::Vec3 np = bi.hasMovePos ? bi.movePos : p;
      const core::Quat nq = bi.hasMoveRot ? bi.moveRot : q;
      // Bullet derives the kinematic velocity from the old pose to this one.
      rb.setWorldTransform(btTransform(ToBt(nq), ToBt(np + nq * FromBt(bi.com))));
    }
    bi.hasMovePos = bi.hasMoveRot = false;
    bi.preVel = rb.getLinearVelocity();
    bi.preAngVel = rb.getAngularVelocity();
    bi.preCom = rb.getWorldTransform().getOrigin();
  }
  // Triggers and moving scenery follow their transforms; layers are re-read.
  for (Collider* c : loose) {
    ColliderImpl& ci = c->impl();
    if (c->entity().layerVersion() != ci.layerVersion) {
      ci.layerVersion = c->entity().layerVersion();
      const int layer = c->entity().layer();
      world.removeCollisionObject(ci.object.get());
      world.addCollisionObject(ci.object.get(), GroupOf(layer), MaskOf(layer));
    }
    if (!ci.rec.trigger) continue;
    const Transform& t = c->transform();
    const btTransform xf(ToBt(t.rotation()), ToBt(t.TransformPoint(c->center)));
    // A trigger left where it stands keeps its box; it then costs the broadphase nothing.
    if (xf == ci.object->getWorldTransform()) continue;
    ci.object->setWorldTransform(xf);
    ci.object->setInterpolationWorldTransform(xf);
    world.updateSingleAabb(ci.object.get());
  }
}

// Splits the list into runs with the same body: A A A A B B gives [0, 4) and [4, 6). Scattered
// wheels would still be stepped, only in shorter runs with more gatherings.
void WorldImpl::StepWheels(float dt) {
  // A car's wheels sit next to each other in the list; each run shares one gathering.
  for (size_t i = 0; i < wheels.size();) {
    Rigidbody* body = wheels[i]->body_;
    size_t end = i + 1;
    while (end < wheels.size() && wheels[end]->body_ == body) ++end;
    if (body != nullptr && body->impl().inWorld) StepWheelsOf(*body, i, end, dt);
    i = end;
  }
}

void WorldImpl::StepWheelsOf(Rigidbody& body, size_t begin, size_t end, float dt) {
  btRigidBody& rb = *body.impl().rb;
  if (rb.isStaticOrKinematicObject()) return;
  if (!rb.isActive()) {
    // A parked car sleeps until something drives it.
    const bool driven = std::any_of(wheels.begin() + static_cast<std::ptrdiff_t>(begin),
                                    wheels.begin() + static_cast<std::ptrdiff_t>(end),
                                    [](const WheelCollider* w) { return w->motorTorque != 0.0f; });
    if (!driven) return;
    rb.activate(true);
  }
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  int braked = 0, driven = 0;
  for (size_t k = begin; k < end; ++k) {
    WheelCollider& w = *wheels[k];
    if (w.brakeTorque > 0.0f) ++braked;
    if (w.motorTorque != 0.0f) ++driven;
    w.AimRay();
    for (const core::Vec3& p : {w.rayFrom_, w.rayTo_}) {
      lo.setMin(ToBt(p));
      hi.setMax(ToBt(p));
    }
  }
  // What the rays may meet: solid objects on layers the car collides with, never the car.
  const int mask = rb.getBroadphaseHandle()->m_collisionFilterMask;
  GatherRayCandidates(broadphase, lo, hi, rayCandidates, mask, restingGroups, [&](const btBroadphaseProxy& p) {
    return (p.m_collisionFilterGroup & mask) != 0 && p.m_clientObject != &rb;
  });
  body.impl().brakedWheelCount = braked;
  body.impl().drivenWheelCount = driven;
  for (size_t k = begin; k < end; ++k) wheels[k]->Step(*this, dt);
}

int RestingGroups(const btDbvtBroadphase& broadphase) {
  struct Groups final : btDbvt::ICollide {
    int bits = 0;
    void Process(const btDbvtNode* leaf) override {
      bits |= static_cast<const btBroadphaseProxy*>(leaf->data)->m_collisionFilterGroup;
    }
  } groups;
  if (broadphase.m_sets[1].m_root != nullptr) btDbvt::enumLeaves(broadphase.m_sets[1].m_root, groups);
  return groups.bits;
}

void WorldImpl::StepBodies(float dt) {
  world.stepSimulation(dt, 0, dt);
  restingGroups = RestingGroups(broadphase);
  for (Rigidbody* b : bodies) {
    if (b->continuousCollision) StopAtScenery(*b);
  }
}

// A fast body may have jumped past the face of a wall within the step: each of its parts is
// swept from where it stood to where it stands, and the body goes back out along the face
// by as far as it went in. Its speed is kept, so the next step's contact meets it at the face.
void WorldImpl::StopAtScenery(Rigidbody& b) {
  BodyImpl& bi = b.impl();
  if (!bi.inWorld || !bi.compound || b.isKinematic) return;
  btRigidBody& rb = *bi.rb;
  if (!rb.isActive()) return;
  btTransform xf = rb.getWorldTransform();
  // PreStep stored the old centre of mass, so this is the distance covered in the solve just done.
  const btVector3 motion = xf.getOrigin() - bi.preCom;
  // Lengths are compared squared to spare a root. At a step of 0.02 s, 0.1 m corresponds to 5 m/s.
  if (motion.length2() < kSweepMotion * kSweepMotion) return;
  float deepest = 0.0f;
  btVector3 out(0, 0, 0);
  for (int i = 0; i < bi.compound->getNumChildShapes(); ++i) {
    const btCollisionShape* shape = bi.compound->getChildShape(i);
    // Bullet can sweep only convex shapes, so other parts are passed over.
    if (!shape->isConvex()) continue;
    const auto& part = *static_cast<const btConvexShape*>(shape);
    const btTransform to = xf * bi.compound->getChildTransform(i);
    // The part keeps its final orientation for the whole sweep; only its travel is covered, not
    // its turning.
    const btTransform from(to.getBasis(), to.getOrigin() - motion);
    ScenerySweep sweep(from.getOrigin(), to.getOrigin(), *rb.getBroadphaseHandle(), SweptBox(part, to, motion));
    world.convexSweepTest(&part, from, to, sweep, 0.0f);
    if (!sweep.hasHit()) continue;
    const btVector3 n = sweep.m_hitNormalWorld.normalized();
    // Only the remaining motion into the face counts. With motion (3, 0, -4), normal (0, 0, 1) and
    // a hit halfway, the depth is 0.5 * 4 = 2, so the body goes back 2 along z and keeps its 3
    // along x.
    const float depth = -(1.0f - sweep.m_closestHitFraction) * motion.dot(n);
    // The deepest part alone decides the way out; the pushes of several parts are not added up.
    if (depth > deepest) {
      deepest = depth;
      out = n;
    }
  }
  if (deepest <= 0.0f) return;
  xf.setOrigin(xf.getOrigin() + out * deepest);
  rb.setWorldTransform(xf);
  // The broadphase box was made for the pose before the correction.
  world.updateSingleAabb(&rb);
}

void WorldImpl::PostStep() {
  for (Rigidbody* b : bodies) {
    BodyImpl& bi = b->impl();
    if (!bi.inWorld) continue;
    btRigidBody& rb = *bi.rb;
    if (!b->isKinematic) {
      const btVector3 w = rb.getAngularVelocity();
      const float max = b->maxAngularVelocity;
      if (max >= 0.0f && w.length2() > max * max) rb.setAngularVelocity(w * (max / w.length()));
    }
    // A kinematic body stands where game code put it, unless it was moved by a kinematic move.
    if (b->isKinematic && !bi.moved) {
      bi.prevPos = bi.curPos;
      bi.prevRot = bi.curRot;
      continue;
    }
    const btTransform& xf = rb.getWorldTransform();
    const core::Quat q = FromBt(xf.getRotation());
    const core::Vec3 p = FromBt(xf.getOrigin()) - q * FromBt(bi.com);
    bi.prevPos = bi.curPos;
    bi.prevRot = bi.curRot;
    Transform& t = b->transform();
    if (p != bi.writtenPos || q != bi.writtenRot) t.SetPositionAndRotation(p, q);
    // Read back what the transform holds, so rounding is not mistaken for a teleport.
    bi.writtenPos = t.position();
    bi.writtenRot = t.rotation();
    bi.curPos = p;
    bi.curRot = q;
  }
}

// ---- contacts -------------------------------------------------------------------

void WorldImpl::CollectContacts() {
  // Builds a sorted list of touching pairs from Bullet's manifolds and merges it with the last
  // step's list to find what began and what ended. Points live in one shared array that is emptied
  // here, so spans into it do not outlast the next step.
  current_.clear();
  points_.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
    const int n = man->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* o0 = man->getBody0();
    const btCollisionObject* o1 = man->getBody1();
    const auto* r0 = static_cast<const ObjectRec*>(o0->getUserPointer());
    const auto* r1 = static_cast<const ObjectRec*>(o1->getUserPointer());
    if (r0 == nullptr || r1 == nullptr) continue;
    const bool trigger = r0->trigger || r1->trigger;
    // Points grouped by the collider pair they belong to (a compound has several).
    struct Local {
      Collider* a;
      Collider* b;
      ContactPoint cp;
    };
    Local local[8];
    int count = 0;
    for (int i = 0; i < n && count < 8; ++i) {
      const btManifoldPoint& pt = man->getContactPoint(i);
      // Bullet also keeps points that are merely close. A trigger counts as entered only on real
      // overlap, while solid pairs keep such points.
      if (trigger && pt.getDistance() >= 0.0f) continue;
      Collider* c0 = Resolve(o0, pt.m_index0);
      Collider* c1 = Resolve(o1, pt.m_index1);
      if (c0 == nullptr || c1 == nullptr || c0 == c1) continue;
      // The lower id goes first, so a pair has one identity whichever way round Bullet lists it:
      // ids 12 and 5 are stored as a = 5, b = 12.
      const bool swap = c1->id() < c0->id();
      Local& l = local[count++];
      l.a = swap ? c1 : c0;
      l.b = swap ? c0 : c1;
      // normalWorldOnB points from object 1 towards object 0.
      const btVector3 normal0 = pt.m_normalWorldOnB;
      l.cp.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
      // After the swap the normal points towards l.a, which DeliverContacts relies on when it
      // turns it round for b.
      l.cp.normal = FromBt(swap ? -normal0 : normal0);
      l.cp.separation = pt.getDistance();
    }
    // Insertion sort: as stable as std::stable_sort, and with no heap buffer taken on every
    // manifold of every step for at most eight points.
    for (int i = 1; i < count; ++i) {
      // Sorting puts the points of one collider pair side by side, which the grouping below needs.
      const Local v = local[i];
      int j = i;
      for (; j > 0 && CompareIds(v.a->id(), v.b->id(), local[j - 1].a->id(), local[j - 1].b->id()) < 0; --j) {
        local[j] = local[j - 1];
      }
      local[j] = v;
    }
    // Velocity of a collider's body at a point, from before the step.
    auto pointVel = [](Collider* c, const btVector3& at) {
      Rigidbody* body = c->impl().rec.body;
      // Scenery and triggers count as standing still.
      if (body == nullptr || !body->impl().rb || c->impl().rec.trigger) return btVector3(0, 0, 0);
      const BodyImpl& bi = body->impl();
      return bi.preVel + bi.preAngVel.cross(at - bi.preCom);
    };
    for (int i = 0; i < count; ++i) {
      // The same pair again: its point joins the range already open in points_, which is
      // contiguous because nothing else is appended in between.
      if (i > 0 && local[i].a == local[i - 1].a && local[i].b == local[i - 1].b) {
        points_.push_back(local[i].cp);
        current_.back().pointCount++;
        continue;
      }
      PairRec p;
      p.idA = local[i].a->id();
      p.idB = local[i].b->id();
      p.a = local[i].a;
      p.b = local[i].b;
      p.trigger = trigger;
      p.pointStart = static_cast<int>(points_.size());
      p.pointCount = 1;
      points_.push_back(local[i].cp);
      const btVector3 at = ToBt(local[i].cp.point);
      // The velocity of b as seen from a: if a moves at 20 towards a wall b, this is 20 the other
      // way.
      p.relVel = FromBt(pointVel(p.b, at) - pointVel(p.a, at));
      current_.push_back(p);
    }
  }
  std::sort(current_.begin(), current_.end(),
            [](const PairRec& x, const PairRec& y) { return CompareIds(x.idA, x.idB, y.idA, y.idB) < 0; });
  // Two colliders of one pair reached through two manifolds cannot happen; a pair seen
  // twice here would be the same touch, so keep the first.
  current_.erase(std::unique(current_.begin(), current_.end(),
                             [](const PairRec& x, const PairRec& y) { return x.idA == y.idA && x.idB == y.idB; }),
                 current_.end());

  // Compare with the previous step: new pairs begin, missing ones end.
  events_.clear();
  // Both lists are in the same order, so one pass is enough. Before (1,2), (3,4) and now (3,4),
  // (5,6) gives an end for (1,2), a begin for (5,6) and nothing for (3,4).
  size_t i = 0, k = 0;
  while (i < pairs_.size() || k < current_.size()) {
    int cmp;
    if (i == pairs_.size())
      cmp = 1;
    else if (k == current_.size())
      cmp = -1;
    else
      cmp = CompareIds(pairs_[i].idA, pairs_[i].idB, current_[k].idA, current_[k].idB);
    if (cmp < 0) {
      events_.push_back({pairs_[i], false});
      ++i;
    } else if (cmp > 0) {
      events_.push_back({current_[k], true});
      ++k;
    } else {
      ++i;
      ++k;
    }
  }
  // The new list becomes the reference for the next step, and the old storage is reused.
  pairs_.swap(current_);
}

void WorldImpl::DeliverContacts() {
  for (size_t e = 0; e < events_.size(); ++e) {
    // Copied because a handler may remove a collider, which makes PurgePairs blank entries in this
    // list.
    const PendingEvent ev = events_[e];
    Collider* a = ev.pair.a;
    Collider* b = ev.pair.b;
    // Tested again after each delivery, since the handlers just called may have destroyed or
    // unregistered either collider.
    auto usable = [](Collider* c) { return c != nullptr && c->alive() && c->impl().registered; };
    if (!usable(a) || !usable(b)) continue;
    if (ev.pair.trigger) {
      DeliverTrigger(*a, *b, ev.begin);
      if (usable(a) && usable(b)) DeliverTrigger(*b, *a, ev.begin);
      continue;
    }
    Contact c;
    c.thisCollider = a;
    c.collider = b;
    c.entity = &b->entity();
    c.rigidbody = b->impl().rec.body;
    c.relativeVelocity = ev.pair.relVel;
    // The point range of an ended pair refers to an earlier step's array, so its contact carries
    // no points.
    if (ev.begin)
      c.points =
          std::span<const ContactPoint>(points_.data() + ev.pair.pointStart, static_cast<size_t>(ev.pair.pointCount));
    Deliver(*a, c, !ev.begin);
    if (!usable(a) || !usable(b)) continue;
    // The second receiver gets its own copy with normals turned round, so for either side the
    // normal points towards the receiver.
    flipped_.assign(c.points.begin(), c.points.end());
    for (auto& p : flipped_) p.normal = -p.normal;
    Contact d;
    d.thisCollider = b;
    d.collider = a;
    d.entity = &a->entity();
    d.rigidbody = a->impl().rec.body;
    d.relativeVelocity = -ev.pair.relVel;
    d.points = std::span<const ContactPoint>(flipped_.data(), flipped_.size());
    Deliver(*b, d, !ev.begin);
  }
  events_.clear();
}

namespace {
// Calls the function on the active components of the collider's own entity and then, if it is a
// different one, of the body's entity. A car can thus hear about touches on its child colliders.
template <class F>
void ForReceivers(Collider& c, F&& call) {
  Entity& own = c.entity();
  auto visit = [&](Entity& e) {
    const auto& comps = e.components();
    // The index and a fresh size are used because a handler may add components while the list is
    // being walked.
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* comp = comps[i].get();
      if (comp->alive() && comp->isActiveAndEnabled()) call(*comp);
    }
  };
  visit(own);
  Rigidbody* body = c.impl().rec.body;
  if (body != nullptr && body->alive() && &body->entity() != &own) visit(body->entity());
}
}  // namespace

void WorldImpl::Deliver(Collider& receiver, const Contact& contact, bool ended) {
  ForReceivers(receiver, [&](Component& comp) {
    if (ended)
      comp.OnContactEnded(contact);
    else
      comp.OnContact(contact);
  });
}

void WorldImpl::DeliverTrigger(Collider& receiver, Collider& other, bool entered) {
  ForReceivers(receiver, [&](Component& comp) {
    // An earlier receiver in the same round may have destroyed the other collider, so this is
    // tested before each call.
    if (!other.alive()) return;
    if (entered)
      comp.OnTriggerEntered(other);
    else
      comp.OnTriggerLeft(other);
  });
}

}  // namespace physics

// ---- public surface ---------------------------------------------------------------

using physics::FromBt;
using physics::ToBt;

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<physics::WorldImpl>(scene, *this)) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Scene& scene) { return scene.GetOrAddSystem<PhysicsWorld>(); }

void PhysicsWorld::Simulate(float dt) { impl_->Simulate(dt); }

void PhysicsWorld::OnEntityDestroyed(Entity& /*entity*/) {
  // Components unregister themselves as they are torn down.
}

double PhysicsWorld::lastWheelSeconds() const { return impl_->lastWheelSeconds; }

core::Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(core::Vec3 g) {
  impl_->world.setGravity(ToBt(g));
  // Bullet passes new gravity on to active bodies only. Going through every body also reaches the
  // sleeping ones and keeps zero for those with useGravity off.
  for (Rigidbody* b : impl_->bodies) impl_->ApplyBodySettings(*b);
}

const CollisionMatrix& PhysicsWorld::collisionMatrix() const { return impl_->matrix; }

void PhysicsWorld::SetCollisionMatrix(const CollisionMatrix& matrix) {
  // An equal matrix stops here, because a change has all objects added to the world again.
  if (impl_->matrix == matrix) return;
  impl_->matrix = matrix;
  // Takes effect in the next step, when Sync marks the layers stale and PreStep adds the objects
  // again.
  impl_->matrixChanged = true;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collides) {
  // A copy is edited so that SetCollisionMatrix can compare it with the current matrix and ignore
  // a call that changes nothing.
  CollisionMatrix m = impl_->matrix;
  m.SetCollides(a, b, collides);
  SetCollisionMatrix(m);
}

const std::shared_ptr<PhysicMaterial>& PhysicsWorld::defaultMaterial() const { return impl_->defaultMaterial; }

}  // namespace engine
