#include "platform/Constant.h"

#include "core/Log.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"

namespace game {

VAROKETT_COMPONENT(Constant);

Constant* Constant::instance() { return instance_.get(); }

void Constant::OnCreate() { instance_ = engine::Ref<Constant>(this); }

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

bool Constant::getReward() {
  core::Log::Debug(std::string("getReward：") + (bReward ? "true" : "false"));
  if (isTest) return false;
  return bReward;  // no SDK here: the configured answer stands
}

void Constant::changeState(int num) {
  core::Log::Debug("changeState " + std::to_string(num));
  // No SDK here to tell.
}

}  // namespace game
