#pragma once
// The layers the traffic moves between: driving walkers on "Traffic" (16 in the project's
// table), crashed ones on the default layer.
#include "engine/scene/Scene.h"

namespace game {

inline constexpr int kDefaultLayer = 0;
inline constexpr int kTrafficLayerFallback = 16;

inline int TrafficLayer(const engine::Scene& scene) {
  const int layer = scene.layers().NameToLayer("Traffic");
  return layer >= 0 ? layer : kTrafficLayerFallback;
}

}  // namespace game
