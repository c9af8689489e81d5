#pragma once
// What every traffic vehicle shares: the spawner places it on the node network through
// Setup, and stop zones and traffic lights hold and release it through ToggleStop.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class Node;

class PathWalker : public engine::Component {
 public:
  bool stopped = false;  // held by a stop zone or a red light

  template <class V>
  void Visit(V& v) {
    v("stopped", stopped);
  }

  // Called once by the spawner right after the vehicle is made.
  virtual void Setup(Node& /*node*/) {}
  // True when the vehicle enters a holding zone, false when it leaves or the light turns green.
  virtual void ToggleStop(bool stop) { stopped = stop; }
};

}  // namespace game
