/*
 * Forwards SDK requests to static methods of a host bridge class through Call, the one place that
 * handles a missing class or an exception. OnCreate settles which instance is shared and fetches
 * the activity that InitSDK passes on.
 */
#include "platform/XiaoMiLoginMgr.h"

#include <stdexcept>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"

VAROKETT_COMPONENT(game::XiaoMiLoginMgr);

namespace game {

XiaoMiLoginMgr* XiaoMiLoginMgr::ins() { return ins_.get(); }

XiaoMiLoginMgr& XiaoMiLoginMgr::Ensure(engine::Scene& scene) {
  if (XiaoMiLoginMgr* mgr = ins()) return *mgr;
  engine::Entity& e = scene.CreateEntity("XiaoMiLoginMgr");
  return e.AddComponent<XiaoMiLoginMgr>();
}

void XiaoMiLoginMgr::OnCreate() {
  // A duplicate removes its own entity and returns at once, leaving the first instance registered.
  if (ins_ && ins_.get() != this) {
    scene().DestroyNow(entity());
    return;
  }
  ins_ = this;
  if (entity().transform().parent() == nullptr) entity().KeepOnLoad();
  current = HostBridge::CurrentActivity();
  _plugin = HostBridge::FindClass(kBridgeClass);
}

void XiaoMiLoginMgr::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the shared instance.
  if (ins_.get() == this) ins_.reset();
}

void XiaoMiLoginMgr::Call(const char* method, const std::vector<std::string>& args) {
  // Looks again on each call while the class is still unfound.
  if (!_plugin) _plugin = HostBridge::FindClass(kBridgeClass);
  if (!_plugin) {
    core::Log::Info("Can't find XiaoMiBridge");
    return;
  }
  try {
    _plugin->CallStatic(method, args);
  } catch (const std::exception& e) {
    core::Log::Info(entity().name() + " init error: " + e.what());
  }
}

void XiaoMiLoginMgr::InitSDK() { Call("Init", {current}); }
void XiaoMiLoginMgr::XiaoMiAgreenPrivacy() { Call("AgreenPrivacy", {}); }
void XiaoMiLoginMgr::XiaoMiQuit() { Call("setExitClickListener", {}); }

}  // namespace game
