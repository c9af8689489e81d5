// The garage's showpieces: the crate reveal's ring, spin and burst, and the stand-alone
// test-drive arena with its cube thrower.
#include <gtest/gtest.h>

#include <cmath>

#include "camera/RotateAround.h"
#include "camera/SmoothFollow.h"
#include "data/Cars.h"
#include "data/Utility.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"
#include "garage/CarUnlock.h"
#include "garage/TestDriveArena.h"
#include "support/TempAssets.h"
#include "support/TempStore.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace {

// Follows one reveal from start to end: the crates are laid out in a ring, the button sets it
// spinning, and when the time is up the crate nearest the marker opens while the others drop.
TEST(CarUnlock, TheRingSpinsThenTheCrateNearestTheMarkerOpens) {
  testsupport::TempAssets assets;
  assets.Write("Templates/Crate.json", R"({"name": "Crate", "components": [{"type": "UnlockContainer",
      "walls": ["Crate/Left", "Crate/Right"], "carOffset": [0, 0.5, 0], "carRotation": [0, 90, 0]}],
      "children": [{"name": "Left"}, {"name": "Right"}]})");
  assets.Write("Templates/Prize.json", R"({"name": "Prize"})");
  engine::TestWorld world;
  engine::Entity& ring = world.Create("Reveal");
  ring.transform().SetPosition({10, 0, 0});
  auto& spin = ring.AddComponent<game::RotateAround>();
  spin.rotationSpeed = 15;
  world.scene().BeginConstruction();
  auto& reveal = ring.AddComponent<game::CarUnlock>();
  // These fields and the marker are filled in before EndConstruction() and the first frame, and
  // the checks after that frame already find the ring built from them.
  reveal.crate = engine::AssetRef<engine::EntityTemplate>("Crate");
  reveal.cars = {engine::AssetRef<engine::EntityTemplate>("Prize")};
  // Both keys are 1, so the curve stays flat and the ring's speed can be compared with
  // maxRotationSpeed itself.
  reveal.rotationSpeedCurve.AddKey(0.0f, 1.0f);
  reveal.rotationSpeedCurve.AddKey(1.0f, 1.0f);
  auto& camera = world.Create("GarageCamera").AddComponent<game::SmoothFollow>();
  engine::Entity& marker = world.Create("Marker");
  marker.transform().SetPosition({10, 0, -20});  // nearest the crate at 180 degrees
  reveal.unlockClosest = &marker;
  world.scene().EndConstruction();
  world.Advance(1);
  ASSERT_EQ(reveal.containers.size(), 12u);
  for (size_t i = 0; i < 12; ++i) {
    // Twelve crates stand 30 degrees apart on a circle of radius 12 around the ring's own
    // position. Crate 0 lies on the +z side and the angle grows towards +x.
    const float a = glm::radians(30.0f * static_cast<float>(i));
    const core::Vec3 p = reveal.containers[i]->transform().position();
    EXPECT_NEAR(p.x, 10 + std::sin(a) * 12, 1e-3);
    EXPECT_NEAR(p.z, std::cos(a) * 12, 1e-3);
  }
  EXPECT_EQ(spin.rotationSpeed, 0.0f) << "the ring waits for the button";
  // Crate 6 sits at 180 degrees, at x 10 and z -12, 8 units from the marker; its neighbours are
  // about 11.3 away. The pointer is taken now because the opened crate leaves the list, and index
  // 6 would then mean another one.
  engine::Entity* expected = reveal.containers[6].get();

  reveal.InitUnlock();
  world.Advance(2);
  EXPECT_NEAR(spin.rotationSpeed, reveal.maxRotationSpeed, 1e-3);
  // Stop the ring turning so the marker still finds the same crate.
  reveal.maxRotationSpeed = 0.0f;
  world.AdvanceSeconds(reveal.timeUntilUnlock + 0.1);
  EXPECT_FALSE(reveal.inProgress);
  EXPECT_EQ(reveal.opened.get(), expected);
  EXPECT_EQ(camera.target.get(), expected) << "the garage camera looks at the opened crate";
  // The opened crate has been taken out of the list, so the loop below sees only the ones that
  // must fall.
  EXPECT_EQ(reveal.containers.size(), 11u);
  for (const auto& other : reveal.containers) {
    auto* body = other->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr) << "the other crates drop";
  }
  ASSERT_TRUE(reveal.revealed);
  EXPECT_EQ(reveal.revealed->transform().parent(), &expected->transform());
  // The offset comes from carOffset in the crate's template and is measured from the crate,
  // because the prize becomes its child.
  EXPECT_LT(glm::length(reveal.revealed->transform().localPosition() - core::Vec3(0, 0.5f, 0)), 1e-4f);
  world.AdvanceSeconds(2.1);
  // The crate had three children, two walls and the prize. Only the prize may be left once the
  // walls have been cleared away.
  EXPECT_EQ(expected->transform().children().size(), 1u) << "the walls are gone, the car stays";
}

