// Generated tracks: the centre line, and the objects a race needs.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/data/Resources.h"
#include "engine/testing/TestWorld.h"
#include "race/Spawnpoints.h"
#include "race/TrackGenerator.h"
#include "race/WaypointCircuit.h"

namespace {

using game::TrackDescription;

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

TEST(TrackLayout, CircleLengthSpacingCurvatureAndBanking) {
  const TrackDescription d = Circle(100.0f, 16, 10.0f);
  const game::TrackLayout layout = game::LayOutTrack(d);
  ASSERT_FALSE(layout.samples.empty());
  EXPECT_NEAR(layout.length, 2.0f * 3.14159265f * 100.0f, 3.0f);
  const float step = layout.length / static_cast<float>(layout.samples.size());
  EXPECT_NEAR(step, d.sampleSpacing, 0.1f);
  for (size_t i = 0; i < layout.samples.size(); ++i) {
    const auto& s = layout.samples[i];
    EXPECT_NEAR(glm::length(s.center), 100.0f, 1.0f);
    EXPECT_NEAR(s.curvature, -0.01f, 0.002f) << "a left turn of radius 100 m";
    EXPECT_NEAR(glm::dot(s.forward, s.across), 0.0f, 1e-3f);
    // Banking 10 degrees: the right edge dips.
    EXPECT_NEAR(s.across.y, -std::sin(glm::radians(10.0f)), 1e-3f);
  }
}

TEST(TrackLayout, TooFewPointsGiveNothing) {
  TrackDescription d;
  d.points = {{{0, 0, 0}, 0, 0}, {{10, 0, 0}, 0, 0}};
  EXPECT_TRUE(game::LayOutTrack(d).samples.empty());
}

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
  ASSERT_TRUE(t.pathContainer && t.spawnpointContainer && t.checkpointContainer && t.timeTrialStartPoint);
  auto* circuit = t.pathContainer->GetComponent<game::WaypointCircuit>();
  ASSERT_NE(circuit, nullptr);
  EXPECT_GE(circuit->waypointCount(), 40u);
  EXPECT_NEAR(circuit->length(), 2.0f * 3.14159265f * 120.0f, 10.0f);
  EXPECT_EQ(game::DescendantsInOrder(t.spawnpointContainer->transform()).size(), 8u);
  EXPECT_EQ(game::DescendantsInOrder(t.checkpointContainer->transform()).size(), 6u);

  engine::Entity* finish = w.scene().FindWithTag("FinishLine");
  ASSERT_NE(finish, nullptr);
  auto* trigger = finish->GetComponent<engine::BoxCollider>();
  ASSERT_NE(trigger, nullptr);
  EXPECT_TRUE(trigger->isTrigger);

  // Slots sit behind the line on the road, facing along the route.
  for (engine::Transform* slot : game::DescendantsInOrder(t.spawnpointContainer->transform())) {
    EXPECT_NEAR(glm::length(core::Vec3(slot->position().x, 0, slot->position().z)), 120.0f, d.width * 0.5f);
    const core::Vec3 radial = glm::normalize(core::Vec3(slot->position().x, 0, slot->position().z));
    EXPECT_NEAR(glm::dot(slot->forward(), radial), 0.0f, 0.1f);
  }
  for (const char* surface : {"Road", "Kerbs", "Grass", "Barriers", "Ground"}) {
    engine::Transform* part = t.parts[0]->transform().Find(surface);
    ASSERT_NE(part, nullptr) << surface;
    EXPECT_NE(part->entity().GetComponent<engine::MeshCollider>(), nullptr) << surface;
  }
}

TEST(TrackBuild, ShippedTracksLoadAndBuild) {
  for (const char* path : {"Tracks/Oval", "Tracks/Twisty", "Tracks/Hills"}) {
    SCOPED_TRACE(path);
    engine::TestWorld w;
    auto d = engine::Resources::Load<TrackDescription>(path);
    ASSERT_NE(d, nullptr);
    const game::TrackLayout layout = game::LayOutTrack(*d);
    EXPECT_GT(layout.length, 1000.0f);
    const game::Track t = game::BuildTrack(w.scene(), *d, 0);
    EXPECT_TRUE(t.pathContainer);
    EXPECT_TRUE(w.log().Lines().empty()) << w.log().Lines().front().message;
  }
}

}  // namespace
