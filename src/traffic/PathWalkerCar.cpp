#include "traffic/PathWalkerCar.h"

#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "traffic/TrafficLayers.h"

namespace game {

VAROKETT_COMPONENT(PathWalkerCar);
VAROKETT_COMPONENT(PathWalkerContinueAfterCollision);

using core::Vec3;

namespace {

constexpr float kSpawnSpread = 0.95f;        // set-up places it up to this fraction along its connection
constexpr float kSetupLookAhead = 0.01f;     // and faces the point this much further on
constexpr double kLostCarHoldSeconds = 2.0;  // keeps its following speed this long after losing the car ahead
constexpr double kCrashWaitSeconds = 3.0;    // a crashed walker lies still this long
constexpr float kCornerSpeed = 5.0f;         // what a turning walker's target speed is pulled towards (m/s)
constexpr float kCornerPull = 0.25f;         // by this fraction each turning frame
constexpr float kCloseFollowFactor = 1.2f;   // within this many minimum distances it follows slowly
constexpr float kFarFollowSpeed = 0.975f;    // fraction of the lead's speed when further away
constexpr float kNearFollowSpeed = 0.75f;    // and when close
constexpr float kTurnRateFactor = 4.0f;      // degrees per second for each degree off the path
constexpr float kStraightAngle = 0.01f;      // below this (degrees) float noise, not a bend
constexpr float kContinueArrival = 0.1f;     // back within this of the hit position it drives on (m)
constexpr float kContinuePull = 2.0f;        // fraction per second of the way back it is pulled
constexpr float kWreckSleepSpeed = 0.05f;    // a wreck slower than this may sleep (m/s)
constexpr int kMaxHopsPerFrame = 64;         // a ring of zero-length connections must not hang the frame

}  // namespace

void PathWalkerCar::OnCreate() {
  rb = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
  transform().SetParent(nullptr, true);
}

bool PathWalkerCar::ChooseConnection() {
  if (!n || n->next.empty()) {
    if (!lost_)
      core::Log::Warning("Node " + (n ? n->entity().name() : std::string("(none)")) + " has no connection; " +
                         entity().name() + " stays where it is");
    lost_ = true;
    return false;
  }
  nodeConnectionIndex = core::Random::Range(0, static_cast<int>(n->next.size()));
  const NodeConnection& c = n->next[static_cast<size_t>(nodeConnectionIndex)];
  if (!c.node) {
    if (!lost_) {
      core::Log::Warning("Node " + n->entity().name() + " connection " + std::to_string(nodeConnectionIndex) +
                         " leads to no node; " + entity().name() + " stays where it is");
    }
    lost_ = true;
    return false;
  }
  tD = c.connectionLength;
  return true;
}

void PathWalkerCar::Setup(Node& node) {
  // The spread is drawn from the authored speeds, so a walker set up again is not spread twice.
  if (!setUp_) {
    authoredSpeedMax_ = speedMax;
    authoredAcceleration_ = speedAcceleration;
    setUp_ = true;
  }
  speedMax = authoredSpeedMax_;
  speedAcceleration = authoredAcceleration_;
  n = engine::Ref<Node>(&node);
  lost_ = false;
  if (!ChooseConnection()) return;
  const float r = core::Random::Range(0.0f, kSpawnSpread);
  t = r;
  distance = r * tD;
  speedMax = core::Random::Range(0.5f * speedMax, 1.5f * speedMax);
  speedCur = speedMax;
  transform().SetPosition(n->GetConnectionPoint(nodeConnectionIndex, t) + pathOffset);
  t += kSetupLookAhead;
  distance = t * tD;
  const Vec3 ahead = n->GetConnectionPoint(nodeConnectionIndex, t) + pathOffset;
  transform().LookAt(ahead);
  transform().SetPosition(ahead);
  state = State::Driving;
  speedAcceleration *= core::Random::Range(0.9f, 1.1f);
}

void PathWalkerCar::ToggleStop(bool s) {
  PathWalker::ToggleStop(s);
  speedTarget = 0.0f;
  speedCur = 0.0f;
}

void PathWalkerCar::OnFrame() {
  // A crashed walker keeps its crash state inside a stop zone, or it would never get up.
  if (stopped && !stop) state = State::Blocked;
  if (stop) {
    ApplyCrashWait();
    return;
  }
  if (stopped || lost_ || !n) return;
  const float dt = clock().deltaTime;
  LookAhead();
  UpdateSpeed(dt);
  if (speedCur == 0.0f || state == State::Blocked) return;
  Advance(speedCur * dt);
  if (lost_) return;
  engine::Transform& tr = transform();
  const Vec3 p = PathPoint() + pathOffset;
  const Vec3 toPoint = p - tr.position();
  angle = core::Angle(tr.forward(), toPoint);
  rotSpeed = kTurnRateFactor * angle;
  if (angle > kStraightAngle) speedTarget = core::Lerp(speedTarget, kCornerSpeed, kCornerPull);
  // On a straight, once it faces its point the turn is nothing: skipped while the rotation
  // is still the one it set itself (a crash or a caller may have tilted it since).
  const bool aligned = angle <= kStraightAngle && tr.rotation() == turnedTo_;
  if (!aligned && glm::length(toPoint) > 1e-6f) {
    tr.SetRotation(
        core::TurnTowards(tr.rotation(), core::Facing(toPoint, core::kVecUp), dt * rotSpeed * rotSpeedFactor));
    turnedTo_ = tr.rotation();
  }
  tr.SetPosition(p);
  SpinWheels(dt);
}

void PathWalkerCar::LookAhead() {
  following = {};
  engine::PhysicsWorld* physics = scene().GetSystem<engine::PhysicsWorld>();
  if (physics == nullptr) return;
  const engine::Transform& tr = transform();
  const double now = clock().time;
  // The ray starts inside the car's own body, which must not count as what is ahead. As a
  // fan of one it gathers only what is near and on the seen layers, so it costs little in a
  // town full of scenery.
  const engine::PhysicsWorld::FanRay ray{tr.forward(), 2.0f * minVehicleDistance};
  if (physics->RaycastFanIgnoring(entity(), tr.position(), &ray, 1, &hit, stopFor, engine::QueryTriggers::Ignore) !=
      0) {
    engine::Entity& root = hit.entity()->transform().root().entity();
    PathWalkerCar* ahead = root.GetComponent<PathWalkerCar>();
    const float gap = glm::length(root.transform().position() - tr.position());
    if (ahead != nullptr && ahead != this && gap > minVehicleDistance) {
      following = engine::Ref<PathWalkerCar>(ahead);
      const float factor = gap > kCloseFollowFactor * minVehicleDistance ? kFarFollowSpeed : kNearFollowSpeed;
      speedTarget = ahead->speedCur * factor;
      carInFront = now;
      state = State::Following;
    } else {
      speedTarget = 0.0f;
      state = State::Blocked;
    }
    return;
  }
  if (now - carInFront > kLostCarHoldSeconds) {
    state = State::Driving;
    speedTarget = speedMax;
  }
}

void PathWalkerCar::UpdateSpeed(float dt) {
  if (speedTarget > speedCur) {
    speedCur = core::MoveTowards(speedCur, speedTarget, speedAcceleration * dt);
  } else {
    speedCur = core::MoveTowards(speedCur, speedTarget, speedTarget);
  }
}

void PathWalkerCar::Advance(float metres) {
  distance += metres;
  for (int hops = 0; distance >= tD && hops < kMaxHopsPerFrame; ++hops) {
    const NodeConnection& c = n->next[static_cast<size_t>(nodeConnectionIndex)];
    const float passed = tD;
    n = c.node;
    if (!ChooseConnection()) return;
    distance -= passed;
  }
  t = tD > 0.0f ? distance / tD : 0.0f;
}

Vec3 PathWalkerCar::PathPoint() {
  if (corners_.node != n.get() || corners_.index != nodeConnectionIndex) {
    corners_.node = n.get();
    corners_.index = nodeConnectionIndex;
    const bool inRange = nodeConnectionIndex >= 0 && nodeConnectionIndex < static_cast<int>(n->next.size());
    const NodeConnection* c = inRange ? &n->next[static_cast<size_t>(nodeConnectionIndex)] : nullptr;
    if (c != nullptr && !c->node) c = nullptr;
    corners_.p0 = n->position();
    corners_.p2 = c != nullptr ? c->node->position() : corners_.p0;
    corners_.curved = c != nullptr && c->type == NodeConnection::Type::Spline && c->p1;
    corners_.p1 = corners_.curved ? c->p1->transform().position() : corners_.p0;
  }
  if (corners_.curved) return Node::GetPoint(corners_.p0, corners_.p1, corners_.p2, t);
  return glm::mix(corners_.p0, corners_.p2, glm::clamp(t, 0.0f, 1.0f));
}

void PathWalkerCar::SpinWheels(float dt) {
  // One turn for all three, about each wheel's own X axis.
  const core::Quat turn = glm::angleAxis(glm::radians(speedCur * dt * wheelRotationFactor), core::kVecRight);
  for (auto* wheel : {&wheelsFL, &wheelsFR, &wheelsR}) {
    if (*wheel) (*wheel)->transform().SetLocalRotation((*wheel)->transform().localRotation() * turn);
  }
}

void PathWalkerCar::ApplyCrashWait() {
  if (state != State::Crashed || clock().time - collisionTime <= kCrashWaitSeconds) return;
  if (glm::length(transform().position() - collisionPos) < maxContinueDistance) {
    // One pull at a time: a pull from an earlier crash that is still going takes this one on.
    if (GetComponent<PathWalkerContinueAfterCollision>() == nullptr) {
      entity().AddComponent<PathWalkerContinueAfterCollision>();
    }
    state = State::CrashedContinue;
  } else {
    // Pushed too far from its path: it stays a loose wreck, which comes to rest like any
    // loose body once still (a driving walker never sleeps, so its triggers always see it).
    if (rb) rb->SetSleepThreshold(kWreckSleepSpeed);
    scene().Destroy(*this);
  }
}

void PathWalkerCar::OnContact(const engine::Contact& contact) {
  if (glm::length(contact.relativeVelocity) < stopForce) return;
  const bool alreadyDown = stop;
  stop = true;
  if (rb) {
    rb->SetKinematic(false);
    rb->SetConstraints(engine::kFreezeNone);
    rb->SetUseGravity(true);
    // The step that reported the hit met a locked body, which gave nothing: the car is
    // knocked the way it was hit, as if the two had moved on together.
    const float other = contact.rigidbody != nullptr ? contact.rigidbody->mass : 0.0f;
    if (other > 0.0f) rb->SetVelocity(rb->velocity() + contact.relativeVelocity * (other / (other + rb->mass)));
  }
  entity().SetLayer(kDefaultLayer);
  // A car hit again while down keeps the place it left its path: measured from wherever the
  // later hit caught it, a car thrown far would be pulled back there and then jump to its path.
  if (!alreadyDown) collisionPos = transform().position();
  state = State::Crashed;
  collisionTime = clock().time;
}

void PathWalkerCar::ContinueAfterCollision() {
  state = State::Driving;
  stop = false;
  entity().SetLayer(TrafficLayer(scene()));
  if (rb) {
    rb->SetUseGravity(false);
    rb->SetConstraints(engine::kFreezeAll);
    // A locked body would still drift at the speed it had, so that speed goes too.
    rb->SetVelocity(Vec3(0.0f));
    rb->SetAngularVelocity(Vec3(0.0f));
    rb->SetKinematic(true);
  }
}

// ---- the pull back to the path ----------------------------------------------------

void PathWalkerContinueAfterCollision::OnBegin() { c = engine::Ref<PathWalkerCar>(GetComponent<PathWalkerCar>()); }

void PathWalkerContinueAfterCollision::OnFrame() {
  // Hit again while being pulled, the car lies still for a new wait first.
  if (!c || c->state != PathWalkerCar::State::CrashedContinue) {
    scene().Destroy(*this);
    return;
  }
  engine::Transform& tr = transform();
  tr.SetPosition(core::Lerp(tr.position(), c->collisionPos, kContinuePull * clock().deltaTime));
  if (glm::length(tr.position() - c->collisionPos) < kContinueArrival) {
    scene().Destroy(*this);
    c->ContinueAfterCollision();
  }
}

}  // namespace game
