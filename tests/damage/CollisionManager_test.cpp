// Collision damage: the pair queue, damage by speed and layer, who dealt the blow and the
// crash word, the effect cooldowns, the part boxes, and the hit lines of the report.
#include "damage/CollisionManager.h"

#include <gtest/gtest.h>

#include "DamageFixture.h"
#include "data/CarEffects.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Scene.h"

namespace game::test {
namespace {

int CountNamed(engine::Scene& scene, const std::string& name) {
  int n = 0;
  scene.ForEachEntity([&](engine::Entity& e) { n += e.name() == name ? 1 : 0; });
  return n;
}

TEST_F(DamageWorld, BothCarsReportingOneContactMakeOneEntryAndEachTakesTheOthersSpeed) {
  CollisionManager& m = Manager();
  CarCollision& a = BareCar("A", {0, 0, 0});
  CarCollision& b = BareCar("B", {0, 0, 5});
  a.lastVelocity = {0, 0, 20};
  b.lastVelocity = {0, 0, -10};
  Report(a, b.entity(), {0, 0, -30}, {{core::Vec3(0, 0.5f, 2.5f), core::Vec3(0, 0, -1), 0}});
  Report(b, a.entity(), {0, 0, 30}, {{core::Vec3(0, 0.5f, 2.4f), core::Vec3(0, 0, 1), 0}});
  ASSERT_EQ(m.queued().size(), 1u);
  const CustomCollision& e = m.queued()[0];
  EXPECT_TRUE(e.c);
  EXPECT_EQ(e.cc1.get(), &a);
  EXPECT_EQ(e.cc2.get(), &b);
  EXPECT_FALSE(e.g1);
  EXPECT_EQ(e.contacts[0].point, core::Vec3(0, 0.5f, 2.5f));
  EXPECT_EQ(e.contacts2[0].point, core::Vec3(0, 0.5f, 2.4f));
  m.OnPhysicsStep();
  EXPECT_TRUE(m.queued().empty());
  EXPECT_FLOAT_EQ(Health(a), 10000.0f - 2.0f);  // 0.02 x 10^2
  EXPECT_FLOAT_EQ(Health(b), 10000.0f - 8.0f);  // 0.02 x 20^2
  const auto hits = Events("hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["racer"], "A");
  EXPECT_EQ(hits[0]["other"], "B");
  EXPECT_FLOAT_EQ(hits[0]["damage"].get<float>(), 2.0f);
  EXPECT_FLOAT_EQ(hits[0]["health"].get<float>(), 9998.0f);
  EXPECT_EQ(hits[1]["racer"], "B");
  EXPECT_EQ(hits[1]["other"], "A");
  // The next step has nothing left to handle.
  m.OnPhysicsStep();
  EXPECT_FLOAT_EQ(Health(a), 9998.0f);
  EXPECT_EQ(Events("hit").size(), 2u);
}

TEST_F(DamageWorld, TheSameCarReportingAPairTwiceKeepsItsFirstReport) {
  CollisionManager& m = Manager();
  CarCollision& a = BareCar("A", {0, 0, 0});
  engine::Entity& wall = Wall("Wall", 0);
  engine::Entity& post = world.Create("Post", &wall.transform());  // another collider of the same object
  Report(a, wall, {0, 0, -10}, {{core::Vec3(1, 0, 0), core::Vec3(0, 0, -1), 0}});
  Report(a, post, {0, 0, -10}, {{core::Vec3(2, 0, 0), core::Vec3(0, 0, -1), 0}});
  ASSERT_EQ(m.queued().size(), 1u);
  EXPECT_EQ(m.queued()[0].contacts[0].point, core::Vec3(1, 0, 0));
  EXPECT_EQ(m.queued()[0].g1.get(), &wall);
  EXPECT_FALSE(m.queued()[0].c);
}

TEST_F(DamageWorld, ACarTheOtherDoesNotReportIsHitLikeScenery) {
  world.scene().layers().SetName(8, "Car");
  CollisionManager& m = Manager();
  m.damageMultipliers = {{8, 2.0f}};
  CarCollision& a = BareCar("A", {0, 0, 0});
  CarCollision& b = BareCar("B", {0, 0, 5});
  b.minCollisionForce = 100.0f;  // b ignores this touch
  a.lastVelocity = {0, 0, 20};
  b.lastVelocity = {0, 0, -20};
  Report(a, b.entity(), {0, 0, -40});
  Report(b, a.entity(), {0, 0, 40});
  ASSERT_EQ(m.queued().size(), 1u);
  EXPECT_FALSE(m.queued()[0].c);
  m.AddCollision({}, a);  // a record without the other side is ignored
  m.OnPhysicsStep();
  EXPECT_FLOAT_EQ(Health(a), 10000.0f - 8.0f);  // 0.01 x 20^2 x 2
  EXPECT_FLOAT_EQ(Health(b), 10000.0f);
  const auto hits = Events("hit");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0]["other"], "Car");  // the layer's name
}

struct SceneryCase {
  const char* name;
  int layer;
  float closing;   // relative speed of the contact (m/s)
  float speed;     // the car's own recorded speed (m/s)
  float damage;    // expected damage of the blow
  int healthLost;  // whole points, after truncation
};

class SceneryDamage : public DamageWorld, public ::testing::WithParamInterface<SceneryCase> {};

TEST_P(SceneryDamage, ComesFromTheCarsSpeedAndTheLayer) {
  const SceneryCase c = GetParam();
  world.scene().layers().SetName(10, "Obstacle");
  CollisionManager& m = Manager();
  m.damageMultipliers = {{10, 3.0f}, {9, 0.0f}, {10, 99.0f}};  // a repeated layer keeps its first entry
  CarCollision& a = BareCar("A", {0, 0, 0}, 100.0f);
  a.lastVelocity = {0, 0, c.speed};
  Report(a, Wall("Wall", c.layer), {0, 0, -c.closing});
  m.OnPhysicsStep();
  EXPECT_FLOAT_EQ(Health(a), 100.0f - static_cast<float>(c.healthLost));
  const auto hits = Events("hit");
  if (c.damage > 0.0f) {
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0]["damage"].get<float>(), c.damage);
    EXPECT_EQ(hits[0]["other"], world.scene().layers().LayerToName(c.layer));
  } else {
    EXPECT_TRUE(hits.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SceneryDamage,
    ::testing::Values(SceneryCase{"UnlistedLayer", 0, 20.0f, 20.0f, 0.8f, 0},    // 400 x 0.01 x 0.2
                      SceneryCase{"ListedLayer", 10, 20.0f, 20.0f, 12.0f, 12},   // 400 x 0.01 x 3
                      SceneryCase{"ZeroLayer", 9, 20.0f, 20.0f, 0.0f, 0},        // the road hurts nothing
                      SceneryCase{"ClosingExactly6", 10, 6.0f, 20.0f, 0.0f, 0},  // not above 6: no blow
                      SceneryCase{"ClosingJustAbove6", 10, 6.01f, 20.0f, 12.0f, 12},
                      SceneryCase{"FastCarCapped", 10, 40.0f, 40.0f, 48.0f, 33}),  // a third of 100 at most
    [](const auto& info) { return std::string(info.param.name); });

// A loose body that is no car, a traffic car or a prop, is named in the report; the part of
// it that was touched may be a child of the body.
TEST_F(DamageWorld, ALooseBodyHitIsNamedAndFixedSceneryByItsLayer) {
  world.scene().layers().SetName(16, "Traffic");
  CollisionManager& m = Manager();
  CarCollision& a = BareCar("A", {0, 0, 0}, 1000.0f);
  a.lastVelocity = {0, 0, 20};
  engine::Entity& van = Wall("TrafficVehicle7", 16);
  van.AddComponent<engine::Rigidbody>().isKinematic = true;
  engine::Entity& bumper = world.Create("Bumper", &van.transform());
  bumper.SetLayer(16);
  Report(a, bumper, {0, 0, -20});
  m.OnPhysicsStep();
  Report(a, Wall("Fence", 16), {0, 0, -20});
  m.OnPhysicsStep();
  const auto hits = Events("hit");
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["other"], "TrafficVehicle7");
  EXPECT_EQ(hits[1]["other"], "Traffic");
}

