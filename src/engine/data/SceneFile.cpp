/*
 * Builds entity trees from JSON, copies existing trees, and writes trees back out as JSON. A
 * template is built once in a dormant prototype scene and spawned by cloning it from there, also
 * when a node in another file names it. Both building and copying work in two phases: objects and
 * components come first, and references between them are settled only when all of them exist.
 * BuildObjects and CloneTrees wrap their work in BeginConstruction and EndConstruction, while
 * TreeBuilder opens no batch itself, so whoever steps one directly has to see to that.
 */
#include "engine/data/SceneFile.h"

#include <algorithm>
#include <climits>

#include "core/Log.h"
#include "core/Misuse.h"
#include "engine/data/ProjectSettings.h"

namespace engine {

// ---- prototypes ---------------------------------------------------------------------

std::unique_ptr<Scene> MakeDormantScene() {
  // A new scene becomes the current one when there is none; a dormant scene must never
  // be current, so a placeholder takes that role for the moment and gives it up.
  std::unique_ptr<Scene> placeholder;
  if (Scene::Current() == nullptr) placeholder = std::make_unique<Scene>();
  auto s = std::make_unique<Scene>();
  s->BeginConstruction();  // never closed: what is built here is data, not live objects
  ProjectSettings::Apply(*s);
  return s;
}

// Made on the first call and kept until the program ends; the root of each loaded template lives
// in it.
Scene& PrototypeScene() {
  static std::unique_ptr<Scene> scene = MakeDormantScene();
  return *scene;
}

EntityTemplate::~EntityTemplate() {
  // The root may be gone already, in which case there is nothing left to destroy.
  if (Entity* e = root_.get()) e->scene().DestroyNow(*e);
}

std::shared_ptr<EntityTemplate> AssetLoader<EntityTemplate>::Load(const std::filesystem::path& file,
                                                                  const std::string& displayName, std::string* whyNot) {
  // When this fails, the cause is logged and whyNot stays empty, which TryLoad takes as already
  // told. Only the refusal further down fills whyNot and leaves the reporting to the caller.
  std::optional<Json> doc = ReadJsonFile(file, displayName);
  if (!doc) return nullptr;
  if (!doc->is_object()) {
    core::Log::Error(displayName + ": a template is one object (its root)");
    return nullptr;
  }
  std::string name = displayName;
  // "Templates/Cars/Van.json" becomes "Cars/Van", the path the template is loaded by; 10 is the
  // length of "Templates/".
  if (name.size() > 5 && name.ends_with(".json")) name.resize(name.size() - 5);
  if (name.starts_with("Templates/")) name = name.substr(10);
  // Layer names may have changed since the prototype scene was made (another assets folder).
  ProjectSettings::Apply(PrototypeScene());
  // TreeBuilder takes a list of top-level objects, so the single root is wrapped in an array.
  TreeBuilder builder(PrototypeScene(), displayName, Json::array({std::move(*doc)}));
  builder.RefuseWholeFile();
  // No limit: the whole tree is built and its references resolved in this one call. A node that
  // names another template loads it from in here, and TryLoad's loading guard stops a template
  // that contains itself.
  builder.Step(INT_MAX);
  if (builder.roots().empty() || !builder.roots().front()) return nullptr;
  // The template takes over the root before the refusal check, so returning null below destroys
  // the refused tree through ~EntityTemplate instead of leaving it in the prototype scene.
  auto made = std::make_shared<EntityTemplate>(*builder.roots().front(), name);
  // A template with a value outside its range (a car of no mass) would spawn something
  // that cannot work; whoever names it goes on without it.
  if (builder.refusalCount() > 0) {
    *whyNot = displayName + ": not used, for the values refused above";
    return nullptr;
  }
  return made;
}

// ---- building -----------------------------------------------------------------------

namespace {
// A key that BuildNode learns to read must be added here too, or each use of it is reported as an
// unknown field.
constexpr std::string_view kNodeKeys[] = {"name",   "template",   "id",       "tag",   "layer",
                                          "active", "keepOnLoad", "position", "euler", "rotation",
                                          "scale",  "components", "children"};

bool IsNodeKey(std::string_view key) {
  return std::find(std::begin(kNodeKeys), std::end(kNodeKeys), key) != std::end(kNodeKeys);
}

// Top-level names get no leading slash: "" and "Car" give "Car", then "Car" and "Wheel" give
// "Car/Wheel".
std::string JoinPath(const std::string& parent, const std::string& name) {
  return parent.empty() ? name : parent + "/" + name;
}
}  // namespace

TreeBuilder::TreeBuilder(Scene& scene, std::string file, Json objects, Transform* parent)
    : scene_(scene), objects_(std::move(objects)), ctx_(std::move(file)), parent_(parent) {
  if (!objects_.is_array()) {
    ctx_.Error("expected an array of objects, found " + detail::JsonKind(objects_));
    objects_ = Json::array();
  }
  // Counts the objects written in the file, nested ones included, but not those a template brings
  // along. built_ can end lower, since children of a parent that is gone are skipped.
  total_ = CountNodes(objects_);
  Ref<Entity> parentRef = parent != nullptr ? Ref<Entity>(&parent->entity()) : Ref<Entity>();
  // Pushed in reverse so that the first object is popped first. The stack points into objects_,
  // which must not change from here on. The true marks a top-level node, for which an empty parent
  // is fine.
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) stack_.push_back({&*it, parentRef, true, {}});
}

