// Stop zones, traffic lights, loose props, the spawner and the ground fitting.
#include "traffic/TrafficSystem.h"

#include <gtest/gtest.h>

#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/render/MeshRenderer.h"
#include "race/TrafficFit.h"
#include "traffic/DynamicProp.h"
#include "traffic/StopZone.h"
#include "traffic/TrafficFixture.h"
#include "traffic/TrafficLightGroup.h"

namespace {

using game::PathWalkerCar;
using game::StopZone;
using game::TrafficLightGroup;
using namespace traffic_test;

// Runs the whole path through physics: the walker drives into the trigger by itself, while a
// second walker starts 15 m behind it and must stop for the car in front, not for the zone.
TEST(StopZone, ARedLightHoldsTheWalkerAndGreenReleasesIt) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 300}));
  StopZone& zone = MakeZone(w, "Zone", {0, 0, 40});
  PathWalkerCar& walker = MakeWalker(w, "W");
  PathWalkerCar& queued = MakeWalker(w, "Queued");
  w.Advance(1);
  zone.Red();
  Place(walker, a, 20.0f, 8.0f);
  Place(queued, a, 5.0f, 8.0f);
  w.AdvanceSeconds(8.0);
  EXPECT_TRUE(walker.stopped);
  EXPECT_EQ(walker.speedCur, 0.0f);
  // The zone's box is 4 m long and the car 4.5 m, so they first touch with the walker at about z =
  // 35.75, which is 4.25 m short of the zone's centre and just within the tolerance.
  EXPECT_NEAR(walker.transform().position().z, 40.0f, 4.5f) << "held at the zone";
  EXPECT_EQ(zone.inside.size(), 1u);
  // The distances are between car centres: 6 m less one car length of 4.5 m leaves at least 1.5 m
  // between bumpers.
  EXPECT_LT(queued.distance, walker.distance - 6.0f) << "the next one queues behind";
  // The flag marks a hold by the zone. The queued walker stands still without it, so Green() has
  // nothing to release there.
  EXPECT_FALSE(queued.stopped);
  const float heldAt = walker.distance;
  w.AdvanceSeconds(2.0);
  // Compared exactly, since a held walker may not creep at all.
  EXPECT_EQ(walker.distance, heldAt) << "still held";
  zone.Green();
  EXPECT_FALSE(walker.stopped);
  EXPECT_TRUE(zone.inside.empty());
  w.AdvanceSeconds(6.0);
  EXPECT_GT(walker.distance, heldAt + 10.0f) << "green lets it go";
  EXPECT_GT(queued.distance, heldAt) << "and the queue follows through";
}

TEST(StopZone, ASecondColliderOfAHeldCarIsNotAddedTwiceAndLeavingReleases) {
  engine::TestWorld w;
  StopZone& zone = MakeZone(w, "Zone", {0, 0, 0});
  PathWalkerCar& walker = MakeWalker(w, "W");
  // The bumper is a child of the walker, so both colliders lead to the same car. The handlers are
  // called directly to fix the order of events.
  engine::Entity& second = w.Create("Bumper", &walker.transform());
  auto& bumper = second.AddComponent<engine::BoxCollider>();
  w.Advance(1);
  zone.OnTriggerEntered(*walker.GetComponent<engine::BoxCollider>());
  zone.OnTriggerEntered(bumper);
  EXPECT_EQ(zone.inside.size(), 1u);
  EXPECT_TRUE(walker.stopped);
  // Contacts are not counted per collider: the first one to leave releases the car, even though
  // its main box never reported leaving.
  zone.OnTriggerLeft(bumper);
  EXPECT_TRUE(zone.inside.empty());
  EXPECT_FALSE(walker.stopped);
}

// The lights call Red() on every frame of the all-red time; a car that drove in meanwhile
// must still be let go at the next green, not forgotten while held.
TEST(StopZone, ACarHeldDuringAllRedIsReleasedAtTheNextGreen) {
  engine::TestWorld w;
  StopZone& zone = MakeZone(w, "Zone", {0, 0, 0});
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  zone.Red();
  zone.OnTriggerEntered(*walker.GetComponent<engine::BoxCollider>());
  // Without a car that is really held, the final check would pass and prove nothing.
  ASSERT_TRUE(walker.stopped);
  zone.Red();
  zone.Red();
  zone.Green();
  EXPECT_FALSE(walker.stopped);
}

TEST(StopZone, SwitchedOffItReleasesEveryone) {
  engine::TestWorld w;
  StopZone& zone = MakeZone(w, "Zone", {0, 0, 0});
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  zone.OnTriggerEntered(*walker.GetComponent<engine::BoxCollider>());
  ASSERT_TRUE(walker.stopped);
  // Besides Green() and leaving the trigger, this is the third way out of a hold, and it has to
  // empty the list as well.
  zone.SetEnabled(false);
  EXPECT_FALSE(walker.stopped);
  EXPECT_TRUE(zone.inside.empty());
}

