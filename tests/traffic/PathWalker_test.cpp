// The kinematic and the driven traffic car: branches, distance keeping, crashes, stuck reset.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "data/Utility.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/render/Material.h"
#include "traffic/PathWalkerCarDynamic.h"
#include "traffic/TrafficFixture.h"
#include "vehicle/CarInfo.h"

namespace {

using game::PathWalkerCar;
using State = game::PathWalkerCar::State;
using namespace traffic_test;

// A junction with three ways out: which one each walker takes, for a run of set-ups.
std::vector<int> BranchesChosen(std::uint64_t seed, int walkers) {
  engine::TestWorld w;
  game::Node& junction = MakeNode(w, "Junction", {0, 0, 0});
  for (int i = 0; i < 3; ++i) Link(junction, MakeNode(w, "Out" + std::to_string(i), {-30.0f + 30.0f * i, 0, 50}));
  w.Advance(1);
  // Seeding comes after the junction is built and right before the walkers, so whatever building
  // the world may draw cannot shift the sequence; two calls with one seed then start from the same
  // state.
  core::Random::Seed(seed);
  std::vector<int> chosen;
  for (int i = 0; i < walkers; ++i) {
    PathWalkerCar& walker = MakeWalker(w, "W" + std::to_string(i));
    w.Advance(1);
    walker.Setup(junction);
    // The index counts the junction's connections in the order they were linked: 0 for Out0 at x =
    // -30, 1 for x = 0, 2 for x = 30.
    chosen.push_back(walker.nodeConnectionIndex);
  }
  return chosen;
}

TEST(PathWalkerCar, BranchChoiceFollowsTheSeedAndUsesEveryWay) {
  const std::vector<int> a = BranchesChosen(7, 60);
  EXPECT_EQ(a, BranchesChosen(7, 60)) << "same seed, same branches";
  EXPECT_NE(a, BranchesChosen(8, 60)) << "another seed, other branches";
  std::map<int, int> count;
  // With 300 walkers over three ways about 100 are expected for each, so the floor of 70 leaves
  // room for chance but catches a lopsided choice. The seed is fixed, so the counts are the same
  // on every run.
  for (int b : BranchesChosen(11, 300)) ++count[b];
  // A way that was never taken has no entry in the map, and the loop below would pass over it
  // unnoticed; the size check catches that.
  ASSERT_EQ(count.size(), 3u);
  for (const auto& [branch, times] : count) EXPECT_GT(times, 70) << "branch " << branch << " is picked uniformly";
}

TEST(PathWalkerCar, SetupSpreadsWalkersAlongTheConnectionAndFacesTheWay) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  game::Node& b = MakeNode(w, "B", {0, 0, 100});
  Link(a, b);
  core::Random::Seed(3);
  // Both start at the wrong end of the 0 to 1 range of t, so the first walker sets them both.
  float lo = 1.0f, hi = 0.0f;
  for (int i = 0; i < 40; ++i) {
    PathWalkerCar& walker = MakeWalker(w, "W" + std::to_string(i));
    // Setup varies the value it finds here, so it has to be set first: from 10 the result lies
    // within half of it either way, 5 to 15.
    walker.speedMax = 10.0f;
    w.Advance(1);
    walker.Setup(a);
    lo = std::min(lo, walker.t);
    hi = std::max(hi, walker.t);
    EXPECT_GE(walker.speedMax, 5.0f);
    EXPECT_LE(walker.speedMax, 15.0f);
    // t is the fraction of the connection already covered. On this 100 m link along z, t = 0.25
    // means z = 25.
    EXPECT_NEAR(walker.transform().position().z, walker.t * 100.0f, 1e-3f);
    EXPECT_GT(walker.transform().forward().z, 0.999f);
  }
  // Forty even draws would almost surely land in both the first and the last fifth, so a miss here
  // means the walkers bunch up.
  EXPECT_LT(lo, 0.2f);
  EXPECT_GT(hi, 0.8f);
}

