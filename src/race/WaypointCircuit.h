#pragma once
// The race route as a closed loop through its waypoints: cumulative distances, lap length
// and the point and direction at any distance, wrapping past the end of the lap.
// Positions are smoothed with a centripetal-free Catmull-Rom spline through the waypoints;
// distances are measured along the straight legs, so every waypoint sits exactly at its
// cumulative distance.
#include <vector>

#include "core/Math.h"
#include "engine/scene/Component.h"

namespace game {

struct RoutePoint {
  core::Vec3 position{0.0f};
  core::Vec3 direction{0.0f, 0.0f, 1.0f};  // unit forward along the route
};

class WaypointCircuit : public engine::Component {
 public:
  bool smoothRoute = true;  // false: straight legs between waypoints

  template <class V>
  void Visit(V& v) {
    v("smoothRoute", smoothRoute);
  }

  void OnCreate() override { Refresh(); }

  // Re-reads the waypoints: the transforms below this one in hierarchy order.
  void Refresh();
  // Uses the given points as the loop (tests and generated tracks).
  void SetPoints(std::vector<core::Vec3> points);

  size_t waypointCount() const { return points_.size(); }
  const std::vector<core::Vec3>& points() const { return points_; }
  // Cumulative distance at each waypoint; element i is the distance from waypoint 0 to i,
  // and one extra last element is the length of one lap.
  const std::vector<float>& distances() const { return distances_; }
  float length() const { return length_; }

  RoutePoint GetRoutePoint(float distance) const;
  core::Vec3 GetRoutePosition(float distance) const { return GetRoutePoint(distance).position; }

 private:
  core::Vec3 PositionAt(float distance) const;

  std::vector<core::Vec3> points_;
  std::vector<float> distances_;
  float length_ = 0.0f;
};

}  // namespace game
