/*
 * Builds the standings table by cloning one template row per place, each numbered and set below
 * the one before. UIRanking::Setup makes the rows and collects their UIRankingRank parts in ranks;
 * Fill writes a row's texts and highlight.
 */
#include "mode/UIRanking.h"

#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/ui/UIRect.h"

namespace game {

VAROKETT_COMPONENT(UIRanking);
VAROKETT_COMPONENT(UIRankingRank);

void UIRankingRank::SetRank(int place) {
  if (txtRank) txtRank->SetText(std::to_string(place));
}

void UIRankingRank::Fill(const std::string& name, const std::string& car, const std::string& status, bool highlight) {
  if (txtName) txtName->SetText(name);
  if (txtNameCar) txtNameCar->SetText(car);
  if (txtStatus) txtStatus->SetText(status);
  if (imgBorder) imgBorder->entity().SetActive(highlight);
}

// The border's active flag is the only record of the highlight, so a row with no border never
// counts as highlighted.
bool UIRankingRank::highlighted() const { return imgBorder && imgBorder->entity().activeSelf(); }

void UIRanking::Setup(int amount) {
  if (!rankPrefab) return;
  engine::Entity& prefab = *rankPrefab;
  engine::Transform* parent = prefab.transform().parent();
  const engine::UIRect* prefabRect = prefab.GetComponent<engine::UIRect>();
  // A positive rowSpacing wins; otherwise the template's own height is used, or 0 if it has no
  // rectangle.
  const float step = rowSpacing > 0.0f ? rowSpacing : prefabRect != nullptr ? prefabRect->sizeDelta.y : 0.0f;
  for (int i = 0; i < amount; ++i) {
    engine::Entity* row = engine::Clone(prefab, parent);
    if (row == nullptr) continue;
    row->SetName(prefab.name() + " " + std::to_string(i + 1));
    row->transform().SetLocalScale(prefab.transform().localScale());
    row->SetActive(true);
    if (auto* rect = row->GetComponent<engine::UIRect>(); rect != nullptr && prefabRect != nullptr) {
      // With a step of 30 the first three rows sit 0, 30 and 60 below the template's place.
      rect->anchoredPosition = prefabRect->anchoredPosition - core::Vec2(0.0f, step * static_cast<float>(i));
    }
    UIRankingRank* rank = row->GetComponent<UIRankingRank>();
    if (rank == nullptr) continue;
    rank->SetRank(i + 1);
    ranks.emplace_back(rank);
  }
  prefab.SetActive(false);
}

}  // namespace game