// A walker `gap` metres behind a walker driving at 10 m/s: what it aims for.
struct FollowCase {
  // Taken between the two positions along the path, not from bumper to bumper.
  float gap;
  State state;
  float targetFactor;  // of the lead's speed; -1: stands still
};

// Each case sets one gap and lets the following walker decide for itself; lead and follower share
// one straight connection, so the gap is a plain difference of distances.
class Following : public ::testing::TestWithParam<FollowCase> {};

TEST_P(Following, KeepsItsDistanceFromTheWalkerAhead) {
  const FollowCase c = GetParam();
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  game::Node& b = MakeNode(w, "B", {0, 0, 200});
  Link(a, b);
  PathWalkerCar& lead = MakeWalker(w, "Lead");
  PathWalkerCar& back = MakeWalker(w, "Back");
  w.Advance(1);
  // The follower is placed faster than the lead, 12 against 10 m/s, so a target at or below the
  // lead's speed can only come from following.
  Place(lead, a, 50.0f + c.gap, 10.0f);
  Place(back, a, 50.0f, 12.0f);
  w.Advance(2);  // the physics sees where they are, then the ray looks
  // Noted after the ray has had its look, so the one frame that follows shows whether a blocked
  // walker still creeps.
  const float behind = back.distance;
  w.Advance(1);
  EXPECT_EQ(back.state, c.state);
  if (c.targetFactor < 0.0f) {
    EXPECT_EQ(back.distance, behind) << "it stands still";
  } else {
    // Measured against the lead's speed at this moment. At a 10 m gap and 10 m/s that is about
    // 9.75 m/s, at 8 m about 7.5; the tolerance covers the gap changing over the frames in
    // between.
    EXPECT_NEAR(back.speedTarget, lead.speedCur * c.targetFactor, 0.3f);
    EXPECT_TRUE(back.following);
  }
}

INSTANTIATE_TEST_SUITE_P(Gaps, Following,
                         ::testing::Values(FollowCase{10.0f, State::Following, 0.975f},
                                           FollowCase{8.0f, State::Following, 0.75f},
                                           FollowCase{6.0f, State::Blocked, -1.0f}));

// The follower starts 20 m back and closes at 9 m/s, so without slowing it would reach the lead in
// a little over two seconds.
TEST(PathWalkerCar, QueuesBehindASlowerWalkerWithoutCatchingUp) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  // The link must be long enough for the lead to stay on it, as distances are only comparable on
  // the same connection. From 40 m at 5 m/s it has 72 s before the end.
  game::Node& b = MakeNode(w, "B", {0, 0, 400});
  Link(a, b);
  PathWalkerCar& lead = MakeWalker(w, "Lead");
  PathWalkerCar& back = MakeWalker(w, "Back");
  w.Advance(1);
  Place(lead, a, 40.0f, 5.0f);
  Place(back, a, 20.0f, 14.0f);
  float closest = 1e9f;
  for (int i = 0; i < 1000; ++i) {
    w.Advance(1);
    // The smallest gap over the whole run is kept, because a brief overlap in the middle would not
    // show in the final positions.
    closest = std::min(closest, lead.distance - back.distance);
  }
  EXPECT_GT(closest, 5.0f) << "never runs into the walker ahead";
  // It drops back until its ray loses the lead (14 m to the lead's tail), then closes up again.
  EXPECT_LT(lead.distance - back.distance, 20.0f) << "and stays in its queue";
  // The follower's speed swings around the lead's as it drops back and closes up, hence the wide
  // tolerance.
  EXPECT_NEAR(back.speedCur, 5.0f, 1.5f);
}

