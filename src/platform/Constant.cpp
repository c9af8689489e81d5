#include "platform/Constant.h"

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "platform/PlatformScreens.h"
#include "platform/Widgets.h"

namespace game {

VAROKETT_COMPONENT(Constant);
VAROKETT_COMPONENT(RewardNode);

namespace {
constexpr int kScreensSortingOrder = 100;  // above every menu and HUD canvas
constexpr const char* kRewardSuccess = "RewardSuccess";

std::string Text(bool b) { return b ? "true" : "false"; }
}  // namespace

Constant* Constant::instance() { return instance_.get(); }

void Constant::OnCreate() {
  core::Log::Debug("Constant Start");
  if (!instance_) instance_ = engine::Ref<Constant>(this);
}

// The publisher hears that a track is loading when it offers rewarded videos.
void Constant::OnBegin() {
  shell_ = Utility::Existing();
  if (Utility* shell = shell_.get()) {
    eventLoadingListener_ = shell->onEventLoading.Add([this] {
      if (getReward()) changeState(2);
    });
  }
}

void Constant::OnDestroy() {
  if (Utility* shell = shell_.get()) shell->onEventLoading.Remove(eventLoadingListener_);
  if (instance_.get() == this) instance_.reset();
}

// No SDK is reachable from this build: outside test mode the cached fields are the answers.
int Constant::getStatus() {
  core::Log::Debug("getStatus" + std::to_string(nStatus));
  return isTest ? 0 : nStatus;
}

bool Constant::getAdProj() {
  core::Log::Debug("getAdProj" + Text(bAdProj));
  return isTest ? false : bAdProj;
}

bool Constant::getReward() {
  core::Log::Debug("getReward：" + Text(bReward));
  return isTest ? false : bReward;
}

std::string Constant::getChannel() {
  core::Log::Debug("getChannel：" + sChannel);
  return isTest ? "none" : sChannel;
}

int Constant::getAge() {
  core::Log::Debug("getAge：" + std::to_string(nAge));
  return isTest ? 18 : nAge;
}

int Constant::getPlan() {
  core::Log::Debug("getPlan" + std::to_string(nPlan));
  return isTest ? 0 : nPlan;
}

void Constant::exit() {
  core::Log::Debug("exit");
  if (isTest) scene().Quit();
}

// Where no SDK shows its pages, the game's own dialog stands in for them.
void Constant::moreGame() {
  core::Log::Debug("moreGame");
  if (PlatformScreens* s = screens()) s->OpenDialog("更多游戏", "更多好玩的游戏即将推出，敬请期待!");
}

void Constant::clickYS() {
  core::Log::Debug("clickYS");
  if (PlatformScreens* s = screens())
    s->OpenDialog("隐私政策",
                  "我们只在本机保存游戏进度与设置，不收集您的个人信息。完整条款见首次启动时的《隐私政策》。");
}

void Constant::clickAge() {
  core::Log::Debug("clickAge");
  if (PlatformScreens* s = screens())
    s->OpenDialog("适龄提示", "本游戏适合" + std::to_string(getAge()) + "岁以上的用户。请合理安排游戏时间。");
}
void Constant::openNativeIcon() { core::Log::Debug("openNativeIcon"); }
void Constant::closeNativeIcon() { core::Log::Debug("closeNativeIcon"); }
void Constant::wuchu() { core::Log::Debug("wuchu"); }

void Constant::openDialog(const std::string& s1, const std::string& s2) {
  core::Log::Debug("openDialog");
  if (PlatformScreens* s = screens()) s->OpenDialog(s1, s2);
}

void Constant::showTip(const std::string& s) {
  core::Log::Debug("showTip：" + s);
  if (PlatformScreens* screen = screens()) screen->ShowTip(s);
}

void Constant::changeState(int num) {
  core::Log::Debug("changeState " + std::to_string(num));
  // The SDK alone gives the numbers a meaning; there is none here to tell.
}

void Constant::openVideo(std::function<void()> call) {
  core::Log::Debug("openVideo");
  rewardEvent.RemoveAll();
  if (call) rewardEvent.Add(std::move(call));
  if (isTest) {
    rewardEvent.Invoke();
    return;
  }
  if (PlatformScreens* s = screens()) {
    s->OpenVideo([this] { DeliverReward(); });
  } else {
    rewardEvent.Invoke();
  }
}

// As the SDK does: the message goes to the receiver by its scene name; without a receiver
// the reward still reaches the bridge, so a watched video is never lost.
void Constant::DeliverReward() {
  engine::Entity* receiver = scene().Find(rewardReceiver);
  if (receiver != nullptr && receiver->SendMessage(kRewardSuccess)) return;
  core::Log::Warning("No reward receiver named \"" + rewardReceiver + "\"; the reward goes straight to the bridge");
  rewardEvent.Invoke();
}

PlatformScreens* Constant::screens() {
  if (isTest) return nullptr;
  if (PlatformScreens* s = screens_.get()) return s;
  engine::Entity& canvas = widgets::Canvas(scene(), &transform(), "PlatformScreens", kScreensSortingOrder);
  screens_ = &canvas.AddComponent<PlatformScreens>();
  return screens_.get();
}

void RewardNode::OnCreate() {
  ListenMessage(kRewardSuccess, [](std::string_view) {
    core::Log::Debug(kRewardSuccess);
    if (Constant* bridge = Constant::instance()) bridge->rewardEvent.Invoke();
  });
}

}  // namespace game