// Entries that are no objects are left out, just as BuildNode makes nothing of them. A node with
// two plain children counts 3.
int TreeBuilder::CountNodes(const Json& objects) {
  int n = 0;
  if (!objects.is_array()) return 0;
  for (const Json& node : objects) {
    if (!node.is_object()) continue;
    ++n;
    if (auto it = node.find("children"); it != node.end()) n += CountNodes(*it);
  }
  return n;
}

// Builds at most maxObjects nodes per call, so a large file can be spread over several calls; true
// means finished. Skipped and faulty nodes use up the allowance as well.
bool TreeBuilder::Step(int maxObjects) {
  if (done_) return true;
  int made = 0;
  while (!stack_.empty() && made < maxObjects) {
    // Copied out before the pop, because BuildNode pushes children onto the same stack and may
    // move its storage.
    Work work = stack_.back();
    stack_.pop_back();
    BuildNode(work);
    ++made;
  }
  if (stack_.empty()) {
    // Runs once, after the last object, so a field may refer to an object that comes later in the
    // file.
    ctx_.ResolveReferences(this);
    done_ = true;
  }
  return done_;
}

void TreeBuilder::BuildNode(const Work& work) {
  const Json& node = *work.node;
  if (!node.is_object()) {
    ctx_.Push(work.parentPath.empty() ? std::string("(top level)") : work.parentPath);
    ctx_.Error("expected an object, found " + detail::JsonKind(node));
    ctx_.Pop();
    return;
  }
  if (!work.top && !work.parent) return;  // the parent failed or was destroyed meanwhile

  std::string name = "Object";
  // A name that is no text is reported by ReadValue below; the path says "Object" meanwhile.
  const auto given = node.find("name");
  // Errors need a path before the name has been read, so the raw text is used when there is one.
  const bool named = given != node.end() && given->is_string();
  const std::string provisional = JoinPath(work.parentPath, named ? given->get<std::string>() : std::string("Object"));
  ctx_.Push(provisional);
  if (given != node.end()) {
    ctx_.Push("name");
    ReadValue(name, *given, ctx_);
    ctx_.Pop();
  }

  Transform* parent = work.parent ? &work.parent->transform() : nullptr;
  // Null both without a "template" key and when the template cannot be used. Either way a plain
  // entity takes its place, so the node's other fields and its children still have something to go
  // on.
  Entity* fromTemplate = InstantiateTemplate(node, parent);
  Entity& e = fromTemplate != nullptr ? *fromTemplate : scene_.CreateEntity(name, parent);
  // A copy keeps its template's name unless the node gives one.
  if (fromTemplate != nullptr && node.contains("name")) e.SetName(name);
  ++built_;
  if (work.top) roots_.emplace_back(&e);

  // Unknown keys are only reported; the rest of the node is still read.
  for (auto it = node.begin(); it != node.end(); ++it) {
    if (!IsNodeKey(it.key())) {
      ctx_.Push(it.key());
      ctx_.Error("unknown field");
      ctx_.Pop();
    }
  }
  // Null when the key is absent, and then the entity keeps what it has: the defaults, or on a copy
  // the template's values.
  auto field = [&](std::string_view key) -> const Json* {
    auto it = node.find(key);
    return it == node.end() ? nullptr : &*it;
  };
  if (const Json* j = field("id")) {
    int id = 0;
    ctx_.Push("id");
    if (ReadValue(id, *j, ctx_)) {
      // The first object keeps a doubled id. The later one is reported and built all the same, but
      // cannot be found by that id.
      const bool taken = std::any_of(ids_.begin(), ids_.end(), [&](const auto& p) { return p.first == id; });
      if (taken) {
        ctx_.Error("id " + std::to_string(id) + " is used twice");
      } else {
        ids_.emplace_back(id, Ref<Entity>(&e));
      }
    }
    ctx_.Pop();
  }
  if (const Json* j = field("tag")) {
    std::string tag;
    ctx_.Push("tag");
    if (ReadValue(tag, *j, ctx_)) e.SetTag(tag);
    ctx_.Pop();
  }
  if (const Json* j = field("layer")) {
    ctx_.Push("layer");
    // A negative value means that nothing is to be set: an unknown name or a number such as 32 is
    // reported and leaves the entity's layer alone.
    int layer = -1;
    if (j->is_string()) {
      layer = scene_.layers().NameToLayer(j->get<std::string>());
      if (layer < 0) ctx_.Error("unknown layer name " + j->dump());
    } else if (ReadValue(layer, *j, ctx_) && (layer < 0 || layer > 31)) {
      ctx_.Error("layer must be 0..31");
      layer = -1;
    }
    if (layer >= 0) e.SetLayer(layer);
    ctx_.Pop();
  }
  if (const Json* j = field("position")) {
    core::Vec3 p{0.0f};
    ctx_.Push("position");
    if (ReadValue(p, *j, ctx_)) e.transform().SetLocalPosition(p);
    ctx_.Pop();
  }
  // "rotation" wins because it is read after "euler" and overwrites it; keep the two blocks in
  // this order.
  if (field("euler") != nullptr && field("rotation") != nullptr) {
    ctx_.Error("give either \"euler\" or \"rotation\", not both (using \"rotation\")");
  }
  if (const Json* j = field("euler")) {
    core::Vec3 d{0.0f};
    ctx_.Push("euler");
    if (ReadValue(d, *j, ctx_)) e.transform().SetLocalEulerAngles(d);
    ctx_.Pop();
  }
  if (const Json* j = field("rotation")) {
    core::Quat q = core::IdentityQuat();
    ctx_.Push("rotation");
    if (ReadValue(q, *j, ctx_)) e.transform().SetLocalRotation(q);
    ctx_.Pop();
  }
  if (const Json* j = field("scale")) {
    ctx_.Push("scale");
    // One number scales all axes alike: 2 means (2, 2, 2).
    if (j->is_number()) {
      e.transform().SetLocalScale(core::Vec3(j->get<float>()));
    } else {
      core::Vec3 s{1.0f};
      if (ReadValue(s, *j, ctx_)) e.transform().SetLocalScale(s);
    }
    ctx_.Pop();
  }
  if (const Json* j = field("active")) {
    bool active = true;
    ctx_.Push("active");
    if (ReadValue(active, *j, ctx_) && !active) e.SetActive(false);
    ctx_.Pop();
  }
  if (const Json* j = field("keepOnLoad")) {
    bool keep = false;
    ctx_.Push("keepOnLoad");
    if (ReadValue(keep, *j, ctx_) && keep) {
      // Tests the actual parent, so a top-level node is refused as well when the builder was given
      // a parent to build under.
      if (parent == nullptr) {
        e.KeepOnLoad();
      } else {
        ctx_.Error("only top-level objects can be kept across loads");
      }
    }
    ctx_.Pop();
  }
  if (const Json* j = field("components")) ReadComponents(e, *j, fromTemplate != nullptr);
  // Ends the node's own path. Children are built later, from the stack, and carry their full path
  // with them.
  ctx_.Pop();

  if (const Json* j = field("children")) {
    // Uses the entity's final name, which can differ from the provisional one: a template copy
    // without a "name" was reported as "Object" so far, but its children get the template's name
    // in their path.
    const std::string path = JoinPath(work.parentPath, e.name());
    if (!j->is_array()) {
      ctx_.Push(path);
      ctx_.Push("children");
      ctx_.Error("expected an array of objects, found " + detail::JsonKind(*j));
      ctx_.Pop();
      ctx_.Pop();
      return;
    }
    // Children land on top of the stack, so a subtree is finished before the next sibling starts:
    // with A holding a1 and a2, followed by B, the order is A, a1, a2, B. The parent is kept as a
    // Ref because it may be destroyed between two steps.
    for (auto it = j->rbegin(); it != j->rend(); ++it) stack_.push_back({&*it, Ref<Entity>(&e), false, path});
  }
}

