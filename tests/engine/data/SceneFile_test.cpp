/*
 * Feeds JSON text to the scene reader and compares the entities that come out with what the text
 * said. The components declared first hand their fields by key to a visitor in Visit, and their
 * OnCreate records what was in place at that moment, so a test can check the order of loading
 * afterwards. Objects take three routes into the world: straight through BuildObjects, from a
 * scene file through LoadScene, or from a template file that is loaded and then cloned. The last
 * test turns a built tree back into JSON and reads that again. Files must be written to the
 * temporary assets before the load that names them.
 */
#include "engine/data/SceneFile.h"

#include <gtest/gtest.h>

#include "core/Curve.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Color.h"
#include "engine/testing/TestWorld.h"
#include "support/TempAssets.h"

namespace {

enum class Drive { FWD, RWD, AWD };

}  // namespace

// JSON uses these names in both directions: "AWD" is read as Drive::AWD and is dumped as "AWD"
// again. The order here also shows in the error for an unknown name, "one of FWD, RWD, AWD".
VAROKETT_ENUM_NAMES(Drive, {Drive::FWD, "FWD"}, {Drive::RWD, "RWD"}, {Drive::AWD, "AWD"});

namespace {

// The data behind an AssetRef, not a component. Its default grip of 1.0 differs from the 1.5 in
// the fixture's file, so a test can tell a loaded value from an untouched one.
struct Tuning {
  float grip = 1.0f;
  template <class V>
  void Visit(V& v) {
    v("grip", grip);
  }
};

// A plain struct used as a list element. Having its own Visit lets the reader go into each array
// entry and name a fault by its index, as in "wheels[2]/radius".
struct FileWheel {
  float radius = 0.3f;
  engine::Ref<engine::Entity> hub;
  template <class V>
  void Visit(V& v) {
    v("radius", radius);
    v("hub", hub);
  }
};

// The child's half of the circular reference: FileCar points at this part and owner points back at
// the car.
class FilePart : public engine::Component {
 public:
  int health = 100;
  engine::Ref<engine::Entity> owner;
  bool ownerSetAtCreate = false;
  // Records whether the reference was already filled in when OnCreate ran. The flag is left out of
  // Visit, so a file cannot set it and only this line can make it true.
  void OnCreate() override { ownerSetAtCreate = static_cast<bool>(owner); }
  template <class V>
  void Visit(V& v) {
    v("health", health);
    v("owner", owner);
  }
};

// Holds one field of each kind the tests read: number, text, enum, lists of structs and of
// numbers, references to an entity and to a component, vector, rotation, color, curve and asset.
class FileCar : public engine::Component {
 public:
  // No test file uses -1, so finding it after a load means that the key was not applied.
  int saveID = -1;
  std::string label;
  Drive drive = Drive::FWD;
  std::vector<FileWheel> wheels;
  std::vector<int> gears;
  engine::Ref<engine::Entity> body;
  engine::Ref<FilePart> part;
  core::Vec3 offset{0.0f};
  core::Quat tilt = core::IdentityQuat();
  engine::Color paint;
  core::Curve torque;
  engine::AssetRef<Tuning> tuning;

  // What OnCreate saw: the whole tree with its references in place.
  bool sawWholeTree = false;
  // A counter and not a flag, so that a second OnCreate would show. It is expected to be 1 on live
  // objects and 0 on a template's prototype.
  int creates = 0;
  void OnCreate() override {
    ++creates;
    // The order matters: body and part are tested before part->owner is followed, so an empty
    // reference gives false instead of a null access. Following owner also proves that the child's
    // own references were resolved before the parent's OnCreate. The count of 2 stands for Body
    // and WheelFL.
    sawWholeTree = body && part && part->owner.get() == &entity() && entity().transform().childCount() >= 2;
  }
  // The keys must match the JSON exactly, including case: "saveId" is reported as unknown and
  // leaves saveID alone. The two bookkeeping fields are left out, so they are neither read nor
  // dumped.
  template <class V>
  void Visit(V& v) {
    v("saveID", saveID);
    v("label", label);
    v("drive", drive);
    v("wheels", wheels);
    v("gears", gears);
    v("body", body);
    v("part", part);
    v("offset", offset);
    v("tilt", tilt);
    v("paint", paint);
    v("torque", torque);
    v("tuning", tuning);
  }
};

}  // namespace