// Two groups, green 10 s each, 2 s all red between.
struct LightCase {
  double at;
  bool group0Green, group1Green;
};

class LightCycle : public ::testing::TestWithParam<LightCase> {};

TEST_P(LightCycle, EachGroupIsGreenForItsTimeWithAllRedBetween) {
  engine::TestWorld w;
  StopZone& zone0 = MakeZone(w, "Zone0", {0, 0, 0});
  StopZone& zone1 = MakeZone(w, "Zone1", {20, 0, 0});
  auto& lights = w.Add<TrafficLightGroup>("Lights");
  lights.switchTime = 2.0f;
  lights.groups.resize(2);
  lights.groups[0].activeFor = 10.0f;
  lights.groups[0].lights.emplace_back(&zone0);
  lights.groups[1].activeFor = 10.0f;
  lights.groups[1].lights.emplace_back(&zone1);
  w.Advance(1);
  // Time counts from here. The loop goes on in steps of 0.05 s until `at` is reached, so 9.9 s
  // takes 198 steps; the 1e-6 keeps rounding in the summed clock from adding one more.
  const double start = w.scene().clock().time;
  while (w.scene().clock().time - start < GetParam().at - 1e-6) w.Advance(1, 0.05f);
  // A green zone holds nobody: its trigger is off.
  EXPECT_EQ(!zone0.c->enabled(), GetParam().group0Green) << "at " << GetParam().at;
  EXPECT_EQ(!zone1.c->enabled(), GetParam().group1Green) << "at " << GetParam().at;
}

// One cycle lasts 24 s: group 0 is green until 10, all are red until 12, group 1 is green until
// 22, and all are red until 24. The cases sit 0.1 s from those changes, and 24.1 shows the cycle
// starting over with group 0.
INSTANTIATE_TEST_SUITE_P(Times, LightCycle,
                         ::testing::Values(LightCase{1.0, true, false}, LightCase{9.9, true, false},
                                           LightCase{10.1, false, false}, LightCase{11.9, false, false},
                                           LightCase{12.1, false, true}, LightCase{21.9, false, true},
                                           LightCase{22.1, false, false}, LightCase{24.1, true, false}));

TEST(TrafficLightGroup, TheLampShowsTheLightsColour) {
  engine::TestWorld w;
  StopZone& zone = MakeZone(w, "Zone", {0, 0, 0});
  engine::Entity& lamp = w.Create("Lamp");
  auto& renderer = lamp.AddComponent<engine::MeshRenderer>();
  zone.mesh = engine::Ref<engine::MeshRenderer>(&renderer);
  zone.green = engine::AssetRef<engine::Material>("Materials/Traffic/LightGreen");
  zone.red = engine::AssetRef<engine::Material>("Materials/Traffic/LightRed");
  // If both materials failed to load, the comparisons below could match null with null.
  ASSERT_TRUE(zone.green && zone.red);
  w.Advance(1);
  zone.Red();
  EXPECT_EQ(renderer.material(), zone.red.get());
  zone.Green();
  EXPECT_EQ(renderer.material(), zone.green.get());
}

struct PropCase {
  float speed;
  bool loose;
};

class PropHit : public ::testing::TestWithParam<PropCase> {};

// The two speeds close in on the limit from both sides: 19 must leave the cone frozen and 20 must
// already free it.
TEST_P(PropHit, StaysFrozenBelowBreakForce) {
  engine::TestWorld w;
  engine::Entity& cone = w.Create("Cone");
  auto& body = cone.AddComponent<engine::Rigidbody>();
  cone.AddComponent<engine::BoxCollider>().size = {0.4f, 0.7f, 0.4f};
  auto& prop = cone.AddComponent<game::DynamicProp>();
  w.Advance(1);
  // The test never freezes the body itself, so this checks the state the prop starts in.
  EXPECT_TRUE(body.isKinematic);
  prop.OnContact(HitAt(GetParam().speed));
  EXPECT_EQ(!body.isKinematic, GetParam().loose);
  const core::Vec3 at = cone.transform().position();
  // There is no floor in this scene, so a freed cone drops at once, while a frozen one must keep
  // exactly the same position.
  w.Advance(30);
  EXPECT_EQ(cone.transform().position() != at, GetParam().loose) << "a loose prop falls";
}

INSTANTIATE_TEST_SUITE_P(Speeds, PropHit, ::testing::Values(PropCase{19.0f, false}, PropCase{20.0f, true}));

// ---- fitting the network to the ground ----------------------------------------------