TEST(BlowWeights, ByTheAngleBetweenTheVelocitiesAndWhereTheCarsAre) {
  struct Case {
    float a;
    core::Vec3 p21, p12;
    float w1, w2;
  } cases[] = {
      {180.0f, {0, 0, 4}, {0, 0, 4}, 0.75f, 0.75f},        // head on
      {120.01f, {3, 0, 0}, {0, 0, -3}, 0.75f, 0.75f},      // just past crossing
      {90.0f, {0, 0, 3}, {-2, 0, 0.5f}, 0.1f, 1.5f},       // cc1 strikes cc2's side
      {90.0f, {0, 0, 3}, {-2, 0, 1.5f}, 1.5f, 0.1f},       // cc1 not level with cc2's middle
      {120.0f, {-2, 0, 0.2f}, {0, 0, 3}, 1.5f, 0.1f},      // cc2 strikes cc1's side
      {10.0f, {0.5f, 0, 5}, {-0.5f, 0, -5}, 0.33f, 1.2f},  // cc1 runs into cc2's back
      {60.0f, {0, 0, -5}, {0, 0, 5}, 1.2f, 0.33f},         // cc2 runs into cc1's back
      {10.0f, {1.5f, 0, 5}, {-1.5f, 0, -5}, 1.2f, 0.33f},  // not in line
  };
  for (const Case& c : cases) {
    const BlowWeights w = WeighBlow(c.a, c.p21, c.p12);
    EXPECT_FLOAT_EQ(w.w1, c.w1) << c.a;
    EXPECT_FLOAT_EQ(w.w2, c.w2) << c.a;
  }
}

