#pragma once
// A plain touch button placed by screen fractions and sized from its texture's aspect:
// drawn over the screen from its texture and pressed while any touch lies inside it. (An
// older control kept for development scenes; the HUD uses UIButton.)
#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

namespace game {

class TouchButton : public engine::Component {
 public:
  engine::AssetRef<engine::Texture> texture;  // the picture; its aspect sets the height
  core::Vec2 position{0.0f};                  // upper-left corner as screen fractions (x from left, y from bottom)
  float size = 0.1f;                          // width as a fraction of the screen width, typical 0.1
  bool pressed = false;
  core::Rect drawRect;   // drawing rectangle, origin upper left (px)
  core::Rect touchRect;  // the same in touch coordinates, origin lower left (px)

  template <class V>
  void Visit(V& v) {
    v("texture", texture);
    v("position", position);
    v("size", size);
  }

  void OnBegin() override;
  void OnFrame() override;

 private:
  void ShowPicture(float screenWidth, float screenHeight);
};

}  // namespace game