// The names registered here are the ones JSON gives as "type".
VAROKETT_COMPONENT(FilePart);
VAROKETT_COMPONENT(FileCar);

namespace {

using engine::Entity;
using engine::Json;

// A car tree: the car references its own child, a component on it and back.
const char* kCarObject = R"({
  "name": "Car", "tag": "Player", "layer": 5, "position": [1, 2, 3], "euler": [0, 90, 0],
  "components": [{
    "type": "FileCar", "saveID": 7, "label": "Hatch", "drive": "AWD",
    "wheels": [{"radius": 0.35, "hub": "Car/WheelFL"}, {"radius": 0.4}],
    "gears": [1, 2, 3], "body": "Car/Body", "part": "Car/Body",
    "offset": [0, 0.5, -1], "tilt": [0, 0, 0, 1], "paint": "#FF8000",
    "torque": {"keys": [{"time": 1000, "value": 200}, {"time": 0, "value": 100}]},
    "tuning": "DataAssets/Tuning"
  }],
  "children": [
    {"name": "Body", "id": 3, "components": [{"type": "FilePart", "health": 80, "owner": "Car"}]},
    {"name": "WheelFL", "active": false, "scale": 2}
  ]
})";

// The assets are declared before the world, so they are constructed first and destroyed last, and
// the files outlast everything in the world that came from them. The scene list knows just "Case",
// so tests that load a scene write Scenes/Case.json first.
class SceneFileTest : public ::testing::Test {
 protected:
  SceneFileTest() {
    assets.Write("DataAssets/Tuning.json", R"({"grip": 1.5})");
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Case"]})");
  }
  testsupport::TempAssets assets;
  engine::TestWorld world;
};

TEST_F(SceneFileTest, ValidTreeLoadsEveryFieldAndReference) {
  // BuildObjects takes a list of roots, hence the array around the single car. "Test.json" is not
  // written anywhere; it is the name that log messages would carry.
  std::vector<Entity*> roots = engine::BuildObjects(world.scene(), Json::array({Json::parse(kCarObject)}), "Test.json");
  // The streamed message is evaluated only if the check fails, and then there is at least one line
  // for front() to return.
  EXPECT_TRUE(world.log().Lines().empty()) << world.log().Lines().front().message;
  ASSERT_EQ(roots.size(), 1u);
  Entity& car = *roots[0];
  EXPECT_EQ(car.tag(), "Player");
  EXPECT_EQ(car.layer(), 5);
  EXPECT_TRUE(core::ApproxEqual(car.transform().localPosition(), {1, 2, 3}));
  EXPECT_NEAR(car.transform().localEulerAngles().y, 90.0f, 1e-3f);
  auto* c = car.GetComponent<FileCar>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->saveID, 7);
  EXPECT_EQ(c->label, "Hatch");
  EXPECT_EQ(c->drive, Drive::AWD);
  ASSERT_EQ(c->wheels.size(), 2u);
  EXPECT_FLOAT_EQ(c->wheels[0].radius, 0.35f);
  // The hub path names a child that comes later in the JSON than the component using it, so paths
  // can be resolved only once the children exist.
  EXPECT_EQ(c->wheels[0].hub.get(), &car.transform().GetChild(1).entity());
  // The second wheel has no "hub" key. That leaves an empty reference and, as the log check above
  // shows, is no error.
  EXPECT_FALSE(c->wheels[1].hub);
  EXPECT_EQ(c->gears, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(c->body.get(), &car.transform().GetChild(0).entity());
  // Body and part both hold the path "Car/Body". The type of the field decides whether the entity
  // or its FilePart is stored.
  EXPECT_EQ(c->part.get(), car.transform().GetChild(0).entity().GetComponent<FilePart>());
  // Two hex digits per channel: FF is 255/255 = 1, 80 is 128/255, about 0.502, and 00 is 0. With
  // no fourth pair, alpha is 1.
  EXPECT_TRUE(core::ApproxEqual(c->paint, engine::Color(1.0f, 128.0f / 255.0f, 0.0f, 1.0f), 1e-3f));
  EXPECT_FLOAT_EQ(c->torque.Evaluate(0.0f), 100.0f);  // keys were sorted
  EXPECT_FLOAT_EQ(c->torque.Evaluate(1000.0f), 200.0f);
  ASSERT_TRUE(c->tuning);
  EXPECT_FLOAT_EQ(c->tuning->grip, 1.5f);
  EXPECT_FALSE(car.transform().GetChild(1).entity().activeSelf());
  EXPECT_FLOAT_EQ(car.transform().GetChild(1).localScale().y, 2.0f);
  // OnCreate ran once, after the whole tree and its references existed.
  EXPECT_EQ(c->creates, 1);
  EXPECT_TRUE(c->sawWholeTree);
  EXPECT_TRUE(car.transform().GetChild(0).entity().GetComponent<FilePart>()->ownerSetAtCreate);
}

