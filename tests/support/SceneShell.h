#pragma once
// Scratch assets for screens that load scenes: the shell's template and a scene list of
// "Race" (whose file the test writes) and "MainMenu" (listed but not shipped, so loading
// it fails the way the real menu does while it does not exist).
#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "menu/UtilityUI.h"
#include "support/TempAssets.h"

namespace testsupport {

inline void WriteSceneShell(const TempAssets& assets, const std::string& raceScene) {
  assets.Write("Templates/Utility.json", R"({"name": "Shell", "components": [
      {"type": "Utility", "loadingScreen": "Shell/LoadingScreen"}], "children": [{"name": "LoadingScreen"}]})");
  assets.Write("Scenes/SceneList.json", R"({"scenes": ["Race", "MainMenu"]})");
  assets.Write("Scenes/Race.json", raceScene);
}

// Loads the "Race" scene and runs its first frame; its buttons' handler (which has found
// the shell by then), or null when the scene did not load or has none.
inline game::UtilityUI* LoadRaceButtons(engine::TestWorld& world) {
  if (!engine::SceneLoader::LoadScene(world.scene(), "Race")) return nullptr;
  world.Advance(1);
  return world.scene().FindFirstOfType<game::UtilityUI>();
}

}  // namespace testsupport
