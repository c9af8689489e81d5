/*
 * Checks the arrow that points the player to the next waypoint, using a bare scene and a
 * Statistics component whose progress is set by hand. The tests change that progress, the car's
 * tag, the camera or the mode, step the world, and read the arrow's rotation or visibility.
 */
#include "race/WaypointArrow.h"

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/testing/TestWorld.h"
#include "mode/GameManagerBase.h"
#include "race/Statistics.h"

namespace {

using engine::Entity;

// A player car with its progress on a two-waypoint route, the scene's arrow under a camera.
struct ArrowScene {
  engine::TestWorld w;
  Entity* rig = nullptr;
  Entity* arrow = nullptr;
  Entity* car = nullptr;
  game::Statistics* stats = nullptr;
  game::GameManagerBase* mode = nullptr;

  ArrowScene() {
    mode = &w.Add<game::GameManagerBase>("Mode");
    rig = &w.Create("Camera");
    rig->AddComponent<engine::Camera>();
    arrow = &w.Create("WaypointArrow", &rig->transform());
    Entity& east = w.Create("East");
    // The two waypoints differ in height, 3 and -2, so an arrow that tilted towards them would
    // fail the level check.
    east.transform().SetPosition(core::Vec3(50.0f, 3.0f, 0.0f));
    Entity& north = w.Create("North");
    north.transform().SetPosition(core::Vec3(0.0f, -2.0f, 50.0f));
    car = &w.Create("Car");
    car->SetTag("Player");
    stats = &car->AddComponent<game::Statistics>();
    car->AddComponent<game::WaypointArrow>().rotateSpeed = 10.0f;
    w.Advance(1);
    stats->path = {engine::Ref<Entity>(east), engine::Ref<Entity>(north)};
    stats->SetEnabled(false);  // the test moves its progress by hand
  }
  float Yaw() const { return arrow->transform().eulerAngles().y; }
};

TEST(WaypointArrow, TurnsLevelTowardsTheNextWaypoint) {
  ArrowScene s;
  s.stats->currentNodeNumber = 0;
  s.w.Advance(100);
  // Yaw is measured from +z towards +x, so the waypoint on +x is at 90 degrees and the one on +z
  // at 0.
  EXPECT_NEAR(s.Yaw(), 90.0f, 0.5f) << "east, whatever the height difference";
  EXPECT_NEAR(s.arrow->transform().eulerAngles().x, 0.0f, 0.5f);
  s.stats->currentNodeNumber = 1;
  s.w.Advance(1);
  EXPECT_GT(s.Yaw(), 1.0f) << "it turns over time, not at once";
  s.w.Advance(100);
  // A yaw near north may read 0.1 or 359.9. Adding 1 and wrapping gives 1.1 or 0.9, both close to
  // 1.
  EXPECT_NEAR(std::fmod(s.Yaw() + 1.0f, 360.0f), 1.0f, 0.5f) << "north";
}

TEST(WaypointArrow, HidesWhenThereIsNothingToPointTo) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*apply)(ArrowScene&);
  };
  const Case cases[] = {
      {"finished", [](ArrowScene& s) { s.stats->finishedRace = true; }},
      {"knocked out", [](ArrowScene& s) { s.stats->knockedOut = true; }},
      {"camera off", [](ArrowScene& s) { s.rig->GetComponent<engine::Camera>()->SetEnabled(false); }},
      {"game over", [](ArrowScene& s) { s.mode->gameOver = true; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrowScene s;
    s.w.Advance(1);
    // Seen first as visible, so the later hiding must come from the applied change.
    EXPECT_TRUE(s.arrow->activeSelf());
    c.apply(s);
    s.w.Advance(1);
    EXPECT_FALSE(s.arrow->activeSelf());
  }
}

TEST(WaypointArrow, OnlyThePlayersCarDrivesTheArrow) {
  ArrowScene s;
  // Finishing hides the arrow for a player's car, so its staying visible here is due to the
  // changed tag.
  s.car->SetTag("Opponent");
  s.stats->finishedRace = true;
  s.w.Advance(1);
  EXPECT_TRUE(s.arrow->activeSelf());
}

}  // namespace
