// The generated arenas: enough spawn points on solid ground, roaming points, walls that
// keep the cars in, a figure of eight whose crossing is open; and the difficulty picker.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "data/GameSettings.h"
#include "data/UtilityData.h"
#include "demolition/ArenaGenerator.h"
#include "demolition/UIDemolitionSettings.h"
#include "engine/data/ProjectSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/testing/TestWorld.h"
#include "race/Spawnpoints.h"
#include "support/TempAssets.h"

namespace {

using core::Vec3;
using engine::Entity;

// Positions come back in the order the descendants are walked, so an index in a failure message
// names the same point in the container.
std::vector<Vec3> Points(const engine::Ref<Entity>& container) {
  std::vector<Vec3> out;
  for (engine::Transform* t : game::DescendantsInOrder(container->transform())) out.push_back(t->position());
  return out;
}

// Builds one arena in a scene of its own and keeps what the ray checks need. When the description
// can't be loaded the constructor returns early and physics stays null, so a test must assert on
// physics before it calls Hit, which dereferences it.
struct Built {
  engine::TestWorld w;
  game::Track arena;
  engine::PhysicsWorld* physics = nullptr;
  int trackMask = 0, wallMask = 0;

  explicit Built(const char* path) {
    game::GameSettings::InitializeFromDefault();
    auto d = engine::Resources::Load<game::ArenaDescription>(path);
    EXPECT_NE(d, nullptr) << path;
    if (d == nullptr) return;
    // Has to come before the NameToLayer calls below, which look up the layer names this sets up.
    engine::ProjectSettings::Apply(w.scene());  // the game's layers
    w.scene().BeginConstruction();
    arena = game::BuildArena(w.scene(), *d, 0);
    w.scene().EndConstruction();
    w.Advance(1);
    physics = w.scene().GetSystem<engine::PhysicsWorld>();
    // Raycasts take a bit mask and not a layer index: a layer with index 8 becomes 1 << 8 = 256.
    trackMask = 1 << w.scene().layers().NameToLayer("Track");
    wallMask = 1 << w.scene().layers().NameToLayer("Obstacle");
  }
  // The direction is normalised here, so callers can pass (1, 0, 1) and length still counts world
  // units; a zero vector has no direction and must not be passed. out is written on a miss too, so
  // read it only when the result is true.
  bool Hit(Vec3 from, Vec3 dir, float length, int mask, engine::RaycastHit* out = nullptr) const {
    engine::RaycastHit hit;
    const bool any = physics->Raycast(from, glm::normalize(dir), hit, length, static_cast<engine::LayerMask>(mask));
    if (out != nullptr) *out = hit;
    return any;
  }
};

TEST(Arena, ShippedArenasHoldTheHardestFieldOnSolidGroundInsideTheirWalls) {
  game::GameSettings::InitializeFromDefault();
  int hardest = 0;
  // The player drives as well, hence the extra one: seven opponents need eight spawn points.
  for (const auto& level : game::GameSettings::I()->difficulties) hardest = std::max(hardest, level.opponents + 1);
  // Walls are tested at their middle: a bowl's stand on its rim.
  for (const auto& [path, wallMiddle] : {std::pair{"Arenas/Bowl", 4.3f}, std::pair{"Arenas/FigureEight", 0.7f}}) {
    SCOPED_TRACE(path);
    Built b(path);
    ASSERT_NE(b.physics, nullptr);
    const std::vector<Vec3> spawns = Points(b.arena.spawnpointContainer);
    EXPECT_GE(static_cast<int>(spawns.size()), std::max(hardest, 12)) << "the hardest field and a 12-car derby";
    const std::vector<Vec3> roam = Points(b.arena.pathContainer);
    EXPECT_GE(roam.size(), 20u);
    for (size_t i = 0; i < spawns.size(); ++i) {
      // Starting at i + 1 compares each pair once and never a point with itself, whose distance of
      // 0 would fail.
      for (size_t j = i + 1; j < spawns.size(); ++j) EXPECT_GT(glm::distance(spawns[i], spawns[j]), 7.0f) << i << j;
    }
    std::vector<Vec3> all = spawns;
    all.insert(all.end(), roam.begin(), roam.end());
    for (const Vec3& p : all) {
      // Driving ground just below on the driving layer, and a wall every way round.
      engine::RaycastHit ground;
      // Asserted and not just expected, because the next lines read the collider and the hit
      // point, which mean nothing after a miss.
      ASSERT_TRUE(b.Hit(p, Vec3(0, -1, 0), 2.0f, b.trackMask, &ground)) << p.x << ", " << p.z;
      EXPECT_NE(ground.collider->entity().GetComponent<engine::MeshCollider>(), nullptr);
      // Sixteen headings 22.5 degrees apart, with k = 0 facing +z and k = 4 facing +x.
      for (int k = 0; k < 16; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / 16.0f;
        // The height is taken from the ground found under the point, not from the point itself, so
        // how high a spawn floats doesn't shift the ray off the wall.
        const Vec3 from(p.x, ground.point.y + wallMiddle, p.z);
        EXPECT_TRUE(b.Hit(from, Vec3(std::sin(a), 0, std::cos(a)), 200.0f, b.wallMask))
            << "a car at " << p.x << ", " << p.z << " could leave towards " << k;
      }
    }
  }
}

TEST(Arena, TheFigureOfEightCrossesItselfOpenAndKeepsItsOuterWalls) {
  Built b("Arenas/FigureEight");
  ASSERT_NE(b.physics, nullptr);
  // The crossing is at the middle; both roads run through it unwalled.
  for (const Vec3 dir : {Vec3(1, 0, 1), Vec3(-1, 0, 1), Vec3(1, 0, -1), Vec3(-1, 0, -1)}) {
    EXPECT_FALSE(b.Hit(Vec3(0, 0.8f, 0), dir, 25.0f, b.wallMask)) << dir.x << ", " << dir.z;
    // Twenty units along a diagonal is about 14.1 on each axis. The ray drops from height 2 to -1,
    // so the road must lie between those.
    EXPECT_TRUE(b.Hit(Vec3(0, 2.0f, 0) + glm::normalize(dir) * 20.0f, Vec3(0, -1, 0), 3.0f, b.trackMask));
  }
  // Away from the crossing the road is walled close by on the outside, and open to the
  // grass inside its loop.
  engine::RaycastHit wall;
  // Casts across the diagonal road. The reach of 30 is longer than the 12 allowed below, so a
  // missing wall and a wall set too far out fail on different lines.
  ASSERT_TRUE(b.Hit(Vec3(20.0f, 0.8f, 20.0f), Vec3(-1, 0, 1), 30.0f, b.wallMask, &wall));
  EXPECT_LT(wall.distance, 12.0f);
  // The opposite way, ending near x = 41, z = -1, well inside the loop.
  EXPECT_FALSE(b.Hit(Vec3(20.0f, 0.8f, 20.0f), Vec3(1, 0, -1), 30.0f, b.wallMask));
  EXPECT_TRUE(b.Hit(Vec3(35.0f, 1.0f, 0.0f), Vec3(0, -1, 0), 2.0f, b.trackMask)) << "the infield is ground to drive on";
}

TEST(Arena, ALoopWithoutACentreLineIsRefused) {
  testsupport::TempAssets assets;
  engine::TestWorld w;
  assets.Write("Arenas/Bad.json", R"({"name": "bad", "shape": "Loop", "points": [{"position": [0, 0, 0]}]})");
  assets.Write("Arenas/Huge.json", R"({"name": "huge", "shape": "Bowl", "spawnPoints": 100000})");
  // A loop 12 km round: a race track's length, far beyond a derby arena's.
  assets.Write("Arenas/Long.json", R"({"name": "long", "shape": "Loop", "points": [{"position": [0, 0, 0]},
      {"position": [3000, 0, 0]}, {"position": [3000, 0, 3000]}, {"position": [0, 0, 3000]}]})");
  for (const char* path : {"Arenas/Bad", "Arenas/Huge", "Arenas/Long"}) {
    // Declared inside the loop so that each refusal must supply its own reason; one left from the
    // previous file can't satisfy the check.
    std::string whyNot;
    EXPECT_EQ(engine::Resources::TryLoad<game::ArenaDescription>(path, &whyNot), nullptr) << path;
    EXPECT_FALSE(whyNot.empty());
  }
}