TEST(CrashKind, ByWhereEachCarSeesTheOtherAndTheirHeadings) {
  struct Case {
    core::Vec3 o, p;
    float f;
    const char* kind;
  } cases[] = {
      {{0, 0, 4}, {0.5f, 0, 4}, 170.0f, "Headon"},
      {{0, 0, 4}, {0, 0, 4}, 160.0f, "Crash"},     // not quite opposite
      {{0, 0, 4}, {1.0f, 0, 4}, 175.0f, "Crash"},  // offset by a car's half width
      {{0.5f, 0, 3}, {-2, 0, 0.5f}, 90.0f, "Side"},
      {{0.5f, 0, 3}, {-2, 0, 1.0f}, 90.0f, "Crash"},   // not level with the middle
      {{0.5f, 0, 3}, {-2, 0, 0.0f}, 110.0f, "Crash"},  // not square enough
      {{0, 0, 5}, {0, 0, -5}, 5.0f, "Rear"},
      {{0, 0, 5}, {0, 0, -5}, 20.0f, "Crash"},
      {{0, 0, -5}, {0, 0, 5}, 5.0f, "Crash"},  // the other car is behind the player
  };
  for (const Case& c : cases) EXPECT_STREQ(CrashKind(c.o, c.p, c.f), c.kind) << c.kind << " f " << c.f;
}

