#pragma once
// The game's one bridge to the publisher's platform SDK: the store channel, whether
// rewarded videos are offered, and notices of what the game is doing. Every other part
// asks this component and never the SDK. This build has no SDK to call: in test mode (the
// default) it gives fixed answers; otherwise it answers from its fields, as the phone
// build does where the SDK is missing.
#include <string>

#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

class Utility;

class Constant : public engine::Component {
 public:
  bool isTest = true;             // fixed answers, no SDK calls
  int nStatus = 0;                // last answer of getStatus
  bool bAdProj = true;            // last answer of getAdProj
  bool bReward = true;            // last answer of getReward: rewarded videos offered
  int nPlan = 0;                  // last answer of getPlan
  std::string sChannel = "vivo";  // last answer of getChannel
  int nAge = 8;                   // last answer of getAge: age rating in years

  template <class V>
  void Visit(V& v) {
    v("isTest", isTest);
    v("nStatus", nStatus);
    v("bAdProj", bAdProj);
    v("bReward", bReward);
    v("nPlan", nPlan);
    v("sChannel", sChannel);
    v("nAge", nAge);
  }

  // The shared bridge (the last one created), or null when the scene has none.
  static Constant* instance();

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override;

  // Whether rewarded videos are offered (false in test mode).
  bool getReward();
  // Tells the SDK the game's state: 1 main menu, 2 a track loading, 3 game over, 5 paused.
  void changeState(int num);

 private:
  static inline engine::Ref<Constant> instance_;
  engine::Ref<Utility> shell_;  // whose event loads this bridge hears
  core::Event::ListenerId eventLoadingListener_ = 0;
};

}  // namespace game
