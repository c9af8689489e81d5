/*
 * Turns the transforms below this one into a closed loop and answers where a given distance along
 * it lies. SetPoints builds the table of cumulative distances; PositionAt wraps a distance into
 * one lap, finds its leg by binary search and interpolates. The points, distances and length are
 * replaced together, and PositionAt relies on the table having one more entry than there are
 * points.
 */
#include "race/WaypointCircuit.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/scene/Entity.h"

namespace game {

VAROKETT_COMPONENT(WaypointCircuit);

namespace {

void CollectDepthFirst(const engine::Transform& t, std::vector<core::Vec3>& out) {
  for (const engine::Transform* child : t.children()) {
    out.push_back(child->position());
    CollectDepthFirst(*child, out);
  }
}

}  // namespace

void WaypointCircuit::Refresh() {
  std::vector<core::Vec3> points;
  CollectDepthFirst(transform(), points);
  SetPoints(std::move(points));
}

void WaypointCircuit::SetPoints(std::vector<core::Vec3> points) {
  points_ = std::move(points);
  distances_.assign(points_.size() + 1, 0.0f);
  float total = 0.0f;
  for (size_t i = 0; i < points_.size(); ++i) {
    distances_[i] = total;
    // The modulo closes the loop with a leg from the last point to the first. A square of side 10
    // gives 0, 10, 20, 30 and a final 40.
    total += glm::length(points_[(i + 1) % points_.size()] - points_[i]);
  }
  distances_[points_.size()] = total;
  length_ = total;
}

core::Vec3 WaypointCircuit::PositionAt(float distance) const {
  const size_t n = points_.size();
  if (n == 0) return core::Vec3(0.0f);
  if (n == 1 || length_ <= 0.0f) return points_[0];
  float d = std::fmod(distance, length_);
  // fmod keeps the sign, so -5 on a 40 m lap becomes 35.
  if (d < 0.0f) d += length_;
  // The leg that holds d: distances_[i] <= d < distances_[i + 1].
  const auto it = std::upper_bound(distances_.begin(), distances_.end(), d);
  size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(0, (it - distances_.begin()) - 1));
  // Rounding can make d equal the full length, which lands one past the last leg; this brings it
  // back.
  i = std::min(i, n - 1);
  const float legLength = distances_[i + 1] - distances_[i];
  const float t = legLength > 0.0f ? (d - distances_[i]) / legLength : 0.0f;
  const core::Vec3& p1 = points_[i];
  const core::Vec3& p2 = points_[(i + 1) % n];
  if (!smoothRoute || n < 3) return p1 + (p2 - p1) * t;
  const core::Vec3& p0 = points_[(i + n - 1) % n];
  const core::Vec3& p3 = points_[(i + 2) % n];
  return core::CatmullRom(p0, p1, p2, p3, t);
}

RoutePoint WaypointCircuit::GetRoutePoint(float distance) const {
  RoutePoint r;
  r.position = PositionAt(distance);
  // Direction from a short chord ahead; a tenth of a metre is well below any leg length.
  const core::Vec3 ahead = PositionAt(distance + 0.1f);
  const core::Vec3 delta = ahead - r.position;
  const float len = glm::length(delta);
  // When the chord is too short to normalise, the direction keeps its default of +Z.
  if (len > 1e-6f) r.direction = delta / len;
  return r;
}

}  // namespace game
