// Generated tracks: the centre line, and the objects a race needs.
#include "race/TrackGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/testing/TestWorld.h"
#include "race/Spawnpoints.h"
#include "race/WaypointCircuit.h"
#include "support/TempAssets.h"

namespace {

using game::TrackDescription;

// The points lie on a circle round the origin at equal angles, 22.5 degrees apart for 16 points.
// The last one does not repeat the first, because the layout closes the loop itself. The origin as
// centre lets the tests below read a point's radius from its plain length.
TrackDescription Circle(float radius, int points, float banking = 0.0f) {
  TrackDescription d;
  d.name = "circle";
  for (int i = 0; i < points; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(points);
    // Counter-clockwise seen from above: turning left all the way.
    d.points.push_back({{radius * std::cos(a), 0.0f, radius * std::sin(a)}, banking, 0.0f});
  }
  d.trees = 10;
  return d;
}

// Checks the layout against figures known in closed form. Curvature is one over the radius, with a
// minus sign for left turns, so a 100 m circle gives -0.01 at every sample.
TEST(TrackLayout, CircleLengthSpacingCurvatureAndBanking) {
  const TrackDescription d = Circle(100.0f, 16, 10.0f);
  const game::TrackLayout layout = game::LayOutTrack(d);
  ASSERT_FALSE(layout.samples.empty());
  // The full circle is about 628.3 m. Straight chords between the 16 points would add up to only
  // about 624.3 m, so a tolerance of 3 m passes only if the layout curves between the points.
  EXPECT_NEAR(layout.length, 2.0f * 3.14159265f * 100.0f, 3.0f);
  // On a closed loop there are as many gaps as samples, since the last sample leads back to the
  // first. Hence the division by the size and not by one less.
  const float step = layout.length / static_cast<float>(layout.samples.size());
  EXPECT_NEAR(step, d.sampleSpacing, 0.1f);
  for (size_t i = 0; i < layout.samples.size(); ++i) {
    const auto& s = layout.samples[i];
    // The middle of a straight chord would lie only about 98.1 m from the centre, outside this
    // tolerance, so samples between the given points must follow the arc too.
    EXPECT_NEAR(glm::length(s.center), 100.0f, 1.0f);
    EXPECT_NEAR(s.curvature, -0.01f, 0.002f) << "a left turn of radius 100 m";
    EXPECT_NEAR(glm::dot(s.forward, s.across), 0.0f, 1e-3f);
    // Banking 10 degrees: the right edge dips.
    EXPECT_NEAR(s.across.y, -std::sin(glm::radians(10.0f)), 1e-3f);
  }
}

// Two points enclose no loop. The layout answers with no samples at all, so a caller can recognise
// the case by the empty list.
TEST(TrackLayout, TooFewPointsGiveNothing) {
  TrackDescription d;
  d.points = {{{0, 0, 0}, 0, 0}, {{10, 0, 0}, 0, 0}};
  EXPECT_TRUE(game::LayOutTrack(d).samples.empty());
}

// Builds one complete track and checks what a race looks up in the record: the containers, the
// number of objects in each, the finish line trigger and the surfaces.
TEST(TrackBuild, RecordHoldsRouteGridCheckpointsAndFinish) {
  engine::TestWorld w;
  TrackDescription d = Circle(120.0f, 20);
  d.gridSlots = 8;
  d.checkpoints = 4;
  d.speedTraps = 2;
  w.scene().BeginConstruction();
  const game::Track t = game::BuildTrack(w.scene(), d, 0);
  w.scene().EndConstruction();

  ASSERT_EQ(t.parts.size(), 1u);
  // These references are followed below, so the test stops here if one is empty.
  ASSERT_TRUE(t.pathContainer && t.spawnpointContainer && t.checkpointContainer && t.timeTrialStartPoint);
  auto* circuit = t.pathContainer->GetComponent<game::WaypointCircuit>();
  ASSERT_NE(circuit, nullptr);
  // The description has only 20 points, so at least 40 waypoints means the route is taken from the
  // finer layout and not from the raw points.
  EXPECT_GE(circuit->waypointCount(), 40u);
  EXPECT_NEAR(circuit->length(), 2.0f * 3.14159265f * 120.0f, 10.0f);
  EXPECT_EQ(game::DescendantsInOrder(t.spawnpointContainer->transform()).size(), 8u);
  // The speed traps hang in the same container as the checkpoints: 4 checkpoints and 2 traps make
  // 6. The container itself is not counted among its descendants.
  EXPECT_EQ(game::DescendantsInOrder(t.checkpointContainer->transform()).size(), 6u);

  engine::Entity* finish = w.scene().FindWithTag("FinishLine");
  ASSERT_NE(finish, nullptr);
  auto* trigger = finish->GetComponent<engine::BoxCollider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->isTrigger);