TEST_F(DamageWorld, ThePlayerRammingTheSideOfAStandingCarSeesSide) {
  CollisionManager& m = Manager();
  // The other car stands across the player's path, its middle right ahead.
  CarCollision& player = BareCar("Player", {0, 0, 0});
  CarCollision& other = BareCar("Other", {0, 0, 2.5f}, 10000.0f, 90.0f);
  player.isPlayer = true;
  FeedbackLog& screen = player.entity().AddComponent<FeedbackLog>();
  player.lastVelocity = {0, 0, 15};
  other.lastVelocity = {0, 0, 0};
  Report(player, other.entity(), {0, 0, -15});
  Report(other, player.entity(), {0, 0, 15});
  m.OnPhysicsStep();
  EXPECT_FLOAT_EQ(Health(player), 10000.0f);        // d1 = 0: the other stood still
  EXPECT_FLOAT_EQ(Health(other), 10000.0f - 4.0f);  // 0.02 x 15^2 = 4.5, truncated
  ASSERT_EQ(screen.words.size(), 1u);
  EXPECT_EQ(screen.words[0], "Side");
  EXPECT_EQ(screen.contacts, 1);  // the camera felt the player's own report

  // Placed off the other car's middle, the same blow is a plain crash.
  other.transform().SetPosition({2.0f, 0, 2.5f});
  Report(player, other.entity(), {0, 0, -15});
  Report(other, player.entity(), {0, 0, 15});
  m.OnPhysicsStep();
  ASSERT_EQ(screen.words.size(), 2u);
  EXPECT_EQ(screen.words[1], "Crash");

  // Rammed by the other car, the player dealt nothing: no word.
  player.lastVelocity = {0, 0, 0};
  other.lastVelocity = {-15, 0, 0};
  Report(other, player.entity(), {15, 0, 0});
  Report(player, other.entity(), {-15, 0, 0});
  m.OnPhysicsStep();
  EXPECT_EQ(screen.words.size(), 2u);
}

TEST_F(DamageWorld, CrashSoundsAndBurstsKeepToTheirCooldowns) {
  CarEffects::InitializeFromDefault();
  ASSERT_NE(CarEffects::I(), nullptr);
  CollisionManager& m = Manager();
  CarCollision& a = BareCar("A", {0, 0, 0});
  CarCollision& b = BareCar("B", {10, 0, 0});
  engine::Entity& wall = Wall("Wall", 0);
  engine::Entity& rock = Wall("Rock", 0);
  auto bursts = [&] {
    int n = 0;
    for (const char* name : {"CrashSparks", "CrashDebris", "CrashDust"}) n += CountNamed(world.scene(), name);
    return n;
  };
  const auto step = [&] {
    Report(a, wall, {0, 0, -20});
    Report(b, rock, {0, 0, -20});
    m.OnPhysicsStep();
  };
  step();  // two entries in one step: one sound, one burst
  EXPECT_EQ(CountNamed(world.scene(), "Crash Sound AudioSource"), 1);
  EXPECT_EQ(bursts(), 1);
  world.scene().Frame(0.03f);  // sound cooling down, particles too
  step();
  EXPECT_EQ(CountNamed(world.scene(), "Crash Sound AudioSource"), 1);
  EXPECT_EQ(bursts(), 1);
  world.scene().Frame(0.03f);  // 0.06 s: particles allowed again, the sound not yet
  step();
  EXPECT_EQ(CountNamed(world.scene(), "Crash Sound AudioSource"), 1);
  EXPECT_EQ(bursts(), 2);
  world.scene().Frame(0.05f);  // 0.11 s
  step();
  EXPECT_EQ(CountNamed(world.scene(), "Crash Sound AudioSource"), 2);

  // Exactly 6 m/s is no blow, but a lower sound threshold still lets it sound.
  m.minForceCrashSound = 5.0f;
  m.minForceCrashParticles = 100.0f;
  world.scene().Frame(0.2f);
  const float before = Health(a);
  a.lastVelocity = {0, 0, 20};
  Report(a, wall, {0, 0, -6});
  m.OnPhysicsStep();
  EXPECT_EQ(CountNamed(world.scene(), "Crash Sound AudioSource"), 3);
  EXPECT_FLOAT_EQ(Health(a), before);
  CarEffects::OnQuit();
}

