/*
 * Checks the shared particle emitters and the health of car parts. Custom emitters are handles
 * held by their owners that spawn into the manager's emitter for their id; the manager lists them
 * and forgets those whose owner is gone. A CarPart turns its box collider into plain numbers when
 * it starts, then loses health by each hit divided by its strength and derives its colour from
 * what is left.
 */
#include "damage/ParticleManager.h"

#include <gtest/gtest.h>

#include "damage/CarPart.h"
#include "engine/physics/BoxCollider.h"
#include "engine/testing/TestWorld.h"

namespace game {
namespace {

struct Pool : ::testing::Test {
  engine::TestWorld world;
  // Must come after world, because the first request creates the manager inside that world's
  // scene.
  ParticleManager& pm = *ParticleManager::I();
  int Live(int id) { return pm.Emitter(id)->particleCount(); }
};

TEST_F(Pool, TwoRequestsMakeOneManager) {
  EXPECT_EQ(ParticleManager::I(), &pm);
  EXPECT_EQ(world.scene().FindAllOfType<ParticleManager>(true).size(), 1u);
  EXPECT_NE(pm.Emitter(ParticleManager::IdSkid), nullptr);
  EXPECT_NE(pm.Emitter(ParticleManager::IdFire), nullptr);
}

TEST_F(Pool, AnEmitterSpawnsAtMostOneParticlePerFrame) {
  // The handles stay in locals for the whole test, since the manager drops an emitter once its
  // owner lets go.
  auto fast = pm.AddCustomPS(ParticleManager::IdSmoke, true, 100.0f, 5.0f, engine::Color::White(), {1, 1}, 0);
  auto slow = pm.AddCustomPS(ParticleManager::IdFire, true, 5.0f, 5.0f, engine::Color::White(), {1, 1}, 0);
  auto off = pm.AddCustomPS(ParticleManager::IdSkid, false, 100.0f, 5.0f, engine::Color::White(), {1, 1}, 0);
  // Thirty frames make one second. A rate of 100 is held to one particle per frame, about 30,
  // while a rate of 5 gives about 5; the bounds allow for one either way.
  world.Advance(30, 1.0f / 30.0f);
  EXPECT_GE(Live(ParticleManager::IdSmoke), 29);
  EXPECT_LE(Live(ParticleManager::IdSmoke), 30);
  EXPECT_GE(Live(ParticleManager::IdFire), 4);
  EXPECT_LE(Live(ParticleManager::IdFire), 6);
  EXPECT_EQ(Live(ParticleManager::IdSkid), 0);
}

TEST_F(Pool, ChangeToRetargetsAndLeavesTheEmitterOff) {
  auto ps = pm.AddCustomPS(ParticleManager::IdSkid, true, 1.0f, 1.0f, engine::Color::Red(), {1, 1}, 0);
  const engine::ParticleEmitter& fire = *pm.Emitter(ParticleManager::IdFire);
  ParticleManager::ChangeTo(ps, ParticleManager::IdFire);
  EXPECT_EQ(ps->psId, ParticleManager::IdFire);
  // It was on before the change, so ChangeTo switches it off and the owner has to enable it again.
  EXPECT_FALSE(ps->enabled);
  EXPECT_FLOAT_EQ(ps->particlesPS, fire.maxEmissionRate());
  // Both ends of the new size range come from the target's startSize.y: a value of 2 would give
  // 1.6 to 2.4.
  EXPECT_FLOAT_EQ(ps->startSize.x, fire.startSize.y * 0.8f);
  EXPECT_FLOAT_EQ(ps->startSize.y, fire.startSize.y * 1.2f);
  world.Advance(10);
  EXPECT_EQ(Live(ParticleManager::IdFire), 0);
}

TEST_F(Pool, ListForgetsRemovedAndDroppedEmittersOnly) {
  auto kept = pm.AddCustomPS(ParticleManager::IdSmoke, false, 1, 1, engine::Color::White(), {1, 1}, 0);
  auto removed = pm.AddCustomPS(ParticleManager::IdSmoke, false, 1, 1, engine::Color::White(), {1, 1}, 0);
  pm.RemoveCustomPS(removed);
  pm.RemoveCustomPS(removed);  // not in the list any more: nothing happens
  EXPECT_EQ(pm.customCount(), 1u);
  // An owner that goes away without handing its emitter back does not leave it behind.
  for (int i = 0; i < 100; ++i) {
    // The handle dies at the end of each pass, after its emitter has been through one frame.
    auto temporary = pm.AddCustomPS(ParticleManager::IdSmoke, true, 50, 1, engine::Color::White(), {1, 1}, 0);
    world.Advance(1);
  }
  // The last handle goes away after the loop's final frame, so the manager gets one more to drop
  // it.
  world.Advance(1);
  EXPECT_EQ(pm.customCount(), 1u);
  EXPECT_EQ(pm.customs().front(), kept);
}

TEST(CarPart, HitsDivideByStrengthAndColourFollowsHealth) {
  engine::TestWorld world;
  engine::Entity& car = world.Create("Car");
  // Away from the origin, so an offset measured in world space instead of from the car would be
  // off by 5.
  car.transform().SetPosition({5, 0, 0});
  engine::Entity& mid = world.Create("Chassis", &car.transform());
  mid.transform().SetLocalPosition({0, 0.5f, 0});
  engine::Entity& e = world.Create("Part", &mid.transform());
  e.transform().SetLocalPosition({0, 0.1f, 1});
  auto& box = e.AddComponent<engine::BoxCollider>();
  box.size = {1, 2, 3};
  box.center = {0, 0, 0.5f};
  auto& part = e.AddComponent<CarPart>();
  part.strength = 2.0f;
  int raised = 0;
  part.onHealthChange.Add([&] { ++raised; });
  world.Advance(1);
  EXPECT_EQ(e.GetComponent<engine::BoxCollider>(), nullptr);  // reduced to numbers
  EXPECT_EQ(part.boxSize, core::Vec3(1, 2, 3));
  EXPECT_EQ(part.boxSizeHalf, core::Vec3(0.5f, 1, 1.5f));
  // Adds up the whole chain below the car: 0.5 + 0.1 = 0.6 up, and 1 plus the box centre's 0.5 =
  // 1.5 forward.
  EXPECT_TRUE(core::ApproxEqual(part.relCarCenterOffset, core::Vec3(0, 0.6f, 1.5f)));
  EXPECT_EQ(part.currentHealth, 100.0f);
  EXPECT_EQ(part.GetColor(), engine::Color::White());

  // 20 / strength 2 takes 10 off, leaving 90 and a fraction f of 0.9.
  part.Hit(20, true);
  EXPECT_FLOAT_EQ(part.currentHealth, 90.0f);
  EXPECT_FLOAT_EQ(part.f, 0.9f);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(part.GetColor(), core::Lerp(engine::Color::Red(), engine::Color::White(), 0.9f));
  // 180 / 2 = 90 brings health to exactly 0, where the colour is black and no longer the red end
  // of the blend.
  part.Hit(180, false);
  EXPECT_FLOAT_EQ(part.currentHealth, 0.0f);
  EXPECT_EQ(part.GetColor(), engine::Color::Black());
  part.Hit(40, false);
  EXPECT_FLOAT_EQ(part.currentHealth, -20.0f);  // no lower limit
  EXPECT_EQ(part.GetColor(), engine::Color::Black());
  // Each of the three hits raises the event, whatever its second argument and even below zero
  // health.
  EXPECT_EQ(raised, 3);
}

}  // namespace
}  // namespace game
