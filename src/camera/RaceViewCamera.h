#pragma once
// A plain camera for the racing scene until the player camera rig takes over: behind and
// above the player's car (the grid view), or high over the whole track (the overview used
// for track previews).
#include "core/Math.h"
#include "engine/scene/Component.h"

namespace game {

class RaceViewCamera : public engine::Component {
 public:
  static constexpr int kHookOrder = 100;  // after the cars moved this frame

  bool overview = false;  // look down on the whole active track instead of following the car
  float distance = 8.0f;  // behind the car (m), typical 8
  float height = 3.0f;    // above the car (m), typical 3
  float follow = 6.0f;    // how quickly the view catches up (1/s), typical 6

  template <class V>
  void Visit(V& v) {
    v("overview", overview);
    v("distance", distance);
    v("height", height);
    v("follow", follow);
  }

  void OnAfterFrame() override;

 private:
  void Overview();
  bool placed_ = false;
};

}  // namespace game