Entity* TreeBuilder::InstantiateTemplate(const Json& node, Transform* parent) {
  auto it = node.find("template");
  if (it == node.end()) return nullptr;
  ctx_.Push("template");
  Entity* made = nullptr;
  std::string path;
  if (ReadValue(path, *it, ctx_)) {
    std::string whyNot;
    // Told is not asked for, so the reason is logged here for each node that names the template,
    // together with that node's path.
    std::shared_ptr<EntityTemplate> t = Resources::TryLoad<EntityTemplate>(path, &whyNot);
    if (t == nullptr || t->root() == nullptr) {
      ctx_.Error("missing template: " + whyNot);
    } else {
      Entity* const original[] = {t->root()};
      // The copy goes into the builder's scene; the prototype stays untouched for the next use.
      std::vector<Entity*> copies = CloneTrees(original, scene_, parent);
      if (!copies.empty()) made = copies.front();
    }
  }
  ctx_.Pop();
  return made;
}

void TreeBuilder::ReadComponents(Entity& e, const Json& list, bool overrideExisting) {
  ctx_.Push("components");
  if (!list.is_array()) {
    ctx_.Error("expected an array of components, found " + detail::JsonKind(list));
    ctx_.Pop();
    return;
  }
  // Dropped again so that errors in a component read "Car/<type>/..." by its type name. Only
  // entries without a usable type are reported as "components" plus index.
  ctx_.Pop();
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    // The contains check has to come first, since [] on a const object requires the key to exist.
    const Json* typeName = c.is_object() && c.contains("type") ? &c["type"] : nullptr;
    if (typeName == nullptr || !typeName->is_string()) {
      ctx_.Push("components");
      ctx_.PushIndex(i);
      ctx_.Error("a component needs a \"type\" name");
      ctx_.Pop();
      ctx_.Pop();
      continue;
    }
    const std::string type = typeName->get<std::string>();
    ctx_.Push(type);
    const ComponentType* t = ComponentRegistry::Find(type);
    if (t == nullptr) {
      ctx_.Error("unknown component type '" + type + "'");
      ctx_.Pop();
      continue;
    }
    // On a template's copy, a listed component changes the copy's own of that type.
    Component* comp = nullptr;
    if (overrideExisting) {
      // Takes the first live component of the type. Listing a type twice therefore changes the
      // same component twice on a template's copy, while on a plain entity each entry adds another
      // one.
      for (const auto& existing : e.components()) {
        if (comp == nullptr && existing->alive() && &existing->type() == t) comp = existing.get();
      }
    }
    if (comp == nullptr) comp = e.AddComponent(*t);
    if (comp == nullptr) {
      ctx_.Error("component type '" + type + "' cannot be made from a file");
      ctx_.Pop();
      continue;
    }
    if (auto it = c.find("enabled"); it != c.end()) {
      bool enabled = true;
      ctx_.Push("enabled");
      if (ReadValue(enabled, *it, ctx_) && !enabled) comp->SetEnabled(false);
      ctx_.Pop();
    }
    // For a type without registered fields, only "type" and "enabled" have an effect.
    if (const ComponentReflection* r = ReflectionOf(*t)) r->read(*comp, c, ctx_);
    ctx_.Pop();
  }
}

