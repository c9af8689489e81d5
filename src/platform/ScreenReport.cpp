/*
 * After each frame, compares the texts now shown with those last reported and, when a report is
 * due, sends them with the buttons that can be pressed. Enabling sets a flag that forces one
 * report, even with unchanged texts. Texts and buttons are gathered by two recursive walks in the
 * same order, parent before children.
 */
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
  // The starting entity carries a ScreenReport itself, so without the exemption for the root the
  // walk would end at once.
  if (!root && e.GetComponent<ScreenReport>() != nullptr) return;
  if (const auto* t = e.GetComponent<engine::UIText>(); t != nullptr && t->enabled() && !t->text.empty())
    out.push_back(t->text);
  for (const engine::Transform* child : e.transform().children()) Collect(child->entity(), false, out);
}

void CollectButtons(const engine::Entity& e, bool root, nlohmann::json& out) {
  if (!e.activeInHierarchy()) return;
  if (!root && e.GetComponent<ScreenReport>() != nullptr) return;
  const auto* button = e.GetComponent<engine::UIButton>();
  const auto* rect = e.GetComponent<engine::UIRect>();
  if (button != nullptr && rect != nullptr && button->isActiveAndEnabled() && button->IsInteractable()) {
    const core::Vec2 at = engine::ButtonWindowPoint(*button);
    out.push_back({{"text", engine::ButtonLabel(e)}, {"at", {static_cast<int>(at.x), static_cast<int>(at.y)}}});
  }
  for (const engine::Transform* child : e.transform().children()) CollectButtons(child->entity(), false, out);
}

}  // namespace

nlohmann::json ScreenReport::ShownButtons() {
  engine::UISystem& ui = scene().GetOrAddSystem<engine::UISystem>();
  ui.Layout(engine::Screen::Width(), engine::Screen::Height());
  // A focus the change of screen moved (its button gone) is told before the screen, so a
  // reader of both knows where the focus stands on what it sees.
  ui.ReportFocus();
  // Made an array up front so that a screen without buttons gives [] and not null.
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
  // Stored after the comparison but before the return below, so that the next frame is compared
  // with this one even when nothing is reported.
  if (reportSettled) previous_ = texts;
  // With only reportSettled on and 0 last reported, frames showing 5, 6, 6 report once, at the
  // second 6.
  if (!pending_ && (texts == last_ || (!reportChanges && !holdingStill))) return;
  pending_ = false;
  last_ = std::move(texts);
  core::Report("screen", {{"name", ReportedName()}, {"texts", last_}, {"buttons", ShownButtons()}});
}

}  // namespace game
