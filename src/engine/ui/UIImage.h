#pragma once
// A picture (or a plain rectangle when it has no texture), optionally filled only in part.
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

enum class UIFillMethod { None, Horizontal, Vertical, Radial360 };

class UIImage : public UIGraphic {
 public:
  AssetRef<Texture> texture;
  core::Vec4 uvRect{0, 0, 1, 1};  // part of the texture shown: u, v, width, height (a sprite in a sheet)
  UIFillMethod fillMethod = UIFillMethod::None;
  float fillAmount = 1.0f;  // 0..1 of the image shown, from the left / bottom / top clockwise
  bool preserveAspect = false;

  template <class V>
  void Visit(V& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
    v("texture", texture);
    v("uvRect", uvRect);
    v("fillMethod", fillMethod);
    v("fillAmount", fillAmount);
    v("preserveAspect", preserveAspect);
  }

  void SetTexture(std::shared_ptr<Texture> t) { texture = AssetRef<Texture>("", std::move(t)); }
};

}  // namespace engine

VAROKETT_ENUM_NAMES(engine::UIFillMethod, {engine::UIFillMethod::None, "None"},
                    {engine::UIFillMethod::Horizontal, "Horizontal"}, {engine::UIFillMethod::Vertical, "Vertical"},
                    {engine::UIFillMethod::Radial360, "Radial360"});
