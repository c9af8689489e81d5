#pragma once
// The results standings list: one row per racer, copied from a row template that sits in
// the list, stacked downwards from the template's place.
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"
#include "mode/UIRankingRank.h"

namespace game {

class UIRanking : public engine::Component, public engine::SceneSingleton<UIRanking> {
 public:
  engine::Ref<engine::Entity> rankPrefab;         // the row template, a child of the list
  std::vector<engine::Ref<UIRankingRank>> ranks;  // the rows, first place first
  float rowSpacing = 0.0f;  // distance from one row to the next (layout units; 0 = the template's height)

  template <class V>
  void Visit(V& v) {
    v("rankPrefab", rankPrefab);
    v("rowSpacing", rowSpacing);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }

  // Makes `amount` rows numbered from 1 and hides the template.
  void Setup(int amount);
};

}  // namespace game