// Flat ground with a 2 m step up from z = 20 to z = 30.
void Ground(engine::TestWorld& w) {
  // The box is 1 m thick and centred at y = -0.5, which puts its top at 0.
  engine::Entity& flat = w.Create("Flat");
  flat.AddComponent<engine::BoxCollider>().size = {40, 1, 20};
  flat.transform().SetPosition({0, -0.5f, 10});
  // Centred at y = 1.5, it reaches from 1 to 2, so its top is the 2 m level.
  engine::Entity& step = w.Create("Step");
  step.AddComponent<engine::BoxCollider>().size = {40, 1, 10};
  step.transform().SetPosition({0, 1.5f, 25});
}

TEST(TrafficSystem, GroundPointIsBelowOrThePointItselfOverAHole) {
  engine::TestWorld w;
  Ground(w);
  auto& fit = w.Add<game::TrafficSystem>("Fit");
  fit.groundLayers = engine::kAllLayers;
  w.Advance(1);
  EXPECT_NEAR(fit.GetGroundPos({3, 5, 10}).y, 0.0f, 1e-4f);
  // This point lies inside the step, 0.5 m under its top, so a ray starting at the point itself
  // would miss that surface.
  EXPECT_NEAR(fit.GetGroundPos({3, 1.5f, 25}).y, 2.0f, 1e-4f) << "the ray starts raycastOffset up";
  EXPECT_EQ(fit.GetGroundPos({100, 5, 100}), core::Vec3(100, 5, 100)) << "no ground: unchanged";
}

TEST(TrafficSystem, SnappingAndSubdividingFollowTheGround) {
  engine::TestWorld w;
  Ground(w);
  engine::Entity& net = w.Create("Net");
  // Unlike MakeNode, this puts each node under `net`, the root given to the fit below.
  auto node = [&](const char* name, core::Vec3 at) -> game::Node& {
    engine::Entity& e = w.Create(name, &net.transform());
    e.transform().SetPosition(at);
    return e.AddComponent<game::Node>();
  };
  // A starts 0.7 m above the ground and C 0.5 m inside the step, so snapping has to work both
  // downwards and upwards.
  game::Node& a = node("A", {0, 0.7f, 0});
  game::Node& b = node("B", {0, 0.3f, 18});
  game::Node& c = node("C", {0, 1.5f, 29});
  Link(a, b);
  Link(b, c);
  auto& fit = w.Add<game::TrafficSystem>("Fit");
  fit.root = engine::Ref<engine::Entity>(net);
  fit.groundLayers = engine::LayerBit(0);
  w.Advance(1);
  fit.SnapToGround();
  EXPECT_NEAR(a.position().y, 0.0f, 1e-4f);
  EXPECT_NEAR(c.position().y, 2.0f, 1e-4f);
  const size_t before = fit.Network().size();
  fit.SubdivideLinearToGround();
  const std::vector<game::Node*> after = fit.Network();
  // B at height 0 and C at height 2 are 11 m apart, so a straight line between them is in the air
  // before z = 20 and inside the step after it.
  ASSERT_GT(after.size(), before) << "the connection over the step gets nodes";
  EXPECT_EQ(a.next[0].node.get(), &b) << "the flat connection gets none";
  // Walk from B to C: every node on the ground, and the chain still ends at C.
  const game::Node* n = &b;
  // The cap ends the walk if the links form a loop; n is then not C and the last check fails. C
  // has no connection of its own, so the walk must stop on reaching it.
  int hops = 0;
  while (n != &c && hops++ < 100) {
    n = n->next[0].node.get();
    ASSERT_NE(n, nullptr);
    EXPECT_NEAR(n->position().y, fit.GetGroundPos(n->position()).y, 0.11f);
  }
  EXPECT_EQ(n, &c);
}

// Fits the saved network a second time and expects the same result, so track data that no longer
// matches its ground shows up here.
TEST(TrafficFit, TheTownTrackIsSavedFitted) {
  std::string whyNot;
  auto town = engine::Resources::TryLoad<game::TrackDescription>("Tracks/Town", &whyNot);
  ASSERT_TRUE(town) << whyNot;
  ASSERT_TRUE(town->town.network.fitted);
  engine::TestWorld w;
  const game::TrafficNetwork refit = game::FitTrafficNetwork(w.scene(), *town);
  // Has to end the test on a mismatch, because the loop pairs saved and refitted nodes by index.
  ASSERT_EQ(refit.nodes.size(), town->town.network.nodes.size()) << "fitting it again adds nothing";
  for (size_t i = 0; i < refit.nodes.size(); ++i) {
    EXPECT_NEAR(glm::length(refit.nodes[i].position - town->town.network.nodes[i].position), 0.0f, 0.01f)
        << town->town.network.nodes[i].name;
    EXPECT_FALSE(refit.nodes[i].next.empty()) << "no dead ends";
  }
}

}  // namespace
