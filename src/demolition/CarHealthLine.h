#pragma once
// The health bar floating over a car in a derby: it fills with the car's health and turns
// about the vertical to face the player's camera. Outside the derby scene it switches
// itself off.
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIImage.h"

namespace game {

class GameHealth;
class PlayerCameraManager;

class CarHealthLine : public engine::Component {
 public:
  static constexpr const char* kDerbyScene = "TracksDemolition";

  engine::Ref<GameHealth> health;                 // the car's health, found among the ancestors
  engine::Ref<engine::UIImage> slider;            // its fill shows the health
  engine::Ref<PlayerCameraManager> playerCamera;  // the camera rig the bar faces

  template <class V>
  void Visit(V& v) {
    v("slider", slider);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