// ---- the difficulty picker ------------------------------------------------------------

TEST(DifficultyPicker, FillsTheImagesUpToTheChoiceAndShowsItsField) {
  engine::TestWorld w;
  game::GameSettings::InitializeFromDefault();
  game::UtilityData::Reset();
  auto& levels = game::GameSettings::I()->difficulties;
  // Replaces the levels in the shared settings, so the texts expected below don't depend on
  // shipped values. The 150.5 checks that a fraction is kept while whole rewards print without
  // decimals.
  levels = {{3, {500.0f, 300.0f, 150.5f}}, {5, {1000.0f, 600.0f, 300.0f}}, {7, {1600.0f, 950.0f, 500.0f}}};
  Entity& screen = w.Create("Settings");
  auto full = std::make_shared<engine::Texture>(1, 1), empty = std::make_shared<engine::Texture>(1, 1);
  std::vector<engine::UIImage*> images;
  for (int i = 0; i < 3; ++i) images.push_back(&w.Create("Level").AddComponent<engine::UIImage>());
  auto& picker = screen.AddComponent<game::UIDemolitionSettings>();
  picker.diff = engine::AssetRef<engine::Texture>("full", full);
  picker.diffEmpty = engine::AssetRef<engine::Texture>("empty", empty);
  // The order matters: the image at index i stands for difficulty i.
  for (auto* image : images) picker.imgDifficulties.emplace_back(image);
  picker.txtOpponents = engine::Ref<engine::UIText>(w.Create("Opponents").AddComponent<engine::UIText>());
  picker.txtRewards = engine::Ref<engine::UIText>(w.Create("Rewards").AddComponent<engine::UIText>());
  // Set to something other than 1, so the check after the first frame passes only if the picker
  // itself changes it.
  game::UtilityData::difficulty = 2;
  w.Advance(1);
  EXPECT_EQ(game::UtilityData::difficulty, 1) << "the picker opens on difficulty 1";
  const struct {
    int difficulty;
    std::vector<bool> filled;
    const char* opponents;
    const char* rewards;
  } cases[] = {
      {0, {true, false, false}, "参赛人数: 3", "奖励:\n第一名 - 500\n第二名 - 300\n第三名 - 150.5"},
      {1, {true, true, false}, "参赛人数: 5", "奖励:\n第一名 - 1000\n第二名 - 600\n第三名 - 300"},
      {2, {true, true, true}, "参赛人数: 7", "奖励:\n第一名 - 1600\n第二名 - 950\n第三名 - 500"},
  };
  // The picker opened on 1, so the first case steps down and must empty an image, while the later
  // two fill one more each.
  for (const auto& c : cases) {
    picker.SetDifficulty(c.difficulty);
    EXPECT_EQ(game::UtilityData::difficulty, c.difficulty);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(images[i]->texture.path(), c.filled[i] ? "full" : "empty") << i;
    EXPECT_EQ(picker.txtOpponents->text, c.opponents);
    EXPECT_EQ(picker.txtRewards->text, c.rewards);
  }
  // The difficulty is static and outlives this test. The checks above are all EXPECTs, which don't
  // return early, so a failed one still reaches this reset.
  game::UtilityData::Reset();
}

}  // namespace
