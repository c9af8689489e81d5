#include "platform/Constant.h"

#include "core/Log.h"

namespace game {

VAROKETT_COMPONENT(Constant);

Constant* Constant::instance() { return instance_.get(); }

void Constant::OnCreate() { instance_ = engine::Ref<Constant>(this); }

void Constant::OnDestroy() {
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
