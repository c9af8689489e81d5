/*
 * Shows short notices by cloning a hidden template and removing the clones when their time is up.
 * OnBegin hides the template, AddMessage fills a clone and restacks the list, and OnFrame holds,
 * fades and destroys entries. Both work on messages, which must stay oldest first because the
 * restacking takes the row from the index.
 */
#include "menu/UIMessageFeed.h"

#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/scene/Clock.h"
#include "engine/scene/Scene.h"

namespace game {

VAROKETT_COMPONENT(UIMessageFeed);

void UIMessageFeed::OnCreate() { SetInstance(this); }

void UIMessageFeed::OnBegin() {
  if (!prefabObject) return;
  prefabMessage.rT = engine::Ref<engine::UIRect>(prefabObject->GetComponent<engine::UIRect>());
  prefabObject->SetActive(false);
}

void UIMessageFeed::AddMessage(const std::string& s) {
  if (!prefabObject) return;
  engine::Entity* copy = engine::Clone(*prefabObject, prefabObject->transform().parent());
  if (copy == nullptr) return;
  copy->SetActive(true);
  Message m;
  m.rT = engine::Ref<engine::UIRect>(copy->GetComponent<engine::UIRect>());
  m.cG = engine::Ref<engine::UIFadeGroup>(copy->GetComponent<engine::UIFadeGroup>());
  m.t = engine::Ref<engine::UIText>(copy->GetComponentInChildren<engine::UIText>());
  if (m.t) m.t->SetText(s);
  // Before OnBegin has run the cached rectangle is empty, so the template is asked directly.
  const engine::UIRect* from = prefabMessage.rT ? prefabMessage.rT.get() : prefabObject->GetComponent<engine::UIRect>();
  if (m.rT && from != nullptr) {
    m.rT->anchorMin = from->anchorMin;
    m.rT->anchorMax = from->anchorMax;
    m.rT->pivot = from->pivot;
    m.rT->sizeDelta = from->sizeDelta;
    m.rT->anchoredPosition = from->anchoredPosition;
  }
  copy->transform().SetLocalScale(prefabObject->transform().localScale());
  m.creationTime = static_cast<float>(clock().time);
  messages.push_back(m);

  if (messages.size() < 2 || from == nullptr) return;
  const float n = static_cast<float>(messages.size());
  for (size_t i = 0; i < messages.size(); ++i) {
    if (!messages[i].rT) continue;
    core::Vec2& at = messages[i].rT->anchoredPosition;
    // The newest sits at the template's height: with three messages the offsets are -80, -40 and
    // 0.
    at.y = from->anchoredPosition.y - (n - 1.0f - static_cast<float>(i)) * kRowStep;
  }
}

void UIMessageFeed::OnFrame() {
  const float now = static_cast<float>(clock().time);
  const float dt = clock().deltaTime;
  for (size_t i = 0; i < messages.size();) {
    Message& m = messages[i];
    if (now - m.creationTime < kHoldSeconds) {
      ++i;
      continue;
    }
    // Alpha falls by the elapsed seconds, so 1 takes about a second to reach 0; an entry with no
    // fade group is dropped as soon as the hold ends.
    if (m.cG && m.cG->alpha > 0.0f) {
      m.cG->alpha -= dt;
      ++i;
      continue;
    }
    // Faded out (or nothing to fade): the message goes; the others keep their places.
    if (m.rT) scene().Destroy(m.rT->entity());
    // The next entry slides into index i, so i is not advanced; m no longer refers to the removed
    // entry.
    messages.erase(messages.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace game
