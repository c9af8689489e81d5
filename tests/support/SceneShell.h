#pragma once
// Scratch assets for screens that load scenes: the shell's template and a scene list of
// "Race" (whose file the test writes) and "MainMenu" (listed but not shipped, so loading
// it fails the way the real menu does while it does not exist).
#include "support/TempAssets.h"

namespace testsupport {

inline void WriteSceneShell(const TempAssets& assets, const std::string& raceScene) {
  assets.Write("Templates/Utility.json", R"({"name": "Shell", "components": [
      {"type": "Utility", "loadingScreen": "Shell/LoadingScreen"}], "children": [{"name": "LoadingScreen"}]})");
  assets.Write("Scenes/SceneList.json", R"({"scenes": ["Race", "MainMenu"]})");
  assets.Write("Scenes/Race.json", raceScene);
}

}  // namespace testsupport
