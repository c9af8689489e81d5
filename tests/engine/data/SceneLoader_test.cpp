/*
 * Loads scenes by name from JSON files, both in one call and spread over frames, and checks what
 * is left in the world afterwards. The fixture writes a scene list and two scenes into temporary
 * assets, then each test loads into the fixture's world and looks entities up by name. Probe
 * components named in the scene data show whether references between roots were filled in before
 * OnCreate ran and how many frames an entity has lived. Tests that follow the fate of the old
 * scene load Start first, because the entity Old comes from there.
 */
#include "engine/data/SceneLoader.h"

#include <gtest/gtest.h>

#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/testing/TestWorld.h"
#include "support/TempAssets.h"

namespace {

// Counts its frames and remembers what it pointed at when it was created.
class LoadProbe : public engine::Component {
 public:
  engine::Ref<engine::Entity> partner;
  int frames = 0;
  bool partnerAtCreate = false;
  // Sampled inside the hook, because a reference filled in after OnCreate would look no different
  // by the time a test reads partner.
  void OnCreate() override { partnerAtCreate = static_cast<bool>(partner); }
  void OnFrame() override { ++frames; }
  template <class V>
  void Visit(V& v) {
    v("partner", partner);
  }
};

}  // namespace

VAROKETT_COMPONENT(LoadProbe);