// Accepts an integer id, an object with an "id", or a path as a string; callers must rule out
// other kinds. It sees only objects of this build, and paths start at its top-level objects, not
// at the scene's other roots.
Entity* TreeBuilder::FindEntity(const Json& ref, ReadContext& ctx) const {
  if (ref.is_number_integer() || ref.is_object()) {
    const Json& idJson = ref.is_object() ? ref["id"] : ref;
    if (!idJson.is_number_integer()) {
      ctx.Error("an object id is an integer");
      return nullptr;
    }
    const int id = idJson.get<int>();
    for (const auto& [key, entity] : ids_) {
      if (key == id) {
        // An object destroyed since it was built does not count as found, so the search ends in
        // the error below.
        if (Entity* found = entity.get()) return found;
      }
    }
    ctx.Error("no object with id " + std::to_string(id));
    return nullptr;
  }
  const std::string path = ref.get<std::string>();
  const size_t slash = path.find('/');
  // "Car/Body/Wheel" splits into the root name "Car" and "Body/Wheel", which is looked up below
  // that root. Without a slash the root itself is meant.
  const std::string first = path.substr(0, slash);
  for (const Ref<Entity>& root : roots_) {
    Entity* r = root.get();
    // Several roots may share a name; if the rest of the path is not under this one, the next is
    // tried.
    if (r == nullptr || r->name() != first) continue;
    if (slash == std::string::npos) return r;
    if (Transform* t = r->transform().Find(std::string_view(path).substr(slash + 1))) return &t->entity();
  }
  ctx.Error("no object at path '" + path + "'");
  return nullptr;
}

