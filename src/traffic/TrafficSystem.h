#pragma once
// Authoring operations that fit a traffic network to the ground while a track is built:
// nodes dropped onto the ground below them, and straight connections split wherever
// they would float above or cut into it. Nothing calls them during play; their result
// is saved with the network.
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Node;

class TrafficSystem : public engine::Component {
 public:
  engine::Ref<engine::Entity> root;          // when set, only nodes under this top-level object are touched
  unsigned groundLayers = 0;                 // what counts as ground (bit mask)
  float raycastOffset = 1.0f;                // the ground ray starts this far above the point (m)
  float subdivisionDistance = 1.0f;          // straight connections are sampled this often (m)
  float minHeightDifferenceDivision = 0.1f;  // more off the ground than this gets a node (m)

  template <class V>
  void Visit(V& v) {
    v("root", root);
    v("groundLayers", groundLayers);
    v("raycastOffset", raycastOffset, engine::Within{0.0, 1000.0});
    v("subdivisionDistance", subdivisionDistance, engine::Within{0.01, 1000.0});
    v("minHeightDifferenceDivision", minHeightDifferenceDivision, engine::Within{0.0, 1000.0});
  }

  // The ground point below p, or p itself when there is no ground within 1000 m.
  core::Vec3 GetGroundPos(core::Vec3 p) const;
  void SnapToGround();
  void SubdivideLinearToGround();

  // The nodes these operations touch, in hierarchy order.
  std::vector<Node*> Network() const;

 private:
  void SubdivideConnection(Node* start, size_t connection);
};

}  // namespace game
