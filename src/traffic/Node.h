#pragma once
// A node of the traffic and path-following graph, with straight and curved (quadratic
// Bézier) connections to the next nodes.
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Node;

struct NodeConnection {
  enum class Type { Linear = 0, Spline = 1 };

  Type type = Type::Linear;        // straight or curved
  engine::Ref<engine::Entity> p1;  // control point of a curved connection
  engine::Ref<Node> node;          // where this connection leads
  float connectionLength = 0.0f;   // metres along the connection, computed when the node is created

  template <class V>
  void Visit(V& v) {
    v("type", type);
    v("p1", p1);
    v("node", node);
    v("connectionLength", connectionLength);
  }
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::NodeConnection::Type, {game::NodeConnection::Type::Linear, "Linear"},
                    {game::NodeConnection::Type::Spline, "Spline"});

namespace game {

class Node : public engine::Component {
 public:
  std::vector<NodeConnection> next;  // connections leaving this node

  template <class V>
  void Visit(V& v) {
    v("next", next);
  }

  void OnCreate() override;

  core::Vec3 position() const { return transform().position(); }
  core::Quat rotation() const { return transform().rotation(); }

  core::Vec3 GetConnectionPoint(int i, float t) const;
  core::Vec3 GetDirection(int i, float t) const;
  // Straight distance to connection n's node, whatever the connection's type.
  float GetConnectionLength(int n) const;
  Node* GetNextNodeRandom() const;

  // Recomputes every connection's length (also run when the node is created).
  void ComputeConnectionLengths();

  static core::Vec3 GetPoint(core::Vec3 p0, core::Vec3 p1, core::Vec3 p2, float t);
  static core::Vec3 GetFirstDerivative(core::Vec3 p0, core::Vec3 p1, core::Vec3 p2, float t);
  static core::Vec3 GetVelocity(core::Vec3 p0, core::Vec3 p1, core::Vec3 p2, float t) {
    return GetFirstDerivative(p0, p1, p2, t);
  }
  static core::Vec3 GetDirection(core::Vec3 p0, core::Vec3 p1, core::Vec3 p2, float t);
  static float GetConnectionLength(core::Vec3 p0, core::Vec3 p1, core::Vec3 p2);

 private:
  const NodeConnection* Connection(int i) const;
};

}  // namespace game