  // Slots sit behind the line on the road, facing along the route.
  for (engine::Transform* slot : game::DescendantsInOrder(t.spawnpointContainer->transform())) {
    // The height is set to zero first, so only the distance in the ground plane counts. A slot may
    // be up to half the road width off the 120 m centre line.
    EXPECT_NEAR(glm::length(core::Vec3(slot->position().x, 0, slot->position().z)), 120.0f, d.width * 0.5f);
    const core::Vec3 radial = glm::normalize(core::Vec3(slot->position().x, 0, slot->position().z));
    // The route runs at right angles to the radius, so a slot facing along it has a dot product
    // near 0. The tolerance of 0.1 allows a little under 6 degrees of deviation.
    EXPECT_NEAR(glm::dot(slot->forward(), radial), 0.0f, 0.1f);
  }
  // The surfaces are looked up by name under the track's single part, and each needs its own mesh
  // collider.
  for (const char* surface : {"Road", "Kerbs", "Grass", "Barriers", "Ground"}) {
    engine::Transform* part = t.parts[0]->transform().Find(surface);
    ASSERT_NE(part, nullptr) << surface;
    EXPECT_NE(part->entity().GetComponent<engine::MeshCollider>(), nullptr) << surface;
  }
}

TEST(TrackBuild, ShippedTracksLoadAndBuild) {
  // Each track gets a fresh world, so the log checked at the end holds messages from that track
  // alone.
  for (const char* path : {"Tracks/Oval", "Tracks/Twisty", "Tracks/Hills"}) {
    SCOPED_TRACE(path);
    engine::TestWorld w;
    auto d = engine::Resources::Load<TrackDescription>(path);
    ASSERT_NE(d, nullptr);
    const game::TrackLayout layout = game::LayOutTrack(*d);
    EXPECT_GT(layout.length, 1000.0f);
    const game::Track t = game::BuildTrack(w.scene(), *d, 0);
    EXPECT_TRUE(t.pathContainer);
    // The text after the check is only evaluated when it fails, so front() is never called on an
    // empty log.
    EXPECT_TRUE(w.log().Lines().empty()) << w.log().Lines().front().message;
  }
}

}  // namespace

