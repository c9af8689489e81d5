/*
 * Finds guide targets inside two lists, reading a list's children at the moment GetTarget is
 * called, so items created at run time are found.
 */
#include "menu/CoustomGuideDyamicElmentSelector.h"

#include "engine/data/Reflection.h"
#include "engine/scene/Transform.h"

namespace game {

VAROKETT_COMPONENT(CoustomGuideDyamicElmentSelector);

namespace {
constexpr size_t kGuidedItem = 2;  // the third item of a list

engine::Entity* GuidedItemOf(const engine::Ref<engine::Entity>& parent) {
  const engine::Entity* list = parent.get();
  // Index 2 needs at least three children; a shorter list or an unset parent gives null.
  if (list == nullptr || list->transform().children().size() <= kGuidedItem) return nullptr;
  return &list->transform().children()[kGuidedItem]->entity();
}
}  // namespace

engine::Entity* CoustomGuideDyamicElmentSelector::GetTarget(int idx) const {
  if (idx == 0) return GuidedItemOf(colorItemParent);
  if (idx == 1) return GuidedItemOf(wheelItemParent);
  return nullptr;
}

}  // namespace game
