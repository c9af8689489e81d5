#pragma once
// Project-wide settings every scene starts with: the layer names and the physics step,
// read from assets/ProjectSettings.json:
//   { "layers": { "8": "Car", "17": "Destroyed" }, "fixedDeltaTime": 0.02 }
// The scene loader applies them to each scene it loads.
#include "engine/scene/Scene.h"

namespace engine {

struct ProjectSettings {
  // Names the layers and sets the physics step of `scene`; a missing file changes nothing.
  static void Apply(Scene& scene);
};

}  // namespace engine