TEST_F(DamageWorld, PartBoxesAreHitWhereThePointsFallByTheRecordedPose) {
  CarCollision& car = BareCar("A", {0, 0, 0});
  CarPart& front = PartBox(car, "Front", {0, 0.5f, 1.5f}, {1.8f, 1.0f, 1.2f});
  CarPart& engineBox = PartBox(car, "Engine", {0, 0.5f, 1.8f}, {1.0f, 0.6f, 0.8f});
  CarPart& rear = PartBox(car, "Rear", {0, 0.5f, -1.5f}, {1.8f, 1.0f, 1.2f});
  car.carParts.emplace_back();  // an empty entry is skipped
  const engine::ContactPoint inBoth{{0.1f, 0.6f, 1.9f}, {0, 0, -1}, 0};
  const engine::ContactPoint alsoFront{{0.5f, 0.6f, 1.2f}, {0, 0, -1}, 0};
  car.Damage(std::vector<engine::ContactPoint>{inBoth, alsoFront}, 3.0f);
  EXPECT_FLOAT_EQ(front.currentHealth, 70.0f);  // once, however many of its points: 3 x 10
  EXPECT_FLOAT_EQ(engineBox.currentHealth, 70.0f);
  EXPECT_FLOAT_EQ(rear.currentHealth, 100.0f);

  // The car has moved on since its last physics step: the box is where it was recorded.
  car.transform().SetPosition({0, 0, 10});
  car.Damage(std::vector<engine::ContactPoint>{inBoth}, 1.0f);
  EXPECT_FLOAT_EQ(front.currentHealth, 60.0f);
  // A box edge is outside (strict).
  car.Damage(std::vector<engine::ContactPoint>{{{0.9f, 0.5f, 1.5f}, {0, 0, -1}, 0}}, 1.0f);
  EXPECT_FLOAT_EQ(front.currentHealth, 60.0f);

  // Strength 2 halves what reaches the boxes; a blow of 0 reaches none but still refreshes health.
  car.GetComponent<StrengthOnly>()->strength = 2.0f;
  car.Damage(std::vector<engine::ContactPoint>{inBoth}, 2.0f);
  EXPECT_FLOAT_EQ(front.currentHealth, 50.0f);
  car.Damage(std::vector<engine::ContactPoint>{inBoth}, 0.0f);
  EXPECT_FLOAT_EQ(front.currentHealth, 50.0f);
  // An authored strength that cannot divide counts as 1.
  car.GetComponent<StrengthOnly>()->strength = 0.0f;
  car.Damage(std::vector<engine::ContactPoint>{inBoth}, 1.0f);
  EXPECT_FLOAT_EQ(front.currentHealth, 40.0f);
}

TEST_F(DamageWorld, ContactsBelowTheMinimumOrWithoutPointsAreIgnored) {
  CollisionManager& m = Manager();
  CarCollision& a = BareCar("A", {0, 0, 0});
  a.isPlayer = true;
  FeedbackLog& screen = a.entity().AddComponent<FeedbackLog>();
  a.minCollisionForce = 5.0f;
  engine::Entity& wall = Wall("Wall", 0);
  Report(a, wall, {0, 0, -4.99f});
  Report(a, wall, {0, 0, -20}, {});
  EXPECT_TRUE(m.queued().empty());
  EXPECT_FALSE(a.lastCollision.any);
  EXPECT_EQ(screen.contacts, 0);
  Report(a, wall, {0, 0, -5});  // equal passes
  EXPECT_EQ(m.queued().size(), 1u);
  EXPECT_EQ(screen.contacts, 1);
}

TEST_F(DamageWorld, EqualRootsAreLoggedAndStillQueued) {
  CollisionManager& m = Manager();
  CarCollision& a = BareCar("A", {0, 0, 0});
  engine::Entity& ownPart = world.Create("Spoiler", &a.transform());
  Report(a, ownPart, {0, 0, -10});
  EXPECT_TRUE(world.log().Contains("wat"));
  EXPECT_EQ(m.queued().size(), 1u);
}

}  // namespace
}  // namespace game::test
