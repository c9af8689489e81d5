#pragma once
// On the player's car: turns the scene's direction arrow (the object named
// "WaypointArrow") towards the next route waypoint, and hides it when there is nothing to
// point to.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Statistics;

class WaypointArrow : public engine::Component {
 public:
  engine::Ref<Statistics> _stats;             // the car's progress
  engine::Ref<engine::Entity> waypointArrow;  // the arrow object of the scene
  float rotateSpeed = 5.0f;                   // share of the remaining turn per second (1/s); typical 5

  template <class V>
  void Visit(V& v) {
    v("rotateSpeed", rotateSpeed);
  }

  void OnCreate() override;
  void OnFrame() override;

 private:
  bool ShouldHide() const;
};

}  // namespace game