std::vector<Entity*> BuildObjects(Scene& scene, const Json& objects, std::string file, Transform* parent) {
  // Opened before the first object and closed after the references are resolved, so the tree is
  // complete when the batch ends.
  scene.BeginConstruction();
  TreeBuilder builder(scene, std::move(file), objects, parent);
  builder.Step(INT_MAX);
  std::vector<Entity*> out;
  for (const Ref<Entity>& r : builder.roots()) {
    // Objects that are gone by now are left out, so the result can be shorter than the input list.
    if (Entity* e = r.get()) out.push_back(e);
  }
  scene.EndConstruction();
  return out;
}

// ---- copying ------------------------------------------------------------------------

namespace {
// What the two passes of a copy share: the table leads from each source entity and component to
// its copy, and the list holds the component pairs whose fields are still to be copied.
struct CloneState {
  Scene& scene;
  RemapTable table;
  std::vector<std::pair<const Component*, Component*>> components;
};

// Copies the tree's shape, transforms and bare components, but no component fields, as those may
// refer to parts that have no copy yet. Parents are made before their children, and children keep
// their order.
Entity& CopyNode(CloneState& state, const Entity& source, Transform* parent) {
  Entity& e = state.scene.CreateEntity(source.name(), parent);
  e.SetTag(source.tag());
  e.SetLayer(source.layer());
  const Transform& st = source.transform();
  e.transform().SetLocalPosition(st.localPosition());
  e.transform().SetLocalRotation(st.localRotation());
  e.transform().SetLocalScale(st.localScale());
  if (!source.activeSelf()) e.SetActive(false);
  state.table[&source] = &e;
  for (const auto& c : source.components()) {
    if (!c->alive()) continue;
    Component* copy = e.AddComponent(c->type());
    // A component that cannot be made is left out of both the table and the list, so the field
    // pass never meets it.
    if (copy == nullptr) continue;
    if (!c->enabled()) copy->SetEnabled(false);
    state.table[c.get()] = copy;
    state.components.emplace_back(c.get(), copy);
  }
  for (const Transform* child : st.children()) CopyNode(state, child->entity(), &e.transform());
  return e;
}

// A parent decides the scene, even when another one is current. Null means that misuse has been
// reported, and callers pass the null on.
Scene* TargetScene(Transform* parent) {
  if (parent != nullptr) return &parent->entity().scene();
  Scene* s = Scene::Current();
  if (s == nullptr) core::ReportMisuse("Clone without a parent needs a current scene");
  return s;
}
}  // namespace