TEST(PathWalkerCar, PassingShortConnectionsInOneFrameCarriesTheRestOver) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  game::Node& b = MakeNode(w, "B", {0, 0, 1});
  game::Node& c = MakeNode(w, "C", {0, 0, 2});
  game::Node& d = MakeNode(w, "D", {0, 0, 100});
  Link(a, b);
  Link(b, c);
  Link(c, d);
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 0.5f, 10.0f);
  w.Advance(1, 0.25f);  // 2.5 m in one frame: past B and C
  // The node n is where the current connection starts. From 0.5 m, the 2.5 m use 0.5 to reach B
  // and 1 to reach C, which leaves 1 m on the way from C to D, at z = 3.
  EXPECT_EQ(walker.n.get(), &c);
  EXPECT_NEAR(walker.distance, 1.0f, 1e-3f);
  EXPECT_NEAR(walker.transform().position().z, 3.0f, 1e-3f);
}

TEST(PathWalkerCar, AConnectionToNoNodeKeepsTheWalkerWhereItIs) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  game::Node& b = MakeNode(w, "B", {0, 0, 10});
  Link(a, b);
  b.next.emplace_back();  // leads nowhere
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 8.0f, 10.0f);
  // The 2 m left before B are used up in this first run, so the position taken next is where the
  // walker was held. The second run must not change it at all.
  w.Advance(50);
  const core::Vec3 at = walker.transform().position();
  w.Advance(50);
  EXPECT_EQ(walker.transform().position(), at);
}

struct HitCase {
  float speed;
  bool crashes;
};

// The limit is inclusive: 4.9 leaves the walker driving, 5.0 already wrecks it.
class HardHit : public ::testing::TestWithParam<HitCase> {};

TEST_P(HardHit, AtStopForceTheWalkerBecomesAPhysicalBody) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 100}));
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 20.0f, 8.0f);
  // The contact is handed over directly, so the speed is exact and no second body is needed.
  walker.OnContact(HitAt(GetParam().speed));
  // Each check compares with the expected outcome instead of with true, so the same lines also
  // prove that a soft hit leaves gravity, constraints and layer alone.
  EXPECT_EQ(walker.stop, GetParam().crashes);
  EXPECT_EQ(walker.state == State::Crashed, GetParam().crashes);
  auto* body = walker.GetComponent<engine::Rigidbody>();
  EXPECT_EQ(body->useGravity, GetParam().crashes);
  EXPECT_EQ(body->constraints == engine::kFreezeNone, GetParam().crashes);
  EXPECT_EQ(walker.entity().layer() == 0, GetParam().crashes);
}

INSTANTIATE_TEST_SUITE_P(Speeds, HardHit,
                         ::testing::Values(HitCase{4.9f, false}, HitCase{5.0f, true}, HitCase{12.0f, true}));

TEST(PathWalkerCar, ACarDrivingIntoItKnocksItAside) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 100}));
  engine::Entity& ground = w.Create("Ground");
  ground.AddComponent<engine::BoxCollider>().size = {200, 1, 200};
  // The box is 1 m thick and centred half a metre down, which puts its top at y = 0. The racer,
  // 1.2 m high and centred at 0.7, starts 0.1 m clear of it.
  ground.transform().SetPosition({0, -0.5f, 0});
  PathWalkerCar& walker = MakeWalker(w, "W");
  walker.pathOffset = {0, 0.7f, 0};
  engine::Entity& racer = w.Create("Racer");
  racer.SetLayer(8);
  auto& body = racer.AddComponent<engine::Rigidbody>();
  body.mass = 1400.0f;
  racer.AddComponent<engine::BoxCollider>().size = {1.8f, 1.2f, 4.4f};
  w.Advance(1);
  Place(walker, a, 30.0f, 0.0f);
  // Standing still matters: the racer is aimed at z = 30, and a walker that drove on would be gone
  // when it arrives.
  walker.ToggleStop(true);  // waiting at a light, side on to the racer
  racer.transform().SetPosition({-12.0f, 0.7f, 30.0f});
  // Turned to face +x so that its velocity runs along its length and it hits nose first.
  racer.transform().SetRotation(core::Facing({1, 0, 0}));
  body.SetVelocity({20.0f, 0, 0});
  w.Advance(60);
  EXPECT_EQ(walker.state, State::Crashed);
  // The path runs along x = 0, so any x here comes from the push.
  EXPECT_GT(walker.transform().position().x, 1.0f) << "pushed off its path";
}

