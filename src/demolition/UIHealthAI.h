#pragma once
// Health markers over the computer-driven cars of a derby: each marker sits where its car
// (raised by indicatorOffset) shows in the player's camera, coloured from red to green by
// health; a marker behind the camera hides, and a wrecked car's marker goes for good.
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"

namespace game {

class GameHealth;

class UIHealthAI : public engine::Component, public engine::SceneSingleton<UIHealthAI> {
 public:
  struct HealthIndicator {
    engine::Ref<engine::Entity> car;  // the car (its transform places the marker)
    engine::Ref<GameHealth> h;
    engine::Ref<engine::UIRect> rT;
    engine::Ref<engine::UIImage> img;
  };

  engine::Ref<engine::Entity> canvasRT;          // the screen canvas (scene data)
  engine::Ref<engine::Entity> indicatorPrefab;   // the template marker: a UI element with an image
  core::Vec3 indicatorOffset{0.0f, 2.0f, 0.0f};  // added to a car's position to place its marker (m)
  std::vector<HealthIndicator> indicators;       // empty until the drivers add their cars

  template <class V>
  void Visit(V& v) {
    v("canvasRT", canvasRT);
    v("indicatorPrefab", indicatorPrefab);
    v("indicatorOffset", indicatorOffset);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }
  void OnFrame() override;

  // Gives a car its marker (each derby AI driver calls this when it starts).
  void AddCar(GameHealth& h, engine::Entity& car);
};

}  // namespace game