std::vector<Entity*> CloneTrees(std::span<Entity* const> originals, Scene& scene, Transform* parent) {
  // One table serves all the originals, so when two of them refer to each other, their copies can
  // be made to refer to each other too.
  CloneState state{scene, {}, {}};
  std::vector<Entity*> roots;
  scene.BeginConstruction();
  for (Entity* original : originals) {
    // Null and dead entries are skipped, so positions in the result need not match those in the
    // input.
    if (original == nullptr || !original->alive()) continue;
    Entity& copy = CopyNode(state, *original, parent);
    // Only a copy without a parent may be kept across loads, the same rule BuildNode applies to
    // files.
    if (parent == nullptr && original->keepOnLoad()) copy.KeepOnLoad();
    roots.push_back(&copy);
  }
  // Fields last, so every reference inside the trees has its copy to point at.
  for (auto& [source, copy] : state.components) {
    if (const ComponentReflection* r = ReflectionOf(source->type())) {
      r->copy(*copy, *source, state.table);
    } else {
      core::Log::Warning("Component type " + source->type().name +
                         " has no registered fields; its copy keeps its defaults");
    }
  }
  // Closed only after the field pass, so that OnCreate finds the copied values in place.
  scene.EndConstruction();
  return roots;
}

Entity* Clone(const Entity& original, Transform* parent) {
  Scene* scene = TargetScene(parent);
  if (scene == nullptr) return nullptr;
  // The cast only satisfies the list's element type; CopyNode and the field pass read the original
  // as const.
  Entity* const list[] = {const_cast<Entity*>(&original)};
  std::vector<Entity*> roots = CloneTrees(list, *scene, parent);
  return roots.empty() ? nullptr : roots.front();
}

Entity* Clone(const Entity& original, core::Vec3 position, core::Quat rotation, Transform* parent) {
  Scene* scene = TargetScene(parent);
  if (scene == nullptr) return nullptr;
  // Placed before the batch closes so OnCreate already sees the copy where it belongs.
  scene->BeginConstruction();
  // Opens and closes a batch of its own inside this one, so the outer batch is what holds OnCreate
  // back until the copy is placed.
  Entity* copy = Clone(original, parent);
  if (copy != nullptr) copy->transform().SetPositionAndRotation(position, rotation);
  scene->EndConstruction();
  return copy;
}

Entity* Clone(const EntityTemplate& original, core::Vec3 position, core::Quat rotation, Transform* parent) {
  if (original.root() == nullptr) {
    core::ReportMisuse("Clone of an empty template");
    return nullptr;
  }
  return Clone(*original.root(), position, rotation, parent);
}