// Each broken file still loads what is sound and names the file and the place.
TEST_F(SceneFileTest, BrokenFilesLoadWhatIsSoundAndSayWhere) {
  // One broken or sound scene. An empty error means that the log must stay empty; otherwise one
  // logged error has to match, and further lines are allowed.
  struct Case {
    const char* what;
    std::string objects;  // the scene's "objects" array
    std::string error;    // expected in the log
    std::function<void(engine::Scene&)> check;
  };
  // Gives null when the object or its component is missing. The checks below capture this lambda
  // by reference, so it has to be declared before the table and outlive it.
  auto car = [](engine::Scene& s) { return s.Find("Car") ? s.Find("Car")->GetComponent<FileCar>() : nullptr; };
  // Expected errors give the file, the object path, the component type and then the field, for
  // example "Cars/Hatch/FileCar/wheels[2]/radius". A failed ASSERT inside a check leaves only that
  // lambda, so the loop goes on to the next case.
  const std::vector<Case> cases = {
      {"valid scene", R"([{"name": "Car", "components": [{"type": "FileCar", "saveID": 2}]}])", "",
       [&](engine::Scene& s) {
         ASSERT_TRUE(car(s));
         EXPECT_EQ(car(s)->saveID, 2);
       }},
      {"unknown component type",
       R"([{"name": "Car", "components": [{"type": "NoSuchThing"}, {"type": "FileCar", "saveID": 2}]}])",
       "Scenes/Case.json: Car/NoSuchThing: unknown component type 'NoSuchThing'",
       [&](engine::Scene& s) {
         ASSERT_TRUE(car(s));
         EXPECT_EQ(car(s)->saveID, 2);
       }},
      {"unknown field", R"([{"name": "Car", "components": [{"type": "FileCar", "saveId": 4, "label": "x"}]}])",
       "Scenes/Case.json: Car/FileCar/saveId: unknown field",
       [&](engine::Scene& s) {
         ASSERT_TRUE(car(s));
         EXPECT_EQ(car(s)->saveID, -1);
         EXPECT_EQ(car(s)->label, "x");
       }},
      {"unknown object field", R"([{"name": "Car", "positon": [1, 2, 3]}])",
       "Scenes/Case.json: Car/positon: unknown field", [](engine::Scene& s) { EXPECT_NE(s.Find("Car"), nullptr); }},
      {"wrong field type",
       R"([{"name": "Cars", "children": [{"name": "Hatch", "components": [{"type": "FileCar",
            "wheels": [{"radius": 0.3}, {"radius": 0.31}, {"radius": "big"}], "saveID": 5}]}]}])",
       "Scenes/Case.json: Cars/Hatch/FileCar/wheels[2]/radius: expected a number, found a string",
       [](engine::Scene& s) {
         auto* c = s.Find("Cars/Hatch")->GetComponent<FileCar>();
         // The wheel with the unreadable radius still takes its place in the list, so later
         // entries would keep their index.
         ASSERT_EQ(c->wheels.size(), 3u);
         EXPECT_FLOAT_EQ(c->wheels[1].radius, 0.31f);
         EXPECT_FLOAT_EQ(c->wheels[2].radius, 0.3f);  // default kept
         EXPECT_EQ(c->saveID, 5);
       }},
      {"unknown enum name", R"([{"name": "Car", "components": [{"type": "FileCar", "drive": "4WD"}]}])",
       "Scenes/Case.json: Car/FileCar/drive: unknown value \"4WD\" (one of FWD, RWD, AWD)",
       [&](engine::Scene& s) { EXPECT_EQ(car(s)->drive, Drive::FWD); }},
      {"reference to a missing entity",
       R"([{"name": "Car", "components": [{"type": "FileCar", "body": "Car/Nope", "part": 99, "saveID": 1}]}])",
       "Scenes/Case.json: Car/FileCar/body: no object at path 'Car/Nope'",
       [&](engine::Scene& s) {
         // Both references fail, one by path and one by number. Each is left empty, and the field
         // after them is still read.
         EXPECT_FALSE(car(s)->body);
         EXPECT_FALSE(car(s)->part);
         EXPECT_EQ(car(s)->saveID, 1);
       }},
      {"reference to an object without the component",
       R"([{"name": "Car", "components": [{"type": "FileCar", "part": "Car"}]}])",
       "Scenes/Case.json: Car/FileCar/part: object 'Car' has no FilePart",
       [&](engine::Scene& s) { EXPECT_FALSE(car(s)->part); }},
      {"missing asset",
       R"([{"name": "Car", "components": [{"type": "FileCar", "tuning": "DataAssets/Nope", "saveID": 3}]}])",
       "Scenes/Case.json: Car/FileCar/tuning: missing asset: Resource not found: 'DataAssets/Nope'",
       [&](engine::Scene& s) {
         EXPECT_FALSE(car(s)->tuning);
         // A reference whose asset is missing still remembers the path it was given.
         EXPECT_EQ(car(s)->tuning.path(), "DataAssets/Nope");
         EXPECT_EQ(car(s)->saveID, 3);
       }},
      {"name that is no text", R"([{"name": ["Car"], "tag": "Player"}])",
       "Scenes/Case.json: Object/name: expected a string, found an array",
       [](engine::Scene& s) { EXPECT_EQ(s.Find("Object")->tag(), "Player"); }},
      {"unknown layer name", R"([{"name": "Car", "layer": "Nowhere"}])",
       "Scenes/Case.json: Car/layer: unknown layer name \"Nowhere\"",
       [](engine::Scene& s) { EXPECT_EQ(s.Find("Car")->layer(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, an error left by an earlier case could satisfy the check of a later one.
    world.log().Clear();
    assets.Write("Scenes/Case.json", R"({"objects": )" + c.objects + "}");
    // Broken parts do not make the load fail; it still returns true. The cases also rely on a load
    // replacing the objects of the one before: "unknown field" expects saveID -1 although the
    // preceding case left a car with 2.
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Case"));
    if (c.error.empty()) {
      EXPECT_TRUE(world.log().Lines().empty()) << world.log().Lines().front().message;
    } else {
      EXPECT_TRUE(testsupport::HasError(world.log(), c.error))
          << (world.log().Lines().empty() ? "no log" : world.log().Lines().front().message);
    }
    c.check(world.scene());
  }
}

// Unlike a faulty field, text that cannot be parsed makes LoadScene return false, and the objects
// already in the scene must survive.
TEST_F(SceneFileTest, SyntaxErrorLoadsNothingAndKeepsTheScene) {
  world.Create("Before");
  assets.Write("Scenes/Case.json", "{\"objects\": [\n  {\"name\": \"Car\",}\n]}");
  EXPECT_FALSE(engine::SceneLoader::LoadScene(world.scene(), "Case"));
  // In the second line two spaces fill columns 1 and 2, the brace is at 3, "name" ends at 9, "Car"
  // at 16 and the comma is at 17. The closing brace, where a key was expected, is therefore at 18.
  EXPECT_TRUE(testsupport::HasError(world.log(), "Scenes/Case.json: syntax error at line 2, column 18"))
      << world.log().Lines().front().message;
  EXPECT_NE(world.scene().Find("Before"), nullptr);
  EXPECT_EQ(world.scene().Find("Car"), nullptr);
}

TEST_F(SceneFileTest, CopyKeepsInternalReferencesInsideTheCopy) {
  assets.Write("Templates/Car.json", kCarObject);
  auto tmpl = engine::Resources::Load<engine::EntityTemplate>("Car");
  ASSERT_TRUE(tmpl);
  // Clone is given a position that replaces the template's [1, 2, 3]. It is not given a scene; the
  // loop below checks that the copy lands in the fixture's world.
  Entity* a = engine::Clone(*tmpl, {10, 0, 0}, core::IdentityQuat());
  Entity* b = engine::Clone(*tmpl, {20, 0, 0}, core::Euler({0, 180, 0}));
  ASSERT_TRUE(a && b);
  // With two copies of one template, a reference that still pointed at the prototype or at the
  // other copy would fail these pointer comparisons.
  for (Entity* copy : {a, b}) {
    auto* c = copy->GetComponent<FileCar>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(&c->entity().scene(), &world.scene());
    EXPECT_EQ(c->body.get(), &copy->transform().GetChild(0).entity());
    EXPECT_EQ(c->part.get(), copy->transform().GetChild(0).entity().GetComponent<FilePart>());
    EXPECT_EQ(c->wheels[0].hub.get(), &copy->transform().GetChild(1).entity());
    EXPECT_EQ(c->part->owner.get(), copy);
    EXPECT_TRUE(c->sawWholeTree);
    EXPECT_EQ(c->creates, 1);
    EXPECT_EQ(c->tuning.get(), tmpl->GetComponent<FileCar>()->tuning.get());  // assets are shared
    EXPECT_FALSE(copy->transform().GetChild(1).entity().activeSelf());
  }
  EXPECT_TRUE(core::ApproxEqual(b->transform().position(), {20, 0, 0}));
  EXPECT_NEAR(b->transform().eulerAngles().y, 180.0f, 1e-3f);
  // The prototype itself never came alive.
  EXPECT_EQ(tmpl->GetComponent<FileCar>()->creates, 0);
  // Cloning must leave the prototype's own references pointing into the prototype.
  EXPECT_EQ(tmpl->GetComponent<FileCar>()->body.get(), &tmpl->root()->transform().GetChild(0).entity());

  // A live copy: references inside go to the copy, references outside stay.
  Entity& outside = world.Create("Outside");
  // This hub was empty in the template, so the link to an object outside the tree exists only on
  // the live car.
  a->GetComponent<FileCar>()->wheels[1].hub = &outside;
  a->GetComponent<FileCar>()->saveID = 42;
  // Without a position argument the copy takes the one of its source, as the last check shows.
  Entity* c = engine::Clone(*a);
  auto* cc = c->GetComponent<FileCar>();
  EXPECT_EQ(cc->saveID, 42);
  EXPECT_EQ(cc->wheels[1].hub.get(), &outside);
  EXPECT_EQ(cc->body.get(), &c->transform().GetChild(0).entity());
  EXPECT_TRUE(core::ApproxEqual(c->transform().position(), a->transform().position()));
}

TEST_F(SceneFileTest, ObjectsCanStartFromATemplate) {
  assets.Write("Templates/Car.json", kCarObject);
  // Keys beside "template" are laid over the copy. A component type that the root already has is
  // changed in place, so FileCar stays single, while FilePart is added because the template has it
  // only on Body. Listed children are appended.
  assets.Write("Scenes/Case.json", R"({"objects": [
    {"name": "Player", "template": "Car", "position": [5, 0, 0],
     "components": [{"type": "FileCar", "saveID": 99}, {"type": "FilePart", "owner": "Player/Body"}],
     "children": [{"name": "Extra"}]},
    {"template": "Car"},
    {"name": "Watcher", "components": [{"type": "FilePart", "owner": "Player/Body"}]},
    {"name": "Broken", "template": "Nope"}]})");
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "Case"));
  EXPECT_TRUE(testsupport::HasError(world.log(),
                                    "Scenes/Case.json: Broken/template: missing template: Resource not found: 'Nope'"));
  // The missing template must be the only complaint, so the three sound objects loaded without a
  // message.
  EXPECT_EQ(world.log().Lines().size(), 1u) << world.log().Lines().front().message;
  Entity* player = world.scene().Find("Player");
  ASSERT_NE(player, nullptr);
  auto* car = player->GetComponent<FileCar>();
  EXPECT_EQ(car->saveID, 99);      // changed on the copy
  EXPECT_EQ(car->label, "Hatch");  // kept from the template
  EXPECT_EQ(player->tag(), "Player");
  EXPECT_TRUE(core::ApproxEqual(player->transform().localPosition(), {5, 0, 0}));
  std::vector<FileCar*> cars;
  player->GetComponents(cars);
  EXPECT_EQ(cars.size(), 1u);
  EXPECT_NE(player->GetComponent<FilePart>(), nullptr);  // added
  // Body and WheelFL from the template plus Extra make 3.
  EXPECT_EQ(player->transform().childCount(), 3);
  // The template wrote this reference as "Car/Body", yet it holds in a copy whose root is named
  // Player.
  EXPECT_EQ(car->body.get(), world.scene().Find("Player/Body"));
  EXPECT_EQ(world.scene().Find("Watcher")->GetComponent<FilePart>()->owner.get(), world.scene().Find("Player/Body"));
  EXPECT_TRUE(car->sawWholeTree);
  // Without a name the copy keeps the template's.
  EXPECT_NE(world.scene().Find("Car"), nullptr);
  // A missing template costs the object its contents, not its existence.
  EXPECT_NE(world.scene().Find("Broken"), nullptr);
}

TEST_F(SceneFileTest, DumpReadsBackToTheSameTree) {
  std::vector<Entity*> roots = engine::BuildObjects(world.scene(), Json::array({Json::parse(kCarObject)}), "Test.json");
  // The dump has to write references as object paths, assets as asset paths and enums as names,
  // since those are the forms the reader accepts.
  const Json dump = engine::DumpEntity(*roots[0]);
  EXPECT_EQ(dump["components"][0]["drive"], "AWD");
  EXPECT_EQ(dump["components"][0]["body"], "Car/Body");
  EXPECT_EQ(dump["components"][0]["tuning"], "DataAssets/Tuning");
  EXPECT_EQ(dump["children"][0]["components"][0]["owner"], "Car");
  world.log().Clear();
  std::vector<Entity*> again = engine::BuildObjects(world.scene(), Json::array({dump}), "Dump.json");
  EXPECT_TRUE(world.log().Lines().empty()) << world.log().Lines().front().message;
  // Comparing the text of both dumps covers all that DumpEntity writes, including fields with no
  // check of their own here.
  EXPECT_EQ(engine::DumpEntity(*again[0]).dump(), dump.dump());
}

}  // namespace
