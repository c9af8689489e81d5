#pragma once
// A trigger volume on the route that racers register as they pass: a speed trap (adds the
// car's speed to its speed record) or a time checkpoint (adds time to the racer's clock).
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Checkpoint : public engine::Component {
 public:
  enum class CheckpointType { Speedtrap = 0, TimeCheckpoint = 1 };

  CheckpointType checkpointType = CheckpointType::Speedtrap;  // what passing it does
  float timeToAdd = 10.0f;  // seconds added to the clock by a time checkpoint, typical 10

  template <class V>
  void Visit(V& v) {
    v("checkpointType", checkpointType);
    v("timeToAdd", timeToAdd);
  }
};

// Lists a track's checkpoints for the editor view; the race reads the container's children.
class CheckpointContainer : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Entity>> checkpoints;

  template <class V>
  void Visit(V& v) {
    v("checkpoints", checkpoints);
  }
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::Checkpoint::CheckpointType, {game::Checkpoint::CheckpointType::Speedtrap, "Speedtrap"},
                    {game::Checkpoint::CheckpointType::TimeCheckpoint, "TimeCheckpoint"});