namespace {

using engine::SceneLoader;

// A scene of `count` roots; each probe points at the next root (the last at the first).
std::string ManyObjects(int count) {
  engine::Json objects = engine::Json::array();
  for (int i = 0; i < count; ++i) {
    // The modulo closes the ring: with 100 objects Obj0 points at Obj1 and Obj99 points back at
    // Obj0. All but the last name a root that comes later in the file, so a loader can't resolve
    // them while it reads the objects one by one.
    objects.push_back(
        {{"name", "Obj" + std::to_string(i)},
         {"components", {{{"type", "LoadProbe"}, {"partner", "Obj" + std::to_string((i + 1) % count)}}}}});
  }
  return engine::Json{{"objects", objects}}.dump();
}

class SceneLoaderTest : public ::testing::Test {
 protected:
  SceneLoaderTest() {
    assets.Write("Scenes/SceneList.json", R"({"scenes": ["Start", "Big"]})");
    assets.Write("Scenes/Start.json", R"({"objects": [{"name": "Old", "components": [{"type": "LoadProbe"}]}]})");
    assets.Write("Scenes/Big.json", ManyObjects(100));
  }
  // Declared before the world, so it is constructed first and destroyed last: the assets outlive
  // the world that loads from them.
  testsupport::TempAssets assets;
  engine::TestWorld world;
};

TEST_F(SceneLoaderTest, SceneListGivesBuildOrder) {
  EXPECT_EQ(engine::SceneList::Names(), (std::vector<std::string>{"Start", "Big"}));
  EXPECT_EQ(engine::SceneList::IndexOf("Big"), 1);
  EXPECT_EQ(engine::SceneList::IndexOf("Nope"), -1);
}

TEST_F(SceneLoaderTest, SyncLoadReplacesTheSceneAndKeepsMarkedEntities) {
  engine::Entity& kept = world.Create("Shell");
  kept.KeepOnLoad();
  int loaded = 0;
  // The handler captures a local by reference and the event is reached through a static call, so
  // it is removed by id before the test returns. Left in place, it could write to a variable that
  // no longer exists.
  const auto id = SceneLoader::onSceneLoaded().Add([&] { ++loaded; });
  ASSERT_TRUE(SceneLoader::LoadScene(world.scene(), "Start"));
  ASSERT_TRUE(SceneLoader::LoadScene(world.scene(), "Big"));
  SceneLoader::onSceneLoaded().Remove(id);
  EXPECT_EQ(loaded, 2);
  EXPECT_EQ(world.scene().name(), "Big");
  EXPECT_EQ(world.scene().Find("Old"), nullptr);
  EXPECT_EQ(world.scene().Find("Shell"), &kept);
  auto* probe = world.scene().Find("Obj99")->GetComponent<LoadProbe>();
  EXPECT_EQ(probe->partner.get(), world.scene().Find("Obj0"));
  EXPECT_TRUE(probe->partnerAtCreate);
  // Unknown scenes change nothing.
  EXPECT_FALSE(SceneLoader::LoadScene(world.scene(), "Nope"));
  EXPECT_TRUE(
      testsupport::HasError(world.log(), "Scene 'Nope' couldn't be loaded: it is not in Scenes/SceneList.json"));
  EXPECT_EQ(world.scene().name(), "Big");
}

TEST_F(SceneLoaderTest, AsyncLoadSpreadsOverFramesAndWaitsForActivation) {
  ASSERT_TRUE(SceneLoader::LoadScene(world.scene(), "Start"));
  engine::Entity& kept = world.Create("Shell");
  kept.KeepOnLoad();
  // Read while the old scene is still in place. Activation destroys the entity, so this pointer
  // must not be used after the loop.
  auto* old = world.scene().Find("Old")->GetComponent<LoadProbe>();
  auto op = SceneLoader::LoadSceneAsync(world.scene(), "Big", /*allowActivation=*/false, /*objectsPerFrame=*/10);
  std::vector<float> progress{op->progress()};
  int frames = 0;
  // The cap of 200 frames ends the loop if the load never finishes, and the ASSERT below then
  // reports it instead of the test hanging.
  while (!op->isDone() && frames < 200) {
    world.Advance(1);
    ++frames;
    progress.push_back(op->progress());
    if (frames == 30) {
      // Everything is built, the old scene still runs, and the load waits at 0.9.
      EXPECT_FLOAT_EQ(op->progress(), 0.9f);
      EXPECT_FALSE(op->isDone());
      ASSERT_NE(world.scene().Find("Old"), nullptr);
      EXPECT_GE(old->frames, 29);
      EXPECT_EQ(world.scene().Find("Obj0"), nullptr);
      op->allowActivation = true;
    }
  }
  ASSERT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_EQ(progress.front(), 0.0f);
  EXPECT_EQ(progress.back(), 1.0f);
  for (size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]) << "frame " << i;
  // Spread over frames: 100 objects at 10 a frame take at least 10 frames of building.
  const auto firstFull = std::find(progress.begin(), progress.end(), 0.9f) - progress.begin();
  EXPECT_GE(firstFull, 10);
  EXPECT_EQ(world.scene().name(), "Big");
  EXPECT_EQ(world.scene().Find("Old"), nullptr);
  EXPECT_EQ(world.scene().Find("Shell"), &kept);
  // References across roots point into the live scene, and were there at OnCreate.
  engine::Entity* first = world.scene().Find("Obj0");
  ASSERT_NE(first, nullptr);
  auto* probe = world.scene().Find("Obj99")->GetComponent<LoadProbe>();
  EXPECT_EQ(probe->partner.get(), first);
  EXPECT_TRUE(probe->partnerAtCreate);
  // A count of 1 after this single advance shows that the new components had no OnFrame before it,
  // neither while they were being built nor when they were activated.
  world.Advance(1);
  EXPECT_EQ(probe->frames, 1);
  EXPECT_EQ(SceneLoader::Pending(world.scene()), nullptr);
}

TEST_F(SceneLoaderTest, AsyncLoadOfAMissingSceneFailsAndKeepsTheScene) {
  ASSERT_TRUE(SceneLoader::LoadScene(world.scene(), "Start"));
  // An unknown scene still yields an operation. It ends as both done and failed, so code that
  // waits on isDone() gets out of its wait and must then ask failed().
  auto op = SceneLoader::LoadSceneAsync(world.scene(), "Nope");
  world.Advance(3);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  EXPECT_NE(world.scene().Find("Old"), nullptr);
  EXPECT_EQ(world.scene().name(), "Start");
}

}  // namespace
