#pragma once
// The game's one bridge to the publisher's platform SDK: the store channel, whether
// rewarded videos are offered, the player's age rating, rewarded videos, toasts, dialogs
// and notices of what the game is doing. Every other part asks this component and never
// the SDK. In test mode (the default) it gives fixed answers and shows nothing. Otherwise,
// where no SDK can be reached (this desktop build), it answers from its fields and the
// game draws what the SDK would show itself (PlatformScreens): the toast, the dialog, and
// a placeholder video whose end delivers "RewardSuccess" to the receiver as the SDK does.
#include <functional>
#include <string>

#include "core/Event.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace game {

class Utility;
class PlatformScreens;

class Constant : public engine::Component {
 public:
  bool isTest = true;                         // fixed answers, no SDK calls
  int nStatus = 0;                            // last answer of getStatus
  bool bAdProj = true;                        // last answer of getAdProj
  bool bReward = true;                        // last answer of getReward: rewarded videos offered
  int nPlan = 0;                              // last answer of getPlan
  std::string sChannel = "vivo";              // last answer of getChannel
  int nAge = 8;                               // last answer of getAge: age rating in years
  std::string rewardReceiver = "RewardNode";  // scene name of the object the SDK sends "RewardSuccess" to
  core::Event rewardEvent;                    // a rewarded video was watched to the end

  template <class V>
  void Visit(V& v) {
    v("isTest", isTest);
    v("nStatus", nStatus);
    v("bAdProj", bAdProj);
    v("bReward", bReward);
    v("nPlan", nPlan);
    v("sChannel", sChannel);
    v("nAge", nAge);
    v("rewardReceiver", rewardReceiver);
  }

  // The shared bridge (the first one created while none exists), or null.
  static Constant* instance();

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override;

  int getStatus();
  bool getAdProj();
  // Whether rewarded videos are offered (false in test mode).
  bool getReward();
  std::string getChannel();
  int getAge();
  int getPlan();

  void exit();
  void moreGame();
  void clickYS();
  void clickAge();
  void openDialog(const std::string& s1, const std::string& s2);
  void showTip(const std::string& s);
  // Tells the SDK the game's state: 1 main menu, 2 a track loading, 3 game over, 5 paused.
  void changeState(int num);
  void openNativeIcon();
  void closeNativeIcon();
  void wuchu();
  // Asks for a rewarded video; `call` runs once it has been watched to the end. Only the
  // latest request can be rewarded.
  void openVideo(std::function<void()> call);

  // The screens standing in for the SDK's (made on first use); null in test mode.
  PlatformScreens* screens();

 private:
  void DeliverReward();

  static inline engine::Ref<Constant> instance_;
  engine::Ref<Utility> shell_;  // whose event loads this bridge hears
  engine::Ref<PlatformScreens> screens_;
  core::Event::ListenerId eventLoadingListener_ = 0;
};

// The persistent receiver the SDK addresses by name: its "RewardSuccess" message fires the
// bridge's rewardEvent.
class RewardNode : public engine::Component {
 public:
  template <class V>
  void Visit(V&) {}

  void OnCreate() override;
};

}  // namespace game