// Without a position, the copy's root keeps the local position and rotation of the template's
// root.
Entity* Clone(const EntityTemplate& original, Transform* parent) {
  if (original.root() == nullptr) {
    core::ReportMisuse("Clone of an empty template");
    return nullptr;
  }
  return Clone(*original.root(), parent);
}

// ---- dumping ------------------------------------------------------------------------

namespace {
// Path of `target` from the dumped tops, or null when it is outside them.
Json PathFrom(const Object* target, std::span<const Entity* const> tops) {
  // A reference to a component is written as the path of the entity it sits on.
  const Entity* e = dynamic_cast<const Entity*>(target);
  if (e == nullptr) {
    if (const auto* c = dynamic_cast<const Component*>(target)) e = &c->entity();
  }
  if (e == nullptr) return nullptr;
  std::vector<const Entity*> chain;
  // Climbs from the target to the nearest dumped top and then joins the names in reverse: a wheel
  // in a body in a car gives "Car/Body/Wheel", the form FindEntity reads. The top itself gives
  // just its own name.
  for (const Transform* t = &e->transform(); t != nullptr; t = t->parent()) {
    chain.push_back(&t->entity());
    if (std::find(tops.begin(), tops.end(), &t->entity()) != tops.end()) {
      std::string path;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) path += (path.empty() ? "" : "/") + (*it)->name();
      return path;
    }
  }
  return nullptr;
}

// Writes the keys BuildNode reads and leaves out values a new entity has anyway, which keeps the
// output short. The order of components and children is kept.
Json DumpNode(const Entity& e, WriteContext& ctx) {
  Json node = Json::object();
  node["name"] = e.name();
  if (e.tag() != "Untagged") node["tag"] = e.tag();
  if (e.layer() != 0) {
    const std::string& layerName = e.scene().layers().LayerToName(e.layer());
    // A layer without a name is written as its number; BuildNode takes either.
    node["layer"] = layerName.empty() ? Json(e.layer()) : Json(layerName);
  }
  if (!e.activeSelf()) node["active"] = false;
  if (e.keepOnLoad()) node["keepOnLoad"] = true;
  const Transform& t = e.transform();
  const core::Vec3 p = t.localPosition();
  // Rotation is written as "euler" only, so the file never holds both forms.
  const core::Vec3 euler = t.localEulerAngles();
  const core::Vec3 s = t.localScale();
  if (p != core::kVecZero) node["position"] = {p.x, p.y, p.z};
  if (euler != core::kVecZero) node["euler"] = {euler.x, euler.y, euler.z};
  if (s != core::kVecOne) node["scale"] = {s.x, s.y, s.z};
  Json components = Json::array();
  for (const auto& c : e.components()) {
    if (c->alive()) components.push_back(DumpComponent(*c, &ctx));
  }
  if (!components.empty()) node["components"] = std::move(components);
  if (t.childCount() > 0) {
    Json children = Json::array();
    for (const Transform* child : t.children()) children.push_back(DumpNode(child->entity(), ctx));
    node["children"] = std::move(children);
  }
  return node;
}
}  // namespace

Json DumpEntity(const Entity& root) {
  // The root is the only top, so a reference to anything outside its tree is written as null.
  const Entity* const tops[] = {&root};
  WriteContext ctx;
  ctx.reference = [&](const Object* target) { return PathFrom(target, tops); };
  return DumpNode(root, ctx);
}

Json DumpScene(const Scene& scene) {
  std::vector<const Entity*> tops;
  // The list must be complete before the first node is dumped, since the first tree may refer to
  // the last one. With every root in it, references between trees come out as paths.
  for (const Transform* r : scene.roots()) tops.push_back(&r->entity());
  WriteContext ctx;
  ctx.reference = [&](const Object* target) { return PathFrom(target, tops); };
  Json objects = Json::array();
  for (const Entity* e : tops) objects.push_back(DumpNode(*e, ctx));
  return Json{{"objects", std::move(objects)}};
}

}  // namespace engine
