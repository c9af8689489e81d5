#pragma once
// Turns its object about a centre (another object, or itself) at a steady rate: the
// game-over camera's spinning target, turntables in the garage and menus. It can also
// show a random background picture when it starts.
#include <vector>

#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/ui/UIImage.h"

namespace game {

class RotateAround : public engine::Component {
 public:
  core::Vec3 rotateAround{0.0f, 1.0f, 0.0f};           // axis in the object's own space; typical (0, 1, 0)
  float rotationSpeed = 0.0f;                          // degrees per second of scaled time; typical 15
  engine::Ref<engine::Entity> rotationCenter;          // turn about this object; unset: about itself
  engine::Ref<engine::UIImage> bg;                     // optional picture that gets one of `bgs`
  std::vector<engine::AssetRef<engine::Texture>> bgs;  // pictures to pick from at random

  template <class V>
  void Visit(V& v) {
    v("rotateAround", rotateAround);
    v("rotationSpeed", rotationSpeed);
    v("rotationCenter", rotationCenter);
    v("bg", bg);
    v("bgs", bgs);
  }

  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