TEST(TestDriveArena, TheSelectedCarStandsAtTheSpawnPointReadyToDrive) {
  testsupport::TempStore store;
  engine::TestWorld world;
  game::Utility::I();
  world.Advance(1);
  // The selection is saved before the arena exists, since the arena takes its car from it. 11 is a
  // saveID.
  game::Cars::SetSelectedCarID(11);
  engine::Entity& point = world.Create("Spawn");
  point.transform().SetPosition({3, 1, 4});
  world.scene().BeginConstruction();
  auto& arena = world.Create("Arena").AddComponent<game::TestDrive>();
  arena.spawnPoint = &point;
  world.scene().EndConstruction();
  world.Advance(1);
  ASSERT_TRUE(arena.car);
  EXPECT_LT(glm::distance(arena.car->transform().position(), core::Vec3(3, 1, 4)), 0.2f);
  auto* cc = arena.car->GetComponent<game::Mox_CarControllerV3>();
  ASSERT_NE(cc, nullptr);
  EXPECT_TRUE(cc->canControl);
  for (engine::Component* c : arena.car->GetComponentsInChildren<engine::Component>(true))
    EXPECT_NE(c->type().name, "Statistics") << "not raced";
}

TEST(TestDriveArena, TheThrowerLobsACubeEachCooldownAndEachGoesAgain) {
  testsupport::TempAssets assets;
  // Gravity is off so that a cube still has its launch velocity when the test reads it.
  assets.Write("Templates/Lob.json", R"({"name": "Lob", "components": [{"type": "Rigidbody", "useGravity": false}]})");
  engine::TestWorld world;
  auto& thrower = world.Add<game::TestDriveSpawnCube>("Thrower");
  thrower.cube = engine::AssetRef<engine::EntityTemplate>("Lob");
  thrower.cooldown = 1.0f;
  thrower.despawnAfter = 1.5f;
  thrower.startVelocity = {0, 5, 2};
  // The first cube comes after one full cooldown, not at the start, so throws fall at about 1, 2
  // and 3 s. The checks come just after each throw.
  world.AdvanceSeconds(1.05);
  std::vector<engine::Rigidbody*> cubes = world.scene().FindAllOfType<engine::Rigidbody>();
  ASSERT_EQ(cubes.size(), 1u);
  EXPECT_LT(glm::length(cubes[0]->velocity() - core::Vec3(0, 5, 2)), 1e-3f);
  world.AdvanceSeconds(1.0);
  EXPECT_EQ(world.scene().FindAllOfType<engine::Rigidbody>().size(), 2u);
  world.AdvanceSeconds(1.0);
  // At about 3.05 s three cubes have been thrown, but the first reached its 1.5 s at about 2.5 s.
  // The count is 2 again, now made up of the second and third.
  EXPECT_EQ(world.scene().FindAllOfType<engine::Rigidbody>().size(), 2u) << "the first is gone after 1.5 s";
}

}  // namespace
