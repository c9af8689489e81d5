/*
 * Builds small scenes inside a TestWorld and returns references to the components it adds, which
 * the tests then set up further or call directly. Order matters: Link has to give a node its
 * connection before Place runs, because Place reads that node's first connection and its length
 * without checking that there is one.
 */
#pragma once
// Small traffic scenes: a straight road of nodes and walkers placed on it by hand.
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Transform.h"
#include "engine/testing/TestWorld.h"
#include "traffic/Node.h"
#include "traffic/PathWalkerCar.h"
#include "traffic/StopZone.h"

namespace traffic_test {

inline constexpr int kTrafficLayer = 16;
// Layers 0, 8 and 16 as bits. Bit 16 matches kTrafficLayer, so walkers notice one another and can
// queue.
inline constexpr unsigned kSeesWalkersAndCars = (1u << 0) | (1u << 8) | (1u << 16);

inline game::Node& MakeNode(engine::TestWorld& w, const std::string& name, core::Vec3 at) {
  engine::Entity& e = w.Create(name);
  e.transform().SetPosition(at);
  return e.AddComponent<game::Node>();
}

inline void Link(game::Node& from, game::Node& to) {
  game::NodeConnection c;
  c.node = engine::Ref<game::Node>(&to);
  from.next.push_back(c);
  // Lengths are computed after the new connection is in the list, so it gets one too; Place
  // divides by it.
  from.ComputeConnectionLengths();
}

// A car-sized kinematic walker as the traffic templates make it.
inline game::PathWalkerCar& MakeWalker(engine::TestWorld& w, const std::string& name) {
  engine::Entity& e = w.Create(name);
  e.SetLayer(kTrafficLayer);
  auto& body = e.AddComponent<engine::Rigidbody>();
  body.mass = 1300.0f;
  body.useGravity = false;
  body.isKinematic = true;
  body.constraints = engine::kFreezeAll;
  body.sleepThreshold = 0.0f;
  e.AddComponent<engine::BoxCollider>().size = {1.8f, 1.3f, 4.5f};
  auto& walker = e.AddComponent<game::PathWalkerCar>();
  walker.stopFor = kSeesWalkersAndCars;
  return walker;
}

// Puts a walker `distance` metres along `from`'s first connection, driving at `speed`.
inline void Place(game::PathWalkerCar& walker, game::Node& from, float distance, float speed) {
  walker.n = engine::Ref<game::Node>(&from);
  walker.nodeConnectionIndex = 0;
  // The length is set before t, which is the share of the connection already covered: 20 m along a
  // 300 m connection gives t = 0.067. Position and heading below both come from that t.
  walker.tD = from.next[0].connectionLength;
  walker.distance = distance;
  walker.t = distance / walker.tD;
  walker.speedMax = speed;
  walker.speedCur = speed;
  walker.speedTarget = speed;
  walker.state = game::PathWalkerCar::State::Driving;
  const core::Vec3 p = from.GetConnectionPoint(0, walker.t);
  walker.transform().SetPosition(p);
  walker.transform().SetRotation(core::Facing(from.GetDirection(0, walker.t)));
}

// A lane-sized stop zone, its trigger on.
inline game::StopZone& MakeZone(engine::TestWorld& w, const std::string& name, core::Vec3 at) {
  engine::Entity& e = w.Create(name);
  e.transform().SetPosition(at);
  auto& box = e.AddComponent<engine::BoxCollider>();
  box.size = {3, 2, 4};
  box.SetTrigger(true);
  return e.AddComponent<game::StopZone>();
}

inline engine::Contact HitAt(float speed) {
  engine::Contact c;
  c.relativeVelocity = {speed, 0.0f, 0.0f};
  return c;
}

}  // namespace traffic_test
