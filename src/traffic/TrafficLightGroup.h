#pragma once
// Traffic lights that give the right of way to one group of stop zones at a time: each
// group is green for its activeFor seconds, then every group is red for switchTime
// seconds, then the next group turns green. Runs on game time.
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class StopZone;

class TrafficLightGroup : public engine::Component {
 public:
  struct Group {
    std::vector<engine::Ref<StopZone>> lights;
    float activeFor = 10.0f;   // seconds green, typical 8-15
    double activeSince = 0.0;  // game time it last turned green (s)

    template <class V>
    void Visit(V& v) {
      v("lights", lights);
      v("activeFor", activeFor, engine::Within{0.0, 3600.0});
      v("activeSince", activeSince);
    }
  };

  std::vector<Group> groups;
  int active = 0;           // the group with the right of way
  float switchTime = 2.0f;  // all red between two groups (s), typical 2-3

  template <class V>
  void Visit(V& v) {
    v("groups", groups);
    v("active", active);
    v("switchTime", switchTime, engine::Within{0.0, 3600.0});
  }

  void OnBegin() override;
  void OnFrame() override;

 private:
  static void SetGroup(Group& group, bool green);
};

}  // namespace game
