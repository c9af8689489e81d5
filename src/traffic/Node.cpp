/*
 * Gives each node its geometry: where a point lies along a connection, which way the path runs
 * there and how long it is. The instance methods look the connection up by index through
 * Connection() and hand curved ones to the static Bézier functions. A bad index or missing target
 * falls back to the node's own position or forward, or to zero length.
 */
#include "traffic/Node.h"

#include "core/Log.h"
#include "core/Random.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(Node);

using core::Vec3;

void Node::OnCreate() { ComputeConnectionLengths(); }

void Node::ComputeConnectionLengths() {
  // A connection without a target node keeps the length it already had. Lengths reflect node
  // positions at the time of the call, so moving a node later needs another run.
  for (NodeConnection& c : next) {
    if (!c.node) continue;
    const Vec3 p2 = c.node->position();
    // A spline without a control point is measured as a straight line, the same fallback
    // GetConnectionPoint and GetDirection use.
    if (c.type == NodeConnection::Type::Spline && c.p1) {
      c.connectionLength = GetConnectionLength(position(), c.p1->transform().position(), p2);
    } else {
      c.connectionLength = glm::length(p2 - position());
    }
  }
}

const NodeConnection* Node::Connection(int i) const {
  if (i < 0 || i >= static_cast<int>(next.size()) || !next[static_cast<size_t>(i)].node) return nullptr;
  return &next[static_cast<size_t>(i)];
}

Vec3 Node::GetConnectionPoint(int i, float t) const {
  const NodeConnection* c = Connection(i);
  if (c == nullptr) return position();
  const Vec3 p2 = c->node->position();
  if (c->type == NodeConnection::Type::Spline && c->p1)
    return GetPoint(position(), c->p1->transform().position(), p2, t);
  return glm::mix(position(), p2, glm::clamp(t, 0.0f, 1.0f));
}

Vec3 Node::GetDirection(int i, float t) const {
  const NodeConnection* c = Connection(i);
  if (c == nullptr) return transform().forward();
  const Vec3 p2 = c->node->position();
  if (c->type == NodeConnection::Type::Spline && c->p1)
    return GetDirection(position(), c->p1->transform().position(), p2, t);
  const Vec3 d = p2 - position();
  return glm::length(d) > 0.0f ? glm::normalize(d) : transform().forward();
}

float Node::GetConnectionLength(int n) const {
  const NodeConnection* c = Connection(n);
  return c == nullptr ? 0.0f : glm::length(c->node->position() - position());
}

Node* Node::GetNextNodeRandom() const {
  if (next.empty()) return nullptr;
  // The result is null when the drawn connection has no node, so callers must check it.
  return next[static_cast<size_t>(core::Random::Range(0, static_cast<int>(next.size())))].node.get();
}

Vec3 Node::GetPoint(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
  t = glm::clamp(t, 0.0f, 1.0f);
  const float u = 1.0f - t;
  return u * u * p0 + 2.0f * t * u * p1 + t * t * p2;
}

Vec3 Node::GetFirstDerivative(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
  return 2.0f * (1.0f - t) * (p1 - p0) + 2.0f * t * (p2 - p1);
}

Vec3 Node::GetDirection(Vec3 p0, Vec3 p1, Vec3 p2, float t) {
  const Vec3 d = GetFirstDerivative(p0, p1, p2, t);
  return glm::length(d) > 0.0f ? glm::normalize(d) : Vec3(0.0f);
}

// Adds up 100 short chords, so a bent curve comes out slightly shorter than its true arc.
float Node::GetConnectionLength(Vec3 p0, Vec3 p1, Vec3 p2) {
  float sum = 0.0f;
  for (int k = 0; k < 100; ++k) {
    const float t = static_cast<float>(k) * 0.01f;
    sum += glm::length(GetPoint(p0, p1, p2, t + 0.01f) - GetPoint(p0, p1, p2, t));
  }
  return sum;
}

}  // namespace game
