#include "platform/ScreenReport.h"

#include "core/RunReport.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"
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

}  // namespace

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
  core::Report("screen", {{"name", ReportedName()}, {"texts", last_}});
}

}  // namespace game
