#pragma once
// The store's account SDK, started once the player has accepted the privacy terms. One
// shared instance kept across scene loads; a missing bridge class is only logged and the
// game goes on without the store SDK.
#include <memory>
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "platform/HostBridge.h"

namespace game {

class XiaoMiLoginMgr : public engine::Component {
 public:
  static constexpr const char* kBridgeClass = "com.zvq.xiaomi.XiaoMiBridge";

  template <class V>
  void Visit(V&) {}

  static XiaoMiLoginMgr* ins();
  // The shared instance, made on a kept object when none exists.
  static XiaoMiLoginMgr& Ensure(engine::Scene& scene);

  void OnCreate() override;
  void OnDestroy() override;

  void InitSDK();
  void XiaoMiAgreenPrivacy();
  void XiaoMiQuit();

 private:
  void Call(const char* method, const std::vector<std::string>& args);

  std::shared_ptr<HostClass> _plugin;  // the store bridge class, or null
  std::string current;                 // the host activity
  static inline engine::Ref<XiaoMiLoginMgr> ins_;
};

}  // namespace game
