#pragma once
// A feed of short messages: each new one appears at the template's place and pushes the
// older ones down; each stays 5 s, then fades out over about a second and goes.
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIFadeGroup.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace game {

class UIMessageFeed : public engine::Component, public engine::SceneSingleton<UIMessageFeed> {
 public:
  static constexpr float kHoldSeconds = 5.0f;  // shown at full opacity before fading
  static constexpr float kRowStep = 40.0f;     // layout units between stacked messages

  struct Message {
    engine::Ref<engine::UIRect> rT;
    engine::Ref<engine::UIText> t;
    engine::Ref<engine::UIFadeGroup> cG;
    float creationTime = 0.0f;  // scaled time at creation (s)
  };

  engine::Ref<engine::Entity> prefabObject;  // the template message: a text with a rectangle and a fade group
  Message prefabMessage;                     // the template's rectangle
  std::vector<Message> messages;             // oldest first

  template <class V>
  void Visit(V& v) {
    v("prefabObject", prefabObject);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnDestroy() override { ClearInstance(this); }
  void OnFrame() override;

  void AddMessage(const std::string& s);
};

}  // namespace game
