#pragma once
// Project-wide settings every scene starts with: the layer names and the physics step,
// read from assets/ProjectSettings.json:
//   { "layers": { "8": "Car", "17": "Destroyed" }, "fixedDeltaTime": 0.02 }
// The scene loader applies them to each scene it loads.
#include <string>
#include <string_view>

#include "engine/data/Fields.h"
#include "engine/scene/Scene.h"

namespace engine {

struct ProjectSettings {
  // The physics step (s) a file may set; outside it the scene keeps its step.
  static constexpr Within kFixedDeltaTime{0.001, 0.1};

  // Names the layers and sets the physics step of `scene`; a missing file changes nothing.
  static void Apply(Scene& scene);
  // A text setting at the top of the file ("promoServer"), or empty when the file or the
  // key is missing or the value is not text.
  static std::string Text(std::string_view key);
};

}  // namespace engine
