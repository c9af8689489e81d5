/*
 * Checks the game settings in three ways: the shipped asset on its own, the ground type lookup on
 * a small asset written for the test, and the player's rank in the saved settings. The first two
 * load through GameSettings::InitializeFromDefault and end with GameSettings::OnQuit, so that no
 * settings object passes from one test to the next. The shipped asset is also compared with the
 * project's layer table, since both hold the same layer numbers.
 */
#include "data/GameSettings.h"

#include <gtest/gtest.h>

#include "engine/data/ProjectSettings.h"
#include "engine/testing/TestWorld.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"

namespace game {
namespace {

TEST(GameSettings, ShippedAssetHasEverythingTheGameReads) {
  core::LogCapture log;
  // Empties the cache first, so that the asset is read anew and its loading errors land in this
  // log.
  engine::Resources::UnloadAll();
  GameSettings::InitializeFromDefault();
  GameSettings* s = GameSettings::I();
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;
  EXPECT_EQ(s->lapsMin, 1);
  EXPECT_EQ(s->lapsMax, 10);
  // These numbers are compared with the project's layer table further down, so a moved layer has
  // to change in the asset, the table and this test.
  EXPECT_EQ(s->layerDestroyed, 17);
  EXPECT_EQ(s->layerNoDamage, 18);
  EXPECT_FLOAT_EQ(GameSettings::DEFORMATIONSTRENGTH, 0.00001f);
  EXPECT_FLOAT_EQ(GameSettings::DEFORMATIONMAX, 0.025f);
  ASSERT_GE(s->difficulties.size(), 3u);
  // Rewards must fall strictly from place to place, but the number of opponents may stay level
  // between difficulties: 3, 5, 5 passes and 5, 3 does not.
  for (size_t i = 0; i < s->difficulties.size(); ++i) {
    const DifficultySetting& d = s->difficulties[i];
    EXPECT_GT(d.opponents, 0);
    EXPECT_GT(d.rewards.x, d.rewards.y);  // places pay in order
    EXPECT_GT(d.rewards.y, d.rewards.z);
    if (i > 0) {
      EXPECT_GE(d.opponents, s->difficulties[i - 1].opponents);
    }
  }
  ASSERT_TRUE(s->materialDestroyed);
  EXPECT_NE(s->avoidanceLayers, 0u);
  EXPECT_GT(s->rbCurve.Evaluate(0.0f), s->rbCurve.Evaluate(1.0f));  // behind goes faster than ahead
  // The named layers exist in the project's layer table.
  engine::TestWorld world;
  engine::ProjectSettings::Apply(world.scene());
  EXPECT_EQ(world.scene().layers().NameToLayer("Destroyed"), s->layerDestroyed);
  EXPECT_EQ(world.scene().layers().NameToLayer("NoDamage"), s->layerNoDamage);
  // Each surface once; surfaces with skidmarks carry the four texture coordinates they need.
  for (const char* name : {"Asphalt", "Grass", "Sand", "Kerb"}) {
    SCOPED_TRACE(name);
    const GroundType& g = s->GetGroundType(name);
    // Compares addresses, because a listed surface may hold the same numbers as the default type
    // and still be a proper find.
    EXPECT_NE(&g, &s->defaultType);
    ASSERT_TRUE(g.physicsMaterial);
    EXPECT_EQ(g.physicsMaterial->name, name);
    if (g.skidmarks) {
      EXPECT_EQ(g.uvCoordinates.size(), 4u);
    }
  }
  EXPECT_LT(s->GetGroundType("Grass").sidewaysStiffness, s->GetGroundType("Asphalt").sidewaysStiffness);
  EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().message;
  GameSettings::OnQuit();
  EXPECT_EQ(GameSettings::I(), nullptr);
}

class GroundTypeTest : public ::testing::Test {
 protected:
  GroundTypeTest() {
    // The materials must exist before a test loads settings whose ground types refer to them.
    for (const char* m : {"Ice", "Mud"}) {
      assets.Write(std::string("PhysicMaterials/") + m + ".json", std::string(R"({"name": ")") + m + "\"}");
    }
  }
  testsupport::TempAssets assets;
  core::LogCapture log;
};

TEST_F(GroundTypeTest, LookupByMaterialFallsBackToDefault) {
  // The third row repeats Ice with 0.9, so the 0.2 expected below shows that the first entry won.
  assets.Write("DataAssets/GameSettings.json", R"({
    "groundTypes": [{"physicsMaterial": "PhysicMaterials/Ice", "forwardStiffness": 0.2, "sidewaysStiffness": 0.1},
                    {"physicsMaterial": "PhysicMaterials/Mud", "forwardStiffness": 0.5, "sidewaysStiffness": 0.4},
                    {"physicsMaterial": "PhysicMaterials/Ice", "forwardStiffness": 0.9}],
    "defaultType": {"forwardStiffness": 1.0, "sidewaysStiffness": 1.0}})");
  GameSettings::InitializeFromDefault();
  GameSettings* s = GameSettings::I();
  ASSERT_NE(s, nullptr);
  // These are local objects with only a name set, not the ones the asset loaded, so a match has to
  // go by name and not by address.
  engine::PhysicMaterial mud;
  mud.name = "Mud";
  engine::PhysicMaterial other;
  other.name = "Concrete";
  struct Case {
    const char* what;
    const GroundType& got;
    float forward;
    float sideways;
  };
  // The cast in the "no material" row picks the overload that takes a material, since a bare
  // nullptr does not say which is meant.
  const Case cases[] = {
      {"listed by name", s->GetGroundType("Ice"), 0.2f, 0.1f},
      {"listed by material", s->GetGroundType(&mud), 0.5f, 0.4f},
      {"unlisted material", s->GetGroundType(&other), 1.0f, 1.0f},
      {"no material", s->GetGroundType(static_cast<const engine::PhysicMaterial*>(nullptr)), 1.0f, 1.0f},
      {"empty name", s->GetGroundType(""), 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FLOAT_EQ(c.got.forwardStiffness, c.forward);
    EXPECT_FLOAT_EQ(c.got.sidewaysStiffness, c.sideways);
  }
  // A material listed twice keeps its first entry and says so once.
  EXPECT_EQ(log.Count("Ground type 2 repeats the physics material 'Ice'; the first entry is used"), 1);
  GameSettings::OnQuit();
}

// No settings asset is loaded here: the rank comes straight from the store at each call.
TEST(GameSettingsRank, ReadsTheSavedRank) {
  testsupport::TempStore store;
  EXPECT_FLOAT_EQ(GameSettings::GetPlayerRank(), 0.0f);
  store->SetFloat("PlayerRank", 3.25f);
  EXPECT_FLOAT_EQ(GameSettings::GetPlayerRank(), 3.25f);
  store->SetInt("PlayerRank", 3);  // another type reads as the default
  EXPECT_FLOAT_EQ(GameSettings::GetPlayerRank(), 0.0f);
}

}  // namespace
}  // namespace game
