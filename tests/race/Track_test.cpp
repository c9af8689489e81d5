// Tracks, the route loop, grids and spawn points, and the node graph's connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/Random.h"
#include "engine/testing/TestWorld.h"
#include "race/Spawnpoints.h"
#include "race/TrackGenerator.h"
#include "race/TrackLoader.h"
#include "race/WaypointCircuit.h"
#include "traffic/Node.h"

namespace {

using core::Vec3;
using engine::Entity;
using engine::TestWorld;
using game::Node;
using game::NodeConnection;

// The tolerance applies to each axis separately, not to the distance between the two points.
void ExpectVec(Vec3 got, Vec3 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

struct LoadCase {
  int requested;
  int loaded;
  const char* error;  // empty when none
};

// An index outside the list is moved to the nearest valid one: with three tracks, -1 loads track 0
// and 7 loads track 2. Both log an error, while a valid index logs nothing.
TEST(TrackLoader, ClampsActivatesAndLogs) {
  const LoadCase cases[] = {
      {1, 1, ""},
      {-1, 0, "Couldn't load Track -1, loading Track 0 instead"},
      {7, 2, "Couldn't load Track 7, loading Track 2 instead"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.requested);
    TestWorld w;
    auto& loader = w.Add<game::TrackLoader>("TrackLoader");
    // A flat list with two entities per track, so track k owns entries 2k and 2k + 1. The checks
    // below rely on this layout.
    std::vector<Entity*> parts;
    for (int i = 0; i < 3; ++i) {
      game::Track t;
      Entity& a = w.Create("part" + std::to_string(i) + "a");
      Entity& b = w.Create("part" + std::to_string(i) + "b");
      t.parts = {engine::Ref<Entity>(a), engine::Ref<Entity>(b)};
      t.pathContainer = engine::Ref<Entity>(a);
      parts.push_back(&a);
      parts.push_back(&b);
      loader.tracks.push_back(t);
    }
    const game::Track got = loader.LoadTrack(c.requested);
    // The path container is the first part of its track. A request for 7 loads track 2, whose
    // container is entry 4.
    EXPECT_EQ(got.pathContainer.get(), parts[static_cast<size_t>(c.loaded * 2)]);
    for (size_t i = 0; i < parts.size(); ++i) {
      // Dividing the index by 2 gives the track that owns the part. Loading must switch on both
      // parts of the chosen track and switch off those of the other two.
      EXPECT_EQ(parts[i]->activeSelf(), static_cast<int>(i / 2) == c.loaded) << parts[i]->name();
    }
    if (*c.error != '\0') {
      EXPECT_TRUE(w.log().Contains(core::LogLevel::Error, c.error));
    } else {
      EXPECT_TRUE(w.log().Lines().empty());
    }
    // Every case makes a new world and loader, so the global access point must follow the latest
    // one and not keep the loader of an earlier case.
    EXPECT_EQ(game::TrackLoader::I(), &loader);
  }
}

// With an empty list there is no nearest track to fall back on. The loader returns an empty record
// and, unlike for an index out of range, logs nothing.
TEST(TrackLoader, NoTracksGivesAnEmptyRecord) {
  TestWorld w;
  auto& loader = w.Add<game::TrackLoader>();
  const game::Track t = loader.LoadTrack(3);
  EXPECT_FALSE(t.pathContainer);
  EXPECT_TRUE(t.parts.empty());
  EXPECT_TRUE(w.log().Lines().empty());
}

// A race pays only for its own track: the others stay descriptions until loaded.
TEST(TrackGenerator, BuildsOnlyTheTrackThatIsLoaded) {
  TestWorld w;
  w.scene().BeginConstruction();
  Entity& tracks = w.Create("Tracks");
  // The missing file stands in the middle on purpose: once it is dropped, Twisty moves from index
  // 2 to index 1, which is the index loaded below.
  tracks.AddComponent<game::TrackGenerator>().tracks = {"Tracks/Oval", "Tracks/Missing", "Tracks/Twisty"};
  w.scene().EndConstruction();
  auto* loader = tracks.GetComponent<game::TrackLoader>();
  ASSERT_NE(loader, nullptr);
  ASSERT_EQ(loader->tracks.size(), 2u) << "the missing description is left out";
  // An entry without parts is a track that has been listed but not built.
  EXPECT_TRUE(loader->tracks[0].parts.empty());
  EXPECT_TRUE(loader->tracks[1].parts.empty());

  const game::Track twisty = loader->LoadTrack(1);
  ASSERT_FALSE(twisty.parts.empty());
  ASSERT_TRUE(twisty.pathContainer);
  EXPECT_TRUE(loader->tracks[0].parts.empty());
  // The number of circuits after the first load is the baseline. A second build would add another
  // circuit and raise it.
  const size_t objects = w.scene().FindAllOfType<game::WaypointCircuit>().size();

  const game::Track again = loader->LoadTrack(1);
  EXPECT_EQ(again.pathContainer.get(), twisty.pathContainer.get()) << "loaded twice, built once";
  EXPECT_EQ(w.scene().FindAllOfType<game::WaypointCircuit>().size(), objects);
  // Loading the current track again must not leave it switched off.
  EXPECT_TRUE(twisty.parts.front()->activeSelf());
}

// Uses a route simple enough to check by hand: distances along the legs, wrapping at both ends,
// and smoothing.
TEST(WaypointCircuit, SquareRouteDistancesAndPoints) {
  TestWorld w;
  Entity& path = w.Create("Path");
  // A 100 m square, the second corner nested under the first to check hierarchy order.
  Entity& a = w.Create("a", &path.transform());
  // Depth first, the order is a, b, c, d, which goes round the square. Taking the direct children
  // first would give a, c, d, b and cut across the diagonal.
  Entity& b = w.Create("b", &a.transform());
  Entity& c = w.Create("c", &path.transform());
  Entity& d = w.Create("d", &path.transform());
  a.transform().SetPosition({0, 0, 0});
  b.transform().SetPosition({0, 0, 100});
  c.transform().SetPosition({100, 0, 100});
  d.transform().SetPosition({100, 0, 0});
  auto& circuit = path.AddComponent<game::WaypointCircuit>();
  circuit.smoothRoute = false;

  ASSERT_EQ(circuit.waypointCount(), 4u);
  // Four waypoints give five distances. The last one is the leg from d back to a, so it equals the
  // length of the lap.
  EXPECT_EQ(circuit.distances(), (std::vector<float>{0, 100, 200, 300, 400}));
  EXPECT_FLOAT_EQ(circuit.length(), 400.0f);

  ExpectVec(circuit.GetRoutePoint(50).position, {0, 0, 50});
  ExpectVec(circuit.GetRoutePoint(50).direction, {0, 0, 1});
  ExpectVec(circuit.GetRoutePoint(150).position, {50, 0, 100});
  ExpectVec(circuit.GetRoutePoint(350).direction, {-1, 0, 0});
  // Past the end of the lap, and before its start, the route wraps.
  ExpectVec(circuit.GetRoutePoint(450).position, {0, 0, 50});
  // -50 has to become 350, halfway along the closing leg from d to a. A plain remainder would stay
  // negative, so the wrap must also handle values below zero.
  ExpectVec(circuit.GetRoutePoint(-50).position, {50, 0, 0});

  // Smoothed, the route still passes through every waypoint and stays near the legs.
  circuit.smoothRoute = true;
  // The extra fifth distance is left out, as it has no waypoint of its own.
  for (size_t i = 0; i < 4; ++i) ExpectVec(circuit.GetRoutePosition(circuit.distances()[i]), circuit.points()[i]);
  // At 50 m the straight leg has x = 0, so x is directly how far the smoothed curve swings out.
  EXPECT_LT(std::abs(circuit.GetRoutePosition(50).x), 15.0f);
}

TEST(Spawnpoints, ShuffleIsAPermutationAndGroupsKeepOrder) {
  TestWorld w;
  // A fixed seed makes the shuffles the same on every run.
  core::Random::Seed(42);
  auto& sp = w.Add<game::Spawnpoints>("Spawns");
  std::set<engine::Transform*> all;
  for (int i = 0; i < 12; ++i) all.insert(&w.Create("s" + std::to_string(i), &sp.transform()).transform());
  bool reordered = false;
  for (int round = 0; round < 5; ++round) {
    const auto points = sp.GetSpawnpoints();
    // Comparing sets shows that no point is missing or foreign but hides duplicates. The size
    // check after it rules those out, and together they prove a permutation.
    EXPECT_EQ(std::set<engine::Transform*>(points.begin(), points.end()), all);
    EXPECT_EQ(points.size(), all.size());
    // A shuffle may by chance return the original order, so one changed order in five rounds is
    // enough.
    reordered = reordered || points != game::DescendantsInOrder(sp.transform());
  }
  EXPECT_TRUE(reordered);

  auto& group = w.Add<game::WaypointGroup>("Group");
  Entity& g0 = w.Create("g0", &group.transform());
  Entity& g1 = w.Create("g1", &g0.transform());
  Entity& g2 = w.Create("g2", &group.transform());
  // Groups are not shuffled: a nested child follows its parent directly, so g1 comes before g2.
  EXPECT_EQ(group.GetWaypoints(), (std::vector<engine::Transform*>{&g0.transform(), &g1.transform(), &g2.transform()}));
}

// The nodes form a right angle: n0 at the origin, n1 10 m ahead at the corner, n2 10 m to the side
// of it. One control point sits on the corner and the other halfway along the straight line from
// n0 to n2.
TEST(Node, CurvedAndStraightConnections) {
  TestWorld w;
  w.scene().BeginConstruction();
  Entity& e0 = w.Create("n0");
  Entity& e1 = w.Create("n1");
  Entity& e2 = w.Create("n2");
  Entity& ctrl = w.Create("ctrl");
  Entity& straightCtrl = w.Create("onLine");
  e1.transform().SetPosition({0, 0, 10});
  e2.transform().SetPosition({10, 0, 10});
  ctrl.transform().SetPosition({0, 0, 10});
  straightCtrl.transform().SetPosition({5, 0, 5});
  auto& n0 = e0.AddComponent<Node>();
  auto& n1 = e1.AddComponent<Node>();
  auto& n2 = e2.AddComponent<Node>();
  // The lengths are entered as 0 and worked out from the positions by the time construction ends,
  // so nodes and connections must be in place before that.
  n0.next = {
      NodeConnection{NodeConnection::Type::Linear, {}, engine::Ref<Node>(n1), 0.0f},
      NodeConnection{NodeConnection::Type::Spline, engine::Ref<Entity>(ctrl), engine::Ref<Node>(n2), 0.0f},
      NodeConnection{NodeConnection::Type::Spline, engine::Ref<Entity>(straightCtrl), engine::Ref<Node>(n2), 0.0f}};
  n1.next = {NodeConnection{NodeConnection::Type::Linear, {}, engine::Ref<Node>(n2), 0.0f}};
  w.scene().EndConstruction();

  EXPECT_FLOAT_EQ(n0.next[0].connectionLength, 10.0f);
  // The quarter curve through the corner is longer than the chord, shorter than the two legs.
  EXPECT_GT(n0.next[1].connectionLength, std::sqrt(200.0f));
  // The chord is about 14.1 m and the two legs make 20 m. The curve itself is about 16.2 m long.
  EXPECT_LT(n0.next[1].connectionLength, 20.0f);
  EXPECT_NEAR(n0.next[2].connectionLength, std::sqrt(200.0f), 1e-3f) << "control point on the line";
  // This method measures from node to node, so for the curve it differs from the stored
  // connectionLength.
  EXPECT_FLOAT_EQ(n0.GetConnectionLength(1), std::sqrt(200.0f)) << "straight distance whatever the type";

  ExpectVec(n0.GetConnectionPoint(0, 0.5f), {0, 0, 5});
  // On a straight connection t is clamped as well: 2.0 gives the end node, not a point 20 m ahead.
  ExpectVec(n0.GetConnectionPoint(0, 2.0f), {0, 0, 10});
  // t is clamped on the curve, but the derivative extrapolates.
  ExpectVec(n0.GetConnectionPoint(1, 1.5f), {10, 0, 10});
  // The derivative is 2(1 - t)(control - start) + 2t(end - control). With t = 1.5 that is (0, 0,
  // -10) + (30, 0, 0).
  ExpectVec(Node::GetFirstDerivative({0, 0, 0}, {0, 0, 10}, {10, 0, 10}, 1.5f), {30, 0, -10});
  // The derivative at the start is (0, 0, 20), so the direction is scaled to length 1.
  ExpectVec(n0.GetDirection(1, 0.0f), {0, 0, 1});
  ExpectVec(n0.GetDirection(0, 0.7f), {0, 0, 1});

  // n1 has a single connection, so every draw must give n2.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(n1.GetNextNodeRandom(), &n2);
  std::set<Node*> reached;
  // Two of the three connections lead to n2. With 200 draws it is practically certain that n1
  // turns up too, if each connection has a fair chance.
  for (int i = 0; i < 200; ++i) reached.insert(n0.GetNextNodeRandom());
  EXPECT_EQ(reached, (std::set<Node*>{&n1, &n2}));
}

}  // namespace