struct PushCase {
  float push;  // metres from the hit position when the wait ends
  bool drivesOn;
};

class AfterCrash : public ::testing::TestWithParam<PushCase> {};

TEST_P(AfterCrash, DrivesOnFromItsHitPositionOrStaysAWreck) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 100}));
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 20.0f, 8.0f);
  const float distanceAtHit = walker.distance;
  walker.OnContact(HitAt(9.0f));
  auto* body = walker.GetComponent<engine::Rigidbody>();
  // Must follow the hit, since a crash switches gravity on; the same call before OnContact would
  // be undone.
  body->SetUseGravity(false);  // no ground here: it only slides the push
  // The hit sets collisionPos, and the push is measured from it, so this too has to come after
  // OnContact.
  walker.transform().SetPosition(walker.collisionPos + core::Vec3(GetParam().push, 0, 0));
  body->SetVelocity(core::Vec3(0.0f));
  w.AdvanceSeconds(2.9);
  EXPECT_EQ(walker.state, State::Crashed) << "lies still for three seconds";
  // Kept because the walker component may be removed while its entity stays. From here on the
  // wreck can only be reached through the entity.
  engine::Entity& car = walker.entity();
  w.AdvanceSeconds(6.0);
  if (GetParam().drivesOn) {
    // Has to be an assert: the lines below use the walker reference, which is only valid while the
    // component exists.
    ASSERT_NE(car.GetComponent<PathWalkerCar>(), nullptr);
    EXPECT_FALSE(walker.stop);
    EXPECT_EQ(car.layer(), kTrafficLayer);
    EXPECT_GT(walker.distance, distanceAtHit + 1.0f) << "drives on along its path";
    // Back at x = 0, so the whole half metre was made good and not just part of it.
    EXPECT_NEAR(car.transform().position().x, 0.0f, 1e-3f);
    EXPECT_FALSE(body->IsSleeping()) << "a driving walker stays awake for the zones it meets";
  } else {
    EXPECT_EQ(car.GetComponent<PathWalkerCar>(), nullptr) << "the walker is gone, the wreck stays";
    EXPECT_EQ(car.layer(), 0);
    EXPECT_TRUE(body->IsSleeping()) << "a wreck at rest costs the physics nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Pushes, AfterCrash, ::testing::Values(PushCase{0.5f, true}, PushCase{2.0f, false}));

// Knocked 2 m away and hit again there: the place it would drive on from is still where it
// left its path, so it stays a wreck rather than jumping back 2 m.
TEST(PathWalkerCar, ASecondHitFarFromThePathLeavesAWreck) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 100}));
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 20.0f, 8.0f);
  walker.OnContact(HitAt(9.0f));
  auto* body = walker.GetComponent<engine::Rigidbody>();
  body->SetUseGravity(false);
  body->SetVelocity(core::Vec3(0.0f));
  // One second into the three-second wait, so the next hit falls inside it.
  w.AdvanceSeconds(1.0);
  walker.transform().SetPosition(walker.transform().position() + core::Vec3(2.0f, 0, 0));
  engine::Entity& car = walker.entity();
  walker.OnContact(HitAt(9.0f));
  // The second hit turned gravity on again, so it is switched off once more.
  body->SetUseGravity(false);
  body->SetVelocity(core::Vec3(0.0f));
  // This is 3.5 s after the first hit but 2.5 s after the second. A wait still counted from the
  // first would already have ended and removed the walker; one second more ends the restarted
  // wait.
  w.AdvanceSeconds(2.5);
  ASSERT_NE(car.GetComponent<PathWalkerCar>(), nullptr) << "the second hit restarted the wait";
  w.AdvanceSeconds(1.0);
  EXPECT_EQ(car.GetComponent<PathWalkerCar>(), nullptr);
  EXPECT_NEAR(car.transform().position().x, 2.0f, 0.05f);
}

