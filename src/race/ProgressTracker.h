#pragma once
// Follows a car's distance along the route, keeps a look-ahead target running ahead of it
// (what Statistics counts waypoints with and what the computer driver steers at) and
// computes the race completion the standings sort by.
#include "core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "race/WaypointCircuit.h"

namespace game {

class Statistics;

class ProgressTracker : public engine::Component {
 public:
  RoutePoint targetPoint;    // not filled; kept for the driver's use
  RoutePoint speedPoint;     // not filled; kept for the driver's use
  RoutePoint progressPoint;  // the route point at progressDistance
  engine::Ref<WaypointCircuit> circuit;
  float lookAheadForTargetOffset = 5.0f;  // target distance ahead of the progress point (m), typical 5
  float lookAheadForTargetFactor = 0.1f;  // extra target distance per m/s of speed (s), typical 0.1
  float lookAheadForSpeedOffset =
      10.0f;  // where the target's direction is read, ahead of the progress point (m), typical 10
  float lookAheadForSpeedFactor = 0.2f;  // extra direction distance per m/s of speed (s), typical 0.2
  engine::Ref<engine::Entity> target;    // the look-ahead point object
  engine::Ref<Statistics> myStats;
  float progressDistance = 0.0f;  // metres along the route, growing over laps without wrapping
  float raceCompletion = 0.0f;    // percent of the whole race, 2 decimals
  core::Vec3 lastPosition{0.0f};
  float speed = 0.0f;  // smoothed speed (m/s)

  template <class V>
  void Visit(V& v) {
    v("lookAheadForTargetOffset", lookAheadForTargetOffset);
    v("lookAheadForTargetFactor", lookAheadForTargetFactor);
    v("lookAheadForSpeedOffset", lookAheadForSpeedOffset);
    v("lookAheadForSpeedFactor", lookAheadForSpeedFactor);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  WaypointCircuit* FindCircuit() const;
};

}  // namespace game
