/*
 * Fits node positions and straight connections to the ground by casting rays down onto
 * groundLayers. Snapping moves the nodes themselves; subdividing samples along each linear
 * connection and inserts cloned nodes where line and ground differ too much in height. Both start
 * from the nodes Network() returns.
 */
#include "traffic/TrafficSystem.h"

#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "traffic/Node.h"

namespace game {

VAROKETT_COMPONENT(TrafficSystem);

using core::Vec3;

namespace {
constexpr float kGroundRayLength = 1000.0f;  // m
}  // namespace

Vec3 TrafficSystem::GetGroundPos(Vec3 p) const {
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Of(scene());
  engine::RaycastHit hit;
  if (physics.Raycast(p + core::kVecUp * raycastOffset, -core::kVecUp, hit, kGroundRayLength, groundLayers,
                      engine::QueryTriggers::Ignore)) {
    return hit.point;
  }
  return p;
}

std::vector<Node*> TrafficSystem::Network() const {
  std::vector<Node*> nodes = scene().FindAllOfType<Node>(true);
  if (!root) return nodes;
  std::erase_if(nodes, [&](Node* n) { return &n->transform().root() != &root->transform(); });
  return nodes;
}

void TrafficSystem::SnapToGround() {
  for (Node* n : Network()) n->transform().SetPosition(GetGroundPos(n->position()));
  // Lengths are measured only once every move is done, as they depend on where both ends finish.
  // Nodes outside root are included, since their connections may lead to a node that moved.
  for (Node* n : scene().FindAllOfType<Node>(true)) n->ComputeConnectionLengths();
}

void TrafficSystem::SubdivideLinearToGround() {
  const std::vector<Node*> nodes = Network();
  for (Node* s : nodes) {
    for (size_t i = 0; i < s->next.size(); ++i) {
      if (s->next[i].type == NodeConnection::Type::Linear) SubdivideConnection(s, i);
    }
  }
}

void TrafficSystem::SubdivideConnection(Node* s, size_t i) {
  Node* end = s->next[i].node.get();
  if (end == nullptr) return;
  float d = glm::length(end->position() - s->position());
  float f = 0.0f;
  // One node per sample at most: ground that never matches its own point (a ledge within
  // raycastOffset above it) must not split the connection for ever.
  int budget = static_cast<int>(d / subdivisionDistance) + 1;
  while (f < 1.0f && d > 0.0f) {
    const Vec3 p = glm::mix(s->position(), end->position(), f);
    const Vec3 g = GetGroundPos(p);
    if (std::abs(p.y - g.y) > minHeightDifferenceDivision && budget-- > 0) {
      scene().BeginConstruction();
      engine::Entity* copy = engine::Clone(s->entity(), g, s->rotation(), s->transform().parent());
      scene().EndConstruction();
      Node* sub = copy != nullptr ? copy->GetComponent<Node>() : nullptr;
      if (sub == nullptr) return;
      copy->SetName("SubNode");
      // Repointed only after cloning: the walk goes on from the clone, whose own connection i must
      // still lead to end.
      s->next[i].node = engine::Ref<Node>(sub);
      s->ComputeConnectionLengths();
      sub->ComputeConnectionLengths();
      s = sub;
      d = glm::length(end->position() - s->position());
      // The step below then puts the next sample one subdivisionDistance past the new node, not on
      // it.
      f = 0.0f;
    }
    f += subdivisionDistance / d;
  }
}

}  // namespace game
