/*
 * Turns scene names into live objects, at once or spread over frames. Both ways read the file
 * through the same checks, and touch the live scene only after those pass. An asynchronous load is
 * an operation held in the `pending` field of a driver component; the driver's OnFrame hands it to
 * Advance, which reads the file, builds into a dormant scene and finally copies the result over.
 * Either way the live scene goes through BeginLoad, then ProjectSettings, then the new objects,
 * then the loaded event.
 */
#include "engine/data/SceneLoader.h"

#include <algorithm>

#include "core/Log.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"

VAROKETT_COMPONENT(engine::SceneLoadDriver);

namespace engine {

// The builder holds a reference to the scene, so the scene is declared first: members are
// destroyed in reverse order and the builder goes before it.
struct SceneLoadOperation::Staging {
  std::unique_ptr<Scene> scene;
  std::unique_ptr<TreeBuilder> builder;
};

SceneLoadOperation::SceneLoadOperation(std::string sceneName) : sceneName_(std::move(sceneName)) {}
// Defaulted here because unique_ptr can only delete Staging where the type is complete.
SceneLoadOperation::~SceneLoadOperation() = default;

namespace {
constexpr std::array<std::string_view, 1> kSceneExtensions = {".json"};

// The scene file's object array, or nullopt with the error logged.
std::optional<Json> ReadSceneObjects(std::string_view name, std::string& displayName) {
  // The list decides before the disk does: a scene file that exists but is not listed is refused.
  const std::vector<std::string> names = SceneList::Names();
  if (std::find(names.begin(), names.end(), name) == names.end()) {
    core::Log::Error("Scene '" + std::string(name) + "' couldn't be loaded: it is not in Scenes/SceneList.json");
    return std::nullopt;
  }
  std::string whyNot;
  std::optional<std::filesystem::path> file = Resources::Find("Scenes", name, kSceneExtensions, &whyNot);
  if (!file) {
    core::Log::Error("Scene '" + std::string(name) + "' couldn't be loaded: " + whyNot);
    return std::nullopt;
  }
  displayName = "Scenes/" + std::string(name) + ".json";
  std::optional<Json> doc = ReadJsonFile(*file, displayName);
  if (!doc) return std::nullopt;
  if (!doc->is_object() || !doc->contains("objects")) {
    core::Log::Error(displayName + ": a scene file is an object with an \"objects\" array");
    return std::nullopt;
  }
  // An extra key is only logged; the load goes on.
  for (auto it = doc->begin(); it != doc->end(); ++it) {
    if (it.key() != "objects") core::Log::Error(displayName + ": " + it.key() + ": unknown field");
  }
  return std::move((*doc)["objects"]);
}

SceneLoadDriver* FindDriver(const Scene& scene) { return scene.FindFirstOfType<SceneLoadDriver>(true); }
}  // namespace

std::vector<std::string> SceneList::Names() {
  std::shared_ptr<JsonAsset> list = Resources::Load<JsonAsset>("Scenes/SceneList");
  std::vector<std::string> names;
  if (!list) return names;
  ReadContext ctx("Scenes/SceneList.json");
  const Json& doc = list->document;
  if (!doc.is_object() || !doc.contains("scenes")) {
    ctx.Error("expected {\"scenes\": [names in build order]}");
    return names;
  }
  ctx.Push("scenes");
  ReadValue(names, doc["scenes"], ctx);
  return names;
}

// With ["Loading", "MainMenu"], "MainMenu" gives 1. A name listed twice gives its first place.
int SceneList::IndexOf(std::string_view name) {
  const std::vector<std::string> names = Names();
  auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// One event serves all scenes, created at first use.
core::Event& SceneLoader::onSceneLoaded() {
  static core::Event event;
  return event;
}

bool SceneLoader::LoadScene(Scene& scene, std::string_view name) {
  std::string displayName;
  std::optional<Json> objects = ReadSceneObjects(name, displayName);
  if (!objects) return false;
  // Drops an asynchronous load under way, which would otherwise swap its scene in over this one
  // later. This comes after the read, so a failed call leaves that load running.
  if (SceneLoadDriver* driver = FindDriver(scene)) driver->pending.reset();
  scene.BeginLoad(std::string(name));
  ProjectSettings::Apply(scene);
  BuildObjects(scene, *objects, displayName);
  onSceneLoaded().Invoke();
  return true;
}

// Only records the request. An unknown name or unreadable file shows up at the first Advance, as
// failed().
std::shared_ptr<SceneLoadOperation> SceneLoader::LoadSceneAsync(Scene& scene, std::string_view name,
                                                                bool allowActivation, int objectsPerFrame) {
  auto op = std::make_shared<SceneLoadOperation>(std::string(name));
  op->allowActivation = allowActivation;
  op->objectsPerFrame_ = std::max(1, objectsPerFrame);
  SceneLoadDriver* driver = FindDriver(scene);
  if (driver == nullptr) {
    Entity& holder = scene.CreateEntity("SceneLoader");
    // The driver must outlive the BeginLoad that its own Advance triggers.
    holder.KeepOnLoad();
    driver = &holder.AddComponent<SceneLoadDriver>();
  }
  if (driver->pending && !driver->pending->isDone()) {
    core::Log::Warning("Scene load of '" + driver->pending->sceneName() + "' replaced by '" + std::string(name) + "'");
  }
  // Letting go of the old operation stops it, since the driver advances only the one held here.
  driver->pending = op;
  return op;
}

std::shared_ptr<SceneLoadOperation> SceneLoader::Pending(const Scene& scene) {
  SceneLoadDriver* driver = FindDriver(scene);
  return driver != nullptr ? driver->pending : nullptr;
}

// Each call does one stage: read, build a batch, or swap. With 70 objects at 32 per frame, that is
// one call to read, three to build and a fifth to swap.
void SceneLoader::Advance(Scene& scene, SceneLoadOperation& op) {
  if (op.done_) return;
  if (!op.staging_) {
    std::string displayName;
    std::optional<Json> objects = ReadSceneObjects(op.sceneName_, displayName);
    if (!objects) {
      op.failed_ = true;
      op.done_ = true;
      return;
    }
    op.staging_ = std::make_unique<SceneLoadOperation::Staging>();
    op.staging_->scene = MakeDormantScene();
    op.staging_->builder = std::make_unique<TreeBuilder>(*op.staging_->scene, displayName, std::move(*objects));
    return;  // reading the file was this frame's work
  }
  TreeBuilder& builder = *op.staging_->builder;
  if (!builder.done()) {
    builder.Step(op.objectsPerFrame_);
    const float built =
        builder.total() > 0 ? static_cast<float>(builder.built()) / static_cast<float>(builder.total()) : 1.0f;
    // With 32 of 70 objects built, this gives about 0.41.
    op.progress_ = std::max(op.progress_, 0.9f * std::min(built, 1.0f));
    if (builder.done()) op.progress_ = 0.9f;
    return;
  }
  if (!op.allowActivation) return;
  // Swap: the old scene goes, copies of the staged objects come alive in one batch.
  std::vector<Entity*> staged;
  for (const Ref<Entity>& r : builder.roots()) {
    if (Entity* e = r.get()) staged.push_back(e);
  }
  scene.BeginLoad(op.sceneName_);
  ProjectSettings::Apply(scene);
  // The staged originals must still exist here, so staging is released only afterwards.
  CloneTrees(staged, scene);
  op.staging_.reset();
  op.progress_ = 1.0f;
  // Set before the event, so its handlers already see a finished operation.
  op.done_ = true;
  onSceneLoaded().Invoke();
}

void SceneLoadDriver::OnFrame() {
  if (!pending) return;
  std::shared_ptr<SceneLoadOperation> op = pending;  // the load may replace or clear `pending`
  SceneLoader::Advance(scene(), *op);
  // The comparison keeps a new load that a handler requested during Advance.
  if (op->isDone() && pending == op) pending.reset();
}

}  // namespace engine
