#pragma once
// Private to the engine's physics sources: the Bullet side of bodies, colliders, joints
// and the world. Never included by game code or public headers.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Joint.h"
#include "engine/physics/PhysicsQueries.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriangleGrid.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/CollisionMatrix.h"

namespace engine::physics {

inline btVector3 ToBt(core::Vec3 v) { return btVector3(v.x, v.y, v.z); }
inline core::Vec3 FromBt(const btVector3& v) { return core::Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(core::Quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline core::Quat FromBt(const btQuaternion& q) { return core::Quat(q.w(), q.x(), q.y(), q.z()); }

// The user pointer of every collision object we add.
struct ObjectRec {
  Rigidbody* body = nullptr;     // owning body (compound, or a trigger riding on it)
  Collider* collider = nullptr;  // the single collider of a loose (static or trigger) object
  bool trigger = false;
};

struct ColliderImpl {
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::vector<float> meshVertices;  // scaled, 3 per vertex
  std::vector<int> meshIndices;
  std::unique_ptr<btCollisionObject> object;  // loose collider (static or trigger)
  ObjectRec rec;
  Rigidbody* owner = nullptr;  // set when this collider is a child of owner's compound
  int childIndex = -1;
  bool registered = false;
  bool placed = false;   // sits in the world (as a compound child or a loose object)
  bool inWorld = false;  // the loose object is added to the Bullet world
  unsigned layerVersion = 0;
  core::Vec3 shapeScale{1.0f};  // lossy scale the shape was built with
  float volume = 0.0f;
  // A large static mesh's triangles by ground cell, built when a query first meets it.
  std::unique_ptr<TriangleGrid> surface;
  bool surfaceChecked = false;
};

struct BodyImpl {
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  btEmptyShape empty;
  ObjectRec rec;
  std::vector<Collider*> colliders;     // by compound child index
  std::vector<btTransform> childLocal;  // child placement relative to the entity (no COM shift)
  btVector3 com{0, 0, 0};               // centre of mass in the entity frame
  btVector3 inertia{1, 1, 1};           // principal inertia about the centre of mass (kg*m^2)
  bool comSet = false;
  bool registered = false;
  bool inWorld = false;
  bool dirty = true;  // shape or mass properties need a rebuild
  unsigned layerVersion = 0;
  int wheelCount = 0;
  int brakedWheelCount = 0;  // this step's wheels with a brake on: they share the hold along the car
  int drivenWheelCount = 0;  // this step's wheels with motor torque: none means the car settles at walking pace
  float dampingDt = 0.0f;    // step the damping factors were converted for
  // Pose written to the transform after the last step; a difference means game code moved it.
  core::Vec3 writtenPos{0.0f};
  core::Quat writtenRot{1.0f, 0.0f, 0.0f, 0.0f};
  bool written = false;
  // Entity poses of the last two steps, for drawing between steps.
  core::Vec3 prevPos{0.0f}, curPos{0.0f};
  core::Quat prevRot{1.0f, 0.0f, 0.0f, 0.0f}, curRot{1.0f, 0.0f, 0.0f, 0.0f};
  // Velocities before the step, for contact relative velocities.
  btVector3 preVel{0, 0, 0}, preAngVel{0, 0, 0}, preCom{0, 0, 0};
  // Pending kinematic move, and whether this step made one.
  bool hasMovePos = false, hasMoveRot = false, moved = false;
  core::Vec3 movePos{0.0f};
  core::Quat moveRot{1.0f, 0.0f, 0.0f, 0.0f};
};

// A collision object a batch of short rays may meet, with its broadphase box.
struct RayCandidate {
  const btCollisionObject* object;
  btVector3 min, max;
};

struct JointImpl {
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
  Rigidbody* bodyA = nullptr;
  Rigidbody* bodyB = nullptr;
  bool registered = false;
  bool inWorld = false;
  btJointFeedback feedback;
  float lastForce = 0.0f;  // N, during the last step
};

// A colliding pair of colliders seen in one step, a (lower id) against b.
struct PairRec {
  int idA = 0, idB = 0;
  Collider* a = nullptr;
  Collider* b = nullptr;
  bool trigger = false;
  int pointStart = 0, pointCount = 0;  // in WorldImpl::points_, seen from a
  core::Vec3 relVel{0.0f};             // velocity of b relative to a
};

// Bullet's dispatcher, except that a body clear of a track-wide mesh (a car on its wheels over
// the road) is settled from the mesh's grid: no walk of the mesh's tree and, as Bullet
// would find, no contact.
class Dispatcher : public btCollisionDispatcher {
 public:
  explicit Dispatcher(btCollisionConfiguration* config);

 private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
  btManifoldArray manifolds_;  // reused, so settling a pair allocates nothing
};

class WorldImpl {
 public:
  WorldImpl(Scene& scene, PhysicsWorld& owner);
  ~WorldImpl();

  Scene& scene;
  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::unique_ptr<btOverlapFilterCallback> filter;

  CollisionMatrix matrix;
  bool matrixChanged = false;
  std::shared_ptr<PhysicMaterial> defaultMaterial;
  float lastDt = 0.02f;
  double lastStepEnd = 0.0;       // fixed time at the end of the last step
  double lastWheelSeconds = 0.0;  // wall time the last step spent on the wheels

  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> colliders;  // every registered collider
  std::vector<Collider*> loose;      // static and trigger colliders with their own object
  std::vector<WheelCollider*> wheels;
  std::vector<Joint*> joints;
  bool structureDirty = false;

  // ---- registration (called from the components) ----
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void AddBody(Rigidbody& b);
  void RemoveBody(Rigidbody& b);
  void AddWheel(WheelCollider& w);
  void RemoveWheel(WheelCollider& w);
  void AddJoint(Joint& j);
  void RemoveJoint(Joint& j);

  // Brings placement, shapes and filters up to date (before steps and queries).
  void Sync();
  void Simulate(float dt);
  void StepWheels(float dt);
  void StepWheelsOf(Rigidbody& body, size_t begin, size_t end, float dt);
  void StepBodies(float dt);
  void StopAtScenery(Rigidbody& b);

  // Filter bits of a collision object on `layer`.
  int GroupOf(int layer) const { return static_cast<int>(LayerBit(layer)); }
  int MaskOf(int layer) const { return static_cast<int>(matrix.Mask(layer)); }
  static Collider* Resolve(const btCollisionObject* object, int childIndex);
  bool HitsTriggers(QueryTriggers q) const {
    return q == QueryTriggers::Collide || (q == QueryTriggers::UseWorldSetting && owner.queriesHitTriggers);
  }
  // Effective friction material of a collider.
  const PhysicMaterial& MaterialOf(const Collider& c) const;

  void ApplyBodySettings(Rigidbody& b);
  void RebuildBody(Rigidbody& b);
  void ReaddBody(Rigidbody& b);
  void PlaceLoose(Collider& c);
  void UnplaceCollider(Collider& c);
  void PurgePairs(const Collider& c);
  void PreStep(float dt);
  void PlaceBox(bool carried, btRigidBody& rb);
  void PostStep();
  void CheckJoints(float dt);
  void CreateJoint(Joint& j);
  void DestroyJoint(Joint& j);
  void CollectContacts();
  void DeliverContacts();
  void Deliver(Collider& receiver, const Contact& contact, bool ended);
  void DeliverTrigger(Collider& receiver, Collider& other, bool entered);

  // Contact bookkeeping; sorted by (idA, idB).
  std::vector<PairRec> pairs_, current_;
  std::vector<ContactPoint> points_, flipped_;
  struct PendingEvent {
    PairRec pair;
    bool begin;
  };
  std::vector<PendingEvent> events_;

  // What a batch of rays near one place may meet (a car's wheels, a sensor fan), kept
  // between calls so a batch allocates nothing.
  std::vector<RayCandidate> rayCandidates;
  int restingGroups = 0;  // RestingGroups(broadphase) after the last step
};

// Exact ray against a box placed at `xf` (Bullet's iterative cast loses precision on large
// boxes, and costs far more). Fraction along from..to of the entry point; false when missed
// or starting inside.
inline bool RayVsBox(const btBoxShape& box, const btTransform& xf, const btVector3& from, const btVector3& to,
                     btScalar& fraction, btVector3& normal) {
  const btVector3 half = box.getHalfExtentsWithMargin();
  const btVector3 o = xf.invXform(from);
  const btVector3 d = xf.invXform(to) - o;
  btScalar enter = 0, exit = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (btFabs(d[i]) < btScalar(1e-12)) {
      if (o[i] < -half[i] || o[i] > half[i]) return false;
      continue;
    }
    btScalar t0 = (-half[i] - o[i]) / d[i];
    btScalar t1 = (half[i] - o[i]) / d[i];
    btScalar s = -1;
    if (t0 > t1) {
      std::swap(t0, t1);
      s = 1;
    }
    if (t0 > enter) {
      enter = t0;
      axis = i;
      sign = s;
    }
    exit = std::min(exit, t1);
    if (enter > exit) return false;
  }
  if (axis < 0) return false;  // starts inside
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = xf.getBasis() * n;
  fraction = enter;
  return true;
}

inline bool RayVsBox(const btCollisionObject& object, const btVector3& from, const btVector3& to, btScalar& fraction,
                     btVector3& normal) {
  return RayVsBox(*static_cast<const btBoxShape*>(object.getCollisionShape()), object.getWorldTransform(), from, to,
                  fraction, normal);
}

inline bool IsLooseBox(const btCollisionObject* o) {
  const auto* rec = static_cast<const ObjectRec*>(o->getUserPointer());
  return rec != nullptr && rec->collider != nullptr && o->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE;
}

// Loose boxes are hit exactly here: records the hit when it is the closest so far and
// returns true when `o` was such a box (the caller then tells Bullet to skip it).
inline bool ClosestBoxHit(btCollisionWorld::ClosestRayResultCallback& cb, const btCollisionObject* o) {
  if (!IsLooseBox(o)) return false;
  btScalar f;
  btVector3 n;
  if (RayVsBox(*o, cb.m_rayFromWorld, cb.m_rayToWorld, f, n) && f < cb.m_closestHitFraction) {
    cb.m_closestHitFraction = f;
    cb.m_collisionObject = o;
    cb.m_hitNormalWorld = n;
    cb.m_hitPointWorld = cb.m_rayFromWorld.lerp(cb.m_rayToWorld, f);
  }
  return true;
}

// The ground-cell grid of a large static triangle mesh (a track's road, verges, ground);
// null for every other object. Built on first use.
const TriangleGrid* SurfaceGrid(const btCollisionObject* o);

// Large static meshes are hit through their grid here: records the hit when it is the
// closest so far and returns true when Bullet need not look at `o` (a mesh the ray met or
// cannot touch). False for other objects, and for rays too long for the grid that may touch it.
bool ClosestSurfaceHit(btCollisionWorld::ClosestRayResultCallback& cb, const btCollisionObject* o);

// The objects whose broadphase boxes overlap [min, max] and pass `accept(proxy)`, in the
// broadphase's order: rays cast near one place then test only these, and one walk of the
// broadphase serves them all.
// `restingGroups` is RestingGroups() of the broadphase: when `groups` shares no bit with it,
// nothing at rest can pass `accept`, and only the moving set is walked.
template <class Accept>
void GatherRayCandidates(btDbvtBroadphase& broadphase, const btVector3& min, const btVector3& max,
                         std::vector<RayCandidate>& out, int groups, int restingGroups, Accept accept) {
  struct Collect final : btDbvt::ICollide {
    std::vector<RayCandidate>& out;
    Accept& accept;
    Collect(std::vector<RayCandidate>& o, Accept& a) : out(o), accept(a) {}
    void Process(const btDbvtNode* leaf) override {
      const auto* p = static_cast<const btBroadphaseProxy*>(leaf->data);
      if (accept(*p))
        out.push_back({static_cast<const btCollisionObject*>(p->m_clientObject), p->m_aabbMin, p->m_aabbMax});
    }
  } collect(out, accept);
  out.clear();
  const btDbvtVolume box = btDbvtVolume::FromMM(min, max);
  broadphase.m_sets[0].collideTV(broadphase.m_sets[0].m_root, box, collect);
  if ((groups & restingGroups) != 0) broadphase.m_sets[1].collideTV(broadphase.m_sets[1].m_root, box, collect);
}

// The layer bits of everything in the broadphase's resting set (what has not moved for a
// few steps: scenery, sleeping bodies). Only a step moves objects into that set.
int RestingGroups(const btDbvtBroadphase& broadphase);

// What btCollisionWorld::rayTest does for cb's ray, among gathered candidates only: each
// candidate whose box the ray touches and that cb accepts is tested, nearest hit kept.
void RaycastAmong(const std::vector<RayCandidate>& candidates, btCollisionWorld::ClosestRayResultCallback& cb);

// A body built of boxes only (a car) is hit exactly here, box by box: records the nearest
// box when it is the closest hit so far, with the box's child index as Bullet reports it,
// and returns true when `o` was such a body.
inline bool ClosestCompoundHit(btCollisionWorld::ClosestRayResultCallback& cb, const btCollisionObject* o) {
  if (o->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
  const auto* compound = static_cast<const btCompoundShape*>(o->getCollisionShape());
  const int n = compound->getNumChildShapes();
  for (int i = 0; i < n; ++i) {
    if (compound->getChildShape(i)->getShapeType() != BOX_SHAPE_PROXYTYPE) return false;
  }
  const btTransform& xf = o->getWorldTransform();
  for (int i = 0; i < n; ++i) {
    btScalar f;
    btVector3 normal;
    const auto* box = static_cast<const btBoxShape*>(compound->getChildShape(i));
    if (RayVsBox(*box, xf * compound->getChildTransform(i), cb.m_rayFromWorld, cb.m_rayToWorld, f, normal) &&
        f < cb.m_closestHitFraction) {
      btCollisionWorld::LocalShapeInfo info{-1, i};
      btCollisionWorld::LocalRayResult r(o, &info, normal, f);
      cb.addSingleResult(r, true);
    }
  }
  return true;
}

// The objects rays meet without Bullet's help (loose boxes, box-built bodies, large meshes):
// true when `o` was one of them and its hit, if nearer, is recorded.
inline bool ClosestDirectHit(btCollisionWorld::ClosestRayResultCallback& cb, const btCollisionObject* o) {
  return ClosestBoxHit(cb, o) || ClosestCompoundHit(cb, o) || ClosestSurfaceHit(cb, o);
}

// Nearest enabled Rigidbody at or above the entity (registered with the world).
Rigidbody* FindOwnerBody(Entity& entity);

}  // namespace engine::physics