namespace {

// A sound description file: an octagon about 600 m round.
engine::Json OctagonFile() {
  // This file has to be valid as it stands. Each case below changes one aspect of it, so the
  // expected error can only come from that change.
  engine::Json d = {{"name", "Octagon"}, {"width", 12.0}, {"trees", 5}};
  engine::Json points = engine::Json::array();
  for (int i = 0; i < 8; ++i) {
    const double a = 6.2831853 * i / 8.0;
    points.push_back({{"position", {100.0 * std::cos(a), 0.0, 100.0 * std::sin(a)}}});
  }
  d["points"] = points;
  return d;
}

// Each case puts one bad file between two good ones. The bad track has to be refused with an error
// that names the file, the field, the value and the allowed range, while both neighbours stay
// usable.
TEST(TrackDescriptionFile, CountsAndSizesOutsideTheirRangeLeaveTheTrackOutOfTheList) {
  using Change = std::function<void(engine::Json&)>;
  // The change is applied to a fresh copy of the valid description, and the error is the text the
  // log must then contain.
  struct Case {
    const char* what;
    Change change;
    const char* error;
  };
  const Case cases[] = {
      {"20 000 000 trees", [](engine::Json& d) { d["trees"] = 20000000; },
       "Tracks/Bad.json: trees: 2e+07 is outside 0..2000"},
      {"100 000 000 checkpoints", [](engine::Json& d) { d["checkpoints"] = 100000000; },
       "Tracks/Bad.json: checkpoints: 1e+08 is outside 1..100"},
      {"no grid", [](engine::Json& d) { d["gridSlots"] = 0; }, "Tracks/Bad.json: gridSlots: 0 is outside 1..40"},
      {"width 0", [](engine::Json& d) { d["width"] = 0; }, "Tracks/Bad.json: width: 0 is outside 4..60"},
      {"width -16", [](engine::Json& d) { d["width"] = -16; }, "Tracks/Bad.json: width: -16 is outside 4..60"},
      {"width 1e308", [](engine::Json& d) { d["width"] = 1e308; }, "Tracks/Bad.json: width: 1e+308 is outside 4..60"},
      {"a point's width 1", [](engine::Json& d) { d["points"][2]["width"] = 1; },
       "Tracks/Bad.json: points[2]/width: 1 is too narrow a road (0 for the track's width, else 4..60)"},
      {"a point at 1e308",
       [](engine::Json& d) {
         d["points"][1]["position"] = {1e308, 0, 0};
       },
       "Tracks/Bad.json: points[1]/position: 1e+308 is outside -20000..20000"},
      {"a point 50 km away",
       [](engine::Json& d) {
         d["points"][1]["position"] = {50000, 0, 0};
       },
       "Tracks/Bad.json: points[1]/position: 50000 is outside -20000..20000"},
      {"banking 90", [](engine::Json& d) { d["points"][0]["banking"] = 90; },
       "Tracks/Bad.json: points[0]/banking: 90 is outside -45..45"},
      {"two points",
       [](engine::Json& d) {
         // The list on the right is built before the assignment, so both points are copied out of
         // the array that they then replace.
         d["points"] = {d["points"][0], d["points"][1]};
       },
       "Tracks/Bad.json: points: 2 items, where 3..1000 are allowed"},
      {"every point in one place",
       [](engine::Json& d) {
         // The number of points and each coordinate are within range here, so only the check on
         // the loop's length can refuse this file.
         for (auto& p : d["points"]) p["position"] = {5, 0, 5};
       },
       "Tracks/Bad.json: points: the loop through them is 0 m long, where 100..50000 m is allowed"},
      {"a 40 km loop in half-metre pieces",
       [](engine::Json& d) {
         // A square with 10 km sides: 40000 m is within the allowed length and the corners are
         // within the coordinate range, but 40000 / 0.5 gives 80000 pieces. That exact figure
         // shows the check measures straight lines between points, as a curve through the corners
         // would be longer.
         d["points"] = engine::Json::array();
         for (auto xz : {std::pair{-5000, -5000}, {5000, -5000}, {5000, 5000}, {-5000, 5000}}) {
           d["points"].push_back({{"position", {xz.first, 0, xz.second}}});
         }
         d["sampleSpacing"] = 0.5;
       },
       "Tracks/Bad.json: points: the loop needs 80000 road pieces at sampleSpacing 0.5, where 8..20000 are allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared before the world, so the temporary files outlive everything that may read them.
    testsupport::TempAssets assets;
    engine::TestWorld w;
    assets.Write("Tracks/Good.json", OctagonFile().dump());
    engine::Json bad = OctagonFile();
    c.change(bad);
    assets.Write("Tracks/Bad.json", bad.dump());
    assets.Write("Tracks/Also.json", OctagonFile().dump());

    // Fields are set before creation, as a scene file does.
    w.scene().BeginConstruction();
    engine::Entity& holder = w.scene().CreateEntity("Generator");
    holder.AddComponent<game::TrackGenerator>().tracks = {"Tracks/Good", "Tracks/Bad", "Tracks/Also"};
    w.scene().EndConstruction();

    // The test adds no loader itself. It comes with the generator, on the same entity.
    auto* loader = holder.GetComponent<game::TrackLoader>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->tracks.size(), 2u) << "the list goes on without the refused track";
    EXPECT_TRUE(w.log().Contains(core::LogLevel::Error, c.error))
        << (w.log().Lines().empty() ? "" : w.log().Lines().front().message);
    EXPECT_TRUE(testsupport::HasError(
        w.log(), "Tracks/Bad.json: not used, for the values refused above; the track list goes on without Tracks/Bad"));
    // The tracks that are left build and race as before.
    const game::Track t = loader->LoadTrack(1);
    // The refused track leaves no gap in the list, so index 1 is now Tracks/Also, the file after
    // the bad one.
    EXPECT_TRUE(t.spawnpointContainer);
  }
}

}  // namespace
