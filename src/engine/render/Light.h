#pragma once
// A light. Directional lights shine along their entity's forward axis from infinitely
// far; point lights shine from the entity's position out to `range`.
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace engine {

enum class LightType { Directional, Point };
// Whether a point light is lit per pixel (Important) or may be skipped when many overlap.
enum class LightRenderMode { Auto, Important, NotImportant };

class Light : public Component {
 public:
  LightType lightType = LightType::Directional;
  Color color = Color::White();
  float intensity = 1.0f;  // multiplier on colour; typical 1
  float range = 10.0f;     // reach of a point light (m); typical 10
  bool shadows = true;     // the main directional light casts the shadow map
  LightRenderMode renderMode = LightRenderMode::Auto;

  template <class V>
  void Visit(V& v) {
    v("lightType", lightType);
    v("color", color);
    v("intensity", intensity);
    v("range", range);
    v("shadows", shadows);
    v("renderMode", renderMode);
  }

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine

VAROKETT_ENUM_NAMES(engine::LightType, {engine::LightType::Directional, "Directional"},
                    {engine::LightType::Point, "Point"});
VAROKETT_ENUM_NAMES(engine::LightRenderMode, {engine::LightRenderMode::Auto, "Auto"},
                    {engine::LightRenderMode::Important, "Important"},
                    {engine::LightRenderMode::NotImportant, "NotImportant"});
