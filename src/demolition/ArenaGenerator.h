#pragma once
// Builds the demolition scene's arenas from their descriptions and hands them to the
// scene's TrackLoader as track records: the roaming points are the record's path
// container, the spawn points its spawn-point container. Only the arena a derby loads is
// built, when it loads it.
#include <string>
#include <vector>

#include "demolition/ArenaDescription.h"
#include "engine/scene/Component.h"
#include "race/TrackLoader.h"

namespace game {

class ArenaGenerator : public engine::Component {
 public:
  static constexpr int kHookOrder = -100;

  std::vector<std::string> arenas;  // resource paths of the descriptions, in arena order ("Arenas/Bowl")

  template <class V>
  void Visit(V& v) {
    v("arenas", arenas);
  }

  void OnCreate() override;
};

// Builds one arena's objects under a new root and returns its record.
Track BuildArena(engine::Scene& scene, const ArenaDescription& description, int index);

}  // namespace game
