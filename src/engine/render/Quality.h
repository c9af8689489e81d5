#pragma once
// Graphics quality levels. Each changes real costs: the shadow map, the resolution the
// 3D scene renders at, and multisample anti-aliasing. The UI always draws at full size.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct QualityLevel {
  std::string name;
  bool shadows = false;          // a shadow map from the main directional light
  int shadowMapSize = 1024;      // shadow map edge (texels); typical 1024–2048
  float resolutionScale = 1.0f;  // 3D scene size relative to the screen; typical 0.75–1
  int msaa = 1;                  // samples per pixel; 1 = off, typical 4
};

namespace Quality {
// "Low", "Medium", "High" in that order.
const std::vector<QualityLevel>& Levels();
std::vector<std::string> Names();
int LevelIndex();
const QualityLevel& Current();
// Out-of-range indices are clamped.
void SetLevel(int index);
// Returns false (and keeps the level) when no level has that name.
bool SetLevel(std::string_view name);
}  // namespace Quality

}  // namespace engine
