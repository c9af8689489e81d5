#pragma once
// Object trees as JSON (scenes and templates), copies of trees, and dumps.
//
// An object:
//   { "name": "Car", "id": 7, "tag": "Player", "layer": "Default" (or 0..31),
//     "active": true, "keepOnLoad": false,
//     "position": [x, y, z], "euler": [x, y, z] or "rotation": [x, y, z, w], "scale": [x, y, z] or s,
//     "components": [ { "type": "CarInfo", "enabled": true, "saveID": 3, ... } ],
//     "children": [ ...objects... ] }
// Placement is local to the parent. Component fields go by their code names (Visit).
// "template": "Cars/Hatch" starts the object as a copy of that template; the object's
// other keys then change the copy (a listed component changes the copy's own component
// of that type, or is added when it has none) and its children are added.
// A scene file is { "objects": [ ... ] }; a template file is one object, its root.
// References inside a file name objects by path from the file's top-level objects
// ("Car/Body/WheelFL") or by "id"; see Reflection.h for field forms.
//
// Anything unsound (unknown component type or field, wrong field type, a reference to a
// missing object, a missing asset) is logged as "<file>: <place>: <problem>" and skipped;
// the rest loads.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/data/EntityTemplate.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/scene/Scene.h"

namespace engine {

// A scene that never becomes current, never runs a frame and keeps its construction batch
// open, so objects built there stay dormant data (template prototypes, staged loads).
std::unique_ptr<Scene> MakeDormantScene();

// Where templates keep their prototypes: a scene that never runs a frame and whose
// construction batch never closes, so no hook of a prototype ever runs.
Scene& PrototypeScene();

// Builds object trees from JSON into a scene, a number of objects at a time. It does not
// open a construction batch itself: callers that build into a live scene hold one so
// OnCreate runs once the whole tree exists.
class TreeBuilder : public RefResolver {
 public:
  // `objects` is an array of object nodes, built as roots or under `parent`.
  TreeBuilder(Scene& scene, std::string file, Json objects, Transform* parent = nullptr);

  // Builds up to maxObjects more objects; once all exist, resolves references. True when done.
  bool Step(int maxObjects);
  bool done() const { return done_; }
  int total() const { return total_; }
  int built() const { return built_; }
  // The top-level objects built so far.
  const std::vector<Ref<Entity>>& roots() const { return roots_; }
  int errorCount() const { return ctx_.errorCount(); }
  int refusalCount() const { return ctx_.refusalCount(); }
  // Refused values say the file is not used rather than what the field keeps.
  void RefuseWholeFile() { ctx_.RefuseWholeFile(); }

  Entity* FindEntity(const Json& ref, ReadContext& ctx) const override;

 private:
  struct Work {
    const Json* node;
    Ref<Entity> parent;
    bool top;
    std::string parentPath;
  };
  void BuildNode(const Work& work);
  Entity* InstantiateTemplate(const Json& node, Transform* parent);
  void ReadComponents(Entity& e, const Json& list, bool overrideExisting);
  static int CountNodes(const Json& objects);

  Scene& scene_;
  Json objects_;
  ReadContext ctx_;
  Transform* parent_;
  std::vector<Work> stack_;
  std::vector<Ref<Entity>> roots_;
  std::vector<std::pair<int, Ref<Entity>>> ids_;
  int total_ = 0;
  int built_ = 0;
  bool done_ = false;
};

// Builds the whole array at once inside one construction batch; returns the top-level objects.
std::vector<Entity*> BuildObjects(Scene& scene, const Json& objects, std::string file, Transform* parent = nullptr);

// Copies entity trees into `scene` (children, components and fields; references inside
// the copied trees point at the copies). OnCreate runs once every copy exists. Copies
// keep their originals' local placement and, for roots, keepOnLoad.
std::vector<Entity*> CloneTrees(std::span<Entity* const> originals, Scene& scene, Transform* parent = nullptr);

// A copy of an entity tree (a template's or a live one) placed at a world position and
// rotation, under `parent` when given, in the parent's scene or else the current scene.
Entity* Clone(const Entity& original, core::Vec3 position, core::Quat rotation, Transform* parent = nullptr);
Entity* Clone(const EntityTemplate& original, core::Vec3 position, core::Quat rotation, Transform* parent = nullptr);
// Keeps the original's local placement.
Entity* Clone(const Entity& original, Transform* parent = nullptr);
Entity* Clone(const EntityTemplate& original, Transform* parent = nullptr);

// The tree as an object node (the file form above); references are paths from this root.
Json DumpEntity(const Entity& root);
// Every root as a scene file.
Json DumpScene(const Scene& scene);

}  // namespace engine
