#pragma once
// Fills the node network below it with traffic: `amount` copies of its vehicle templates,
// each set up on a random node. Says how many it made in the run report.
#include <vector>

#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"

namespace game {

class TrafficSpawner : public engine::Component {
 public:
  std::vector<engine::AssetRef<engine::EntityTemplate>> vehicles;  // each carries a PathWalker on its root
  int amount = 10;                                                 // vehicles to make

  template <class V>
  void Visit(V& v) {
    v("vehicles", vehicles);
    v("amount", amount, engine::Within{0.0, 1000.0});
  }

  void OnBegin() override;
  // Makes `amount` vehicles on the network; returns how many it made.
  int Spawn();
};

}  // namespace game