// Hit again while being pulled back: it lies still again, is pulled back once more, and then
// nothing goes on pulling at it while it drives its path.
TEST(PathWalkerCar, AHitDuringThePullBackStartsTheWaitAgain) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 200}));
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 20.0f, 8.0f);
  auto* body = walker.GetComponent<engine::Rigidbody>();
  // Hits the walker, then takes away gravity and speed, so that afterwards it moves only by the
  // pull back or by the test's own placing.
  auto knock = [&] {
    walker.OnContact(HitAt(9.0f));
    body->SetUseGravity(false);
    body->SetVelocity(core::Vec3(0.0f));
  };
  knock();
  walker.transform().SetPosition(walker.collisionPos + core::Vec3(0.6f, 0, 0));
  // Just past the three-second wait: the pull back has begun, but 0.6 m is too far for it to be
  // finished, so the next hit lands in the middle of it.
  w.AdvanceSeconds(3.1);
  ASSERT_EQ(walker.state, State::CrashedContinue);
  knock();
  // Pinned half a metre off (against a car, say) through the next wait and beyond.
  for (int frame = 0; frame < 200; ++frame) {
    // Writing the position each frame overrides whatever the pull does, so it cannot reach its
    // goal and end while the walker is pinned.
    walker.transform().SetPosition(walker.collisionPos + core::Vec3(0.5f, 0, 0));
    w.Advance(1);
  }
  std::vector<game::PathWalkerContinueAfterCollision*> pulls;
  walker.entity().GetComponents(pulls);
  // None is fine as well; two would mean that the second hit added a pull without ending the
  // first.
  EXPECT_LE(pulls.size(), 1u) << "one pull back at a time";
  w.AdvanceSeconds(12.0);
  EXPECT_EQ(walker.state, State::Driving);
  EXPECT_EQ(walker.GetComponent<game::PathWalkerContinueAfterCollision>(), nullptr);
  // Worked out from the walker's current t, so the check holds wherever it has got to; a leftover
  // pull would show as a distance from this point.
  const core::Vec3 onPath = a.GetConnectionPoint(0, walker.t);
  EXPECT_NEAR(glm::length(walker.transform().position() - onPath), 0.0f, 1e-3f) << "on its path, not held back";
}

TEST(PathWalkerCar, ReleasedFromAStopItStartsFromStandstill) {
  engine::TestWorld w;
  game::Node& a = MakeNode(w, "A", {0, 0, 0});
  Link(a, MakeNode(w, "B", {0, 0, 500}));
  PathWalkerCar& walker = MakeWalker(w, "W");
  w.Advance(1);
  Place(walker, a, 20.0f, 10.0f);
  walker.speedAcceleration = 2.0f;
  walker.ToggleStop(true);
  w.Advance(25);
  EXPECT_EQ(walker.state, State::Blocked);
  // The stop takes hold at once, with no braking distance, although the walker was placed at 10
  // m/s.
  EXPECT_NEAR(walker.distance, 20.0f, 1e-4f);
  walker.ToggleStop(false);
  w.AdvanceSeconds(2.0);
  // Only a start from zero gives 4 m/s here; had the earlier 10 m/s been kept, the speed would lie
  // well above.
  EXPECT_NEAR(walker.speedCur, 4.0f, 0.1f) << "2 s at 2 m/s^2";
}

// ---- the driven car ----------------------------------------------------------------

struct StuckCase {
  double seconds;
  bool reset;
};

class Stuck : public ::testing::TestWithParam<StuckCase> {};

