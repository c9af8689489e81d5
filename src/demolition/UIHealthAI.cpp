/*
 * Keeps one cloned UI marker for each AddCar call and places it anew every frame. AddCar clones
 * the template under the template's own parent and appends a record of car, health, rect and image
 * to indicators. OnFrame walks that list, projects each car through the current camera and drops a
 * record once its health reaches zero. Without a template AddCar does nothing; without a camera
 * OnFrame leaves the markers as they stand.
 */
#include "demolition/UIHealthAI.h"

#include "camera/PlayerCameraManager.h"
#include "damage/GameHealth.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/render/Camera.h"
#include "engine/scene/Transform.h"

namespace game {

void UIHealthAI::AddCar(GameHealth& h, engine::Entity& car) {
  engine::Entity* prefab = indicatorPrefab.get();
  if (prefab == nullptr) return;
  engine::Transform* parent = prefab->transform().parent();
  engine::Entity* marker = engine::Clone(*prefab, parent);
  if (marker == nullptr) return;
  marker->transform().SetLocalScale(prefab->transform().localScale());
  marker->SetActive(true);
  indicators.push_back(
      {&car, &h, marker->GetComponent<engine::UIRect>(), marker->GetComponentInChildren<engine::UIImage>(true)});
}

void UIHealthAI::OnFrame() {
  const PlayerCameraManager* rig = PlayerCameraManager::I();
  const engine::Camera* cam = rig != nullptr ? rig->CurrentCam() : nullptr;
  if (cam == nullptr) return;
  // Runs from the last index down, so erasing entry k shifts only entries already handled.
  for (size_t k = indicators.size(); k-- > 0;) {
    HealthIndicator& i = indicators[k];
    const engine::Entity* car = i.car.get();
    const GameHealth* h = i.h.get();
    engine::UIImage* img = i.img.get();
    if (car == nullptr || h == nullptr || img == nullptr) continue;
    const core::Vec3 p = cam->WorldToViewportPoint(car->transform().position() + indicatorOffset);
    // A point behind the camera can still give plausible x and y, so depth decides first.
    if (p.z > 0.0f) {
      // Equal anchors pin the rect to one point instead of stretching it.
      if (engine::UIRect* rect = i.rT.get()) rect->anchorMin = rect->anchorMax = core::Vec2(p.x, p.y);
      const float f = h->Fraction();
      img->color = core::Lerp(engine::Color::Red(), engine::Color::Green(), f);
      if (f <= 0.0f) {
        engine::UIRect* rect = i.rT.get();
        (rect != nullptr ? rect->entity() : img->entity()).SetActive(false);
        indicators.erase(indicators.begin() + static_cast<std::ptrdiff_t>(k));
      } else if (!img->enabled()) {
        img->SetEnabled(true);
      }
    } else if (img->enabled()) {
      img->SetEnabled(false);
    }
  }
}

VAROKETT_COMPONENT(UIHealthAI);

}  // namespace game
