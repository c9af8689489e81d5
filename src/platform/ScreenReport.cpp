#include "platform/ScreenReport.h"

#include "core/RunReport.h"
#include "engine/data/Reflection.h"
#include "engine/render/Screen.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"

VAROKETT_COMPONENT(game::ScreenReport);

namespace game {

namespace {

void Collect(const engine::Entity& e, bool root, std::vector<std::string>& out) {
  if (!e.activeInHierarchy()) return;
  if (!root && e.GetComponent<ScreenReport>() != nullptr) return;
  if (const auto* t = e.GetComponent<engine::UIText>(); t != nullptr && t->enabled() && !t->text.empty())
    out.push_back(t->text);
  for (const engine::Transform* child : e.transform().children()) Collect(child->entity(), false, out);
}

// The first text shown on or under a button, or its name when it shows none.
std::string ButtonLabel(const engine::Entity& e) {
  if (const auto* t = e.GetComponent<engine::UIText>(); t != nullptr && t->enabled() && !t->text.empty())
    return t->text;
  for (const engine::Transform* child : e.transform().children()) {
    if (!child->entity().activeInHierarchy()) continue;
    std::string label = ButtonLabel(child->entity());
    if (label != child->entity().name()) return label;
  }
  return e.name();
}

void CollectButtons(const engine::Entity& e, bool root, nlohmann::json& out) {
  if (!e.activeInHierarchy()) return;
  if (!root && e.GetComponent<ScreenReport>() != nullptr) return;
  const auto* button = e.GetComponent<engine::UIButton>();
  const auto* rect = e.GetComponent<engine::UIRect>();
  if (button != nullptr && rect != nullptr && button->isActiveAndEnabled() && button->IsInteractable()) {
    // Window points from the top left, as a tool driving the window clicks them.
    const core::Rect& r = rect->screenRect();
    const float ppp = engine::Screen::PixelsPerPoint();
    const float x = (r.x + r.width * 0.5f) / ppp;
    const float y = (static_cast<float>(engine::Screen::Height()) - (r.y + r.height * 0.5f)) / ppp;
    out.push_back({{"text", ButtonLabel(e)}, {"at", {static_cast<int>(x), static_cast<int>(y)}}});
  }
  for (const engine::Transform* child : e.transform().children()) CollectButtons(child->entity(), false, out);
}

}  // namespace

nlohmann::json ScreenReport::ShownButtons() {
  scene().GetOrAddSystem<engine::UISystem>().Layout(engine::Screen::Width(), engine::Screen::Height());
  nlohmann::json buttons = nlohmann::json::array();
  CollectButtons(entity(), true, buttons);
  return buttons;
}

const std::string& ScreenReport::ReportedName() const { return screenName.empty() ? entity().name() : screenName; }

std::vector<std::string> ScreenReport::ShownTexts() const {
  std::vector<std::string> texts;
  Collect(entity(), true, texts);
  return texts;
}

void ScreenReport::OnAfterFrame() {
  if (!pending_ && !reportChanges && !reportSettled) return;
  std::vector<std::string> texts = ShownTexts();
  const bool holdingStill = texts == previous_;
  if (reportSettled) previous_ = texts;
  if (!pending_ && (texts == last_ || (!reportChanges && !holdingStill))) return;
  pending_ = false;
  last_ = std::move(texts);
  core::Report("screen", {{"name", ReportedName()}, {"texts", last_}, {"buttons", ShownButtons()}});
}

}  // namespace game