TEST_P(Stuck, AfterTenSecondsStillItIsPutBackAboveItsTargetNode) {
  engine::TestWorld w;
  // The path turns at Next: from Target it runs along +z, from Next along +x. The two directions
  // differ, so the facing after a reset tells which connection was used.
  game::Node& target = MakeNode(w, "Target", {50, 0, 0});
  game::Node& next = MakeNode(w, "Next", {50, 0, 40});
  Link(target, next);
  Link(next, MakeNode(w, "After", {90, 0, 40}));
  engine::Entity& car = w.Create("Driven");
  auto& body = car.AddComponent<engine::Rigidbody>();
  // Without gravity and with no ground the car hangs where it is put, which keeps it still for the
  // timer.
  body.useGravity = false;
  car.AddComponent<engine::BoxCollider>().size = {1.8f, 1.3f, 4.5f};
  auto& driven = car.AddComponent<game::PathWalkerCarDynamic>();
  driven.nodepassDistance = 2.0f;
  w.Advance(1);
  driven.Setup(target);
  // Set after Setup, so the car is 50 m from its target whatever Setup did with its position.
  car.transform().SetPosition({0, 0, 0});  // wedged somewhere, far from its node
  w.AdvanceSeconds(GetParam().seconds);
  if (GetParam().reset) {
    // The node lies at y = 0 and the car is put 1 m above it.
    EXPECT_NEAR(glm::length(car.transform().position() - core::Vec3(50, 1, 0)), 0.0f, 1e-3f);
    // Facing the way the path leaves the node after its target.
    EXPECT_NEAR(car.transform().forward().x, 1.0f, 1e-3f);
  } else {
    EXPECT_EQ(car.transform().position(), core::Vec3(0.0f));
    // Until the reset the timer simply holds the seconds spent still, so 9.9 s must read as about
    // 9.9.
    EXPECT_NEAR(driven.stuckTimer, static_cast<float>(GetParam().seconds), 0.05f);
  }
}

// The two times lie close on either side of ten seconds, so a limit off by more than a fraction of
// a second fails one of them.
INSTANTIATE_TEST_SUITE_P(Times, Stuck, ::testing::Values(StuckCase{9.9, false}, StuckCase{10.05, true}));

// The driven traffic car as content: it dresses as a catalogue opponent when it starts, but
// keeps the name the spawner gave it, and every part it names is found on it.
TEST(PathWalkerCarDynamic, TheDrivenTaxiWearsAnOpponentsLookUnderItsOwnName) {
  core::LogCapture logs;
  engine::TestWorld w;
  game::Utility::I();  // loads the catalogue and the customization options
  w.scene().Frame(0.0f);
  // Drops what loading the catalogue logged, so the check at the end covers only the taxi.
  logs.Clear();
  ASSERT_NE(game::Cars::I(), nullptr);
  const auto taxi = engine::Resources::Load<engine::EntityTemplate>("Traffic/DrivenTaxi");
  ASSERT_TRUE(taxi);
  engine::Entity* car = engine::Clone(*taxi, {0.0f, 0.5f, 0.0f}, core::IdentityQuat());
  ASSERT_NE(car, nullptr);
  // Named before its first frame, as a spawner would do it, so a look that brought its own name
  // along would overwrite this one and be noticed.
  car->SetName("TrafficVehicle7");
  auto* info = car->GetComponent<game::CarInfo>();
  ASSERT_NE(info, nullptr);
  w.Advance(2);
  EXPECT_EQ(car->name(), "TrafficVehicle7");
  ASSERT_NE(info->BodyMaterial(), nullptr);
  bool opponentsColour = false;
  const game::CarCustomization* options = game::CarCustomization::I();
  ASSERT_NE(options, nullptr);
  for (const game::AIRacer& r : game::Cars::I()->aiRacers) {
    const core::Color paint = options->ColorAt(r.indexBodyColor);
    const core::Color shown = info->BodyMaterial()->GetColor("_Color0");
    // Which opponent was picked is not known here, so one match among them all is enough. Only
    // red, green and blue are compared, not alpha.
    opponentsColour |= paint.r == shown.r && paint.g == shown.g && paint.b == shown.b;
  }
  EXPECT_TRUE(opponentsColour) << "painted as one of the opponents";
  for (const core::LogLine& line : logs.Lines()) {
    // A message at Warning or above fails the test and is printed with it.
    EXPECT_LT(line.level, core::LogLevel::Warning) << line.message;
  }
}

}  // namespace
