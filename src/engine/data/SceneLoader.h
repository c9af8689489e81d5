#pragma once
// Scenes by name. The build order is data: assets/Scenes/SceneList.json lists the scene
// names ({"scenes": ["Loading", "MainMenu", ...]}); scene "X" is assets/Scenes/X.json.
//
// Loading a scene destroys every entity not marked KeepOnLoad and builds the file's
// objects; OnCreate runs once the whole scene exists. The asynchronous load builds the
// new objects a few per frame in a dormant staging area while the old scene keeps
// running, waits (at progress 0.9) until activation is allowed, then swaps in one frame.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"

namespace engine {

class SceneList {
 public:
  // The scene names in build order (empty, with an error logged, when the list is missing).
  static std::vector<std::string> Names();
  // Build index of a scene, or -1.
  static int IndexOf(std::string_view name);
};

// A scene load in progress, as the loading screen sees it.
class SceneLoadOperation {
 public:
  explicit SceneLoadOperation(std::string sceneName);
  ~SceneLoadOperation();

  const std::string& sceneName() const { return sceneName_; }
  // 0 .. 0.9 while building, 0.9 while waiting for activation, 1 once the scene is live.
  // It never goes down.
  float progress() const { return progress_; }
  bool isDone() const { return done_; }
  // Finished without loading (unknown scene, missing or unreadable file); nothing changed.
  bool failed() const { return failed_; }
  // While false the load stops at 0.9 with everything built and the old scene running.
  bool allowActivation = true;

 private:
  friend class SceneLoader;
  struct Staging;
  std::string sceneName_;
  float progress_ = 0.0f;
  bool done_ = false;
  bool failed_ = false;
  int objectsPerFrame_ = 32;
  std::unique_ptr<Staging> staging_;
};

class SceneLoader {
 public:
  static constexpr int kDefaultObjectsPerFrame = 32;

  // Loads at once. False (with an error logged, and the scene unchanged) when the scene
  // is not in the list or its file cannot be read.
  static bool LoadScene(Scene& scene, std::string_view name);
  // Starts a load that `scene`'s frames carry forward. A new request replaces a pending one.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(Scene& scene, std::string_view name,
                                                            bool allowActivation = true,
                                                            int objectsPerFrame = kDefaultObjectsPerFrame);
  // The load `scene` is carrying forward, or null.
  static std::shared_ptr<SceneLoadOperation> Pending(const Scene& scene);
  // Raised after every finished load (the new scene's name is scene.name()).
  static core::Event& onSceneLoaded();

  // Advances a load by one frame's work; the driver calls it, tests may too.
  static void Advance(Scene& scene, SceneLoadOperation& op);
};

// Carries asynchronous loads forward from the frame loop; lives on a kept entity named
// "SceneLoader" that the first asynchronous load creates.
class SceneLoadDriver : public Component {
 public:
  void OnFrame() override;
  std::shared_ptr<SceneLoadOperation> pending;
};

}  // namespace engine
