#pragma once
// The time trial's lead-in: the player's car drives itself to the finish line, where the
// trial starts, the ghost recorder is fitted and the player takes over. Added by the race
// controller to the time-trial car; removes itself once the trial is under way.
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace game {

class TimeTrialConfig : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  void OnBegin() override;
  void OnTriggerEntered(engine::Collider& other) override;

 private:
  engine::Routine StartTimeTrial();
  bool starting_ = false;
};

}  // namespace game
