#pragma once
// One row of the results standings: place, racer, car, time or state, and a frame that
// marks the player's row.
#include <string>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

class UIRankingRank : public engine::Component {
 public:
  engine::Ref<engine::UIText> txtRank;
  engine::Ref<engine::UIText> txtName;
  engine::Ref<engine::UIText> txtNameCar;
  engine::Ref<engine::UIText> txtStatus;
  engine::Ref<engine::UIImage> imgBorder;  // highlight frame, shown on the player's row only

  template <class V>
  void Visit(V& v) {
    v("txtRank", txtRank);
    v("txtName", txtName);
    v("txtNameCar", txtNameCar);
    v("txtStatus", txtStatus);
    v("imgBorder", imgBorder);
  }

  void SetRank(int place);
  void Fill(const std::string& name, const std::string& car, const std::string& status, bool highlight);
  bool highlighted() const;
};

}  // namespace game
