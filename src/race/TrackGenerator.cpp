#include "race/TrackGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Log.h"
#include "core/Random.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/CollisionMatrix.h"
#include "engine/scene/Scene.h"
#include "race/Checkpoint.h"
#include "race/TrackParts.h"
#include "race/WaypointCircuit.h"
#include "traffic/CrossingGuard.h"
#include "traffic/DynamicProp.h"
#include "traffic/Node.h"
#include "traffic/StopZone.h"
#include "traffic/TrafficLightGroup.h"
#include "traffic/TrafficSpawner.h"
#include "traffic/TrafficSystem.h"

namespace game {

VAROKETT_COMPONENT(TrackGenerator);

using core::Vec2;
using core::Vec3;

// ---- the centre line -------------------------------------------------------------

namespace {

// A point of the fine curve between control points. Its width is already resolved, so 0 no longer
// stands for the track's width here.
struct DensePoint {
  Vec3 position;
  float banking;
  float width;
};

// Each control point yields 24 points, at t = 0, 1/24 ... 23/24 of the way to the next one; t = 1
// is left out because it is the next segment's first point. Positions follow a curve through the
// control points, while banking and width change linearly. Ten control points give 240 dense
// points.
std::vector<DensePoint> Densify(const TrackDescription& track) {
  constexpr int kSteps = 24;
  const auto& pts = track.points;
  const size_t n = pts.size();
  std::vector<DensePoint> dense;
  dense.reserve(n * kSteps);
  for (size_t i = 0; i < n; ++i) {
    const TrackControlPoint& a = pts[i];
    const TrackControlPoint& b = pts[(i + 1) % n];
    const float wa = a.width > 0.0f ? a.width : track.width;
    const float wb = b.width > 0.0f ? b.width : track.width;
    for (int k = 0; k < kSteps; ++k) {
      const float t = static_cast<float>(k) / kSteps;
      // The indices wrap so that the curve closes on itself. Adding n before taking 1 away keeps
      // the unsigned index from underflowing: with n = 5 and i = 0 it gives 4, the last point.
      dense.push_back(
          {core::CatmullRom(pts[(i + n - 1) % n].position, a.position, b.position, pts[(i + 2) % n].position, t),
           glm::mix(a.banking, b.banking, t), glm::mix(wa, wb, t)});
    }
  }
  return dense;
}

}  // namespace

// Checks what the ranges in Visit cannot express. A point's width may be 0 or 4 to 60, but Visit
// accepts 0 to 60, so the values between 0 and 4 are refused here. Each Push has its Pop, also
// round a refusal, so that later messages name the right field.
void TrackDescription::Check(engine::ReadContext& ctx) const {
  ctx.Push("points");
  for (size_t i = 0; i < points.size(); ++i) {
    if (points[i].width != 0.0f && points[i].width < 4.0f) {
      ctx.PushIndex(i);
      ctx.Push("width");
      ctx.Refuse(engine::detail::NumberText(points[i].width) +
                 " is too narrow a road (0 for the track's width, else 4..60)");
      ctx.Pop();
      ctx.Pop();
    }
  }
  ctx.Pop();
  // The loop through the points is at least as long as the polygon through them, and
  // (for a sane loop) not much longer.
  double length = 0.0;
  for (size_t i = 0; i < points.size(); ++i) {
    // The modulo adds the closing edge from the last point to the first. Four points in a square
    // of 100 m sides give 400 m; with no points or a single one the sum stays 0 and is refused
    // below as too short.
    length += glm::length(points[(i + 1) % points.size()].position - points[i].position);
  }
  ctx.Push("points");
  // The number of road pieces is looked at once the length is in range: 400 m at a sampleSpacing
  // of 3 m needs about 133 pieces, well within 8 to 20000.
  if (!kLapLength.Contains(length)) {
    ctx.Refuse("the loop through them is " + engine::detail::NumberText(length) + " m long, where " +
               kLapLength.Text() + " m is allowed");
  } else if (const double samples = length / sampleSpacing; !kSamples.Contains(samples)) {
    ctx.Refuse("the loop needs " + engine::detail::NumberText(samples) + " road pieces at sampleSpacing " +
               engine::detail::NumberText(sampleSpacing) + ", where " + kSamples.Text() + " are allowed");
  }
  ctx.Pop();
}

// Works in three passes, because each needs the one before it finished for the whole loop: centres
// by distance along the curve, then forward from the neighbouring centres, then across and
// curvature from the neighbouring directions. Fewer than 3 points give an empty layout, which the
// caller must test for before using SampleAt.
TrackLayout LayOutTrack(const TrackDescription& track) {
  TrackLayout layout;
  if (track.points.size() < 3) return layout;
  const std::vector<DensePoint> dense = Densify(track);
  // along[i] is the distance from the start to dense point i. The extra last entry takes in the
  // closing segment and so holds the length of the loop.
  std::vector<float> along(dense.size() + 1, 0.0f);
  for (size_t i = 0; i < dense.size(); ++i) {
    along[i + 1] = along[i] + glm::length(dense[(i + 1) % dense.size()].position - dense[i].position);
  }
  layout.length = along.back();
  // The spacing is adjusted so that a whole number of equal steps fills the loop: 1000 m at 3 m
  // gives 333 samples, each 3.003 m apart. Without this the last piece would have a length of its
  // own. The two lower limits keep the division finite and the loop at 8 samples or more.
  const int count = std::max(8, static_cast<int>(std::round(layout.length / std::max(0.5f, track.sampleSpacing))));
  const float step = layout.length / static_cast<float>(count);
  layout.samples.resize(static_cast<size_t>(count));
  // Kept between samples: d only grows, so the search goes on from the last segment found and the
  // pass stays linear in the number of points.
  size_t seg = 0;
  for (int s = 0; s < count; ++s) {
    const float d = step * static_cast<float>(s);
    while (seg + 1 < dense.size() && along[seg + 1] <= d) ++seg;
    const float segLen = along[seg + 1] - along[seg];
    // Control points in the same place can give a segment of no length; t = 0 then avoids dividing
    // by zero.
    const float t = segLen > 0.0f ? (d - along[seg]) / segLen : 0.0f;
    const DensePoint& a = dense[seg];
    const DensePoint& b = dense[(seg + 1) % dense.size()];
    TrackSample& out = layout.samples[static_cast<size_t>(s)];
    out.center = glm::mix(a.position, b.position, t);
    out.halfWidth = 0.5f * glm::mix(a.width, b.width, t);
    out.distance = d;
    out.across = Vec3(glm::radians(glm::mix(a.banking, b.banking, t)));  // banking in x until across is known
  }
  // The direction at a sample runs from its previous neighbour to its next one, wrapping at the
  // ends, so sample 0 is treated like the others and the finish line shows no kink.
  for (int s = 0; s < count; ++s) {
    TrackSample& cur = layout.samples[static_cast<size_t>(s)];
    const Vec3 prev = layout.samples[static_cast<size_t>((s + count - 1) % count)].center;
    const Vec3 next = layout.samples[static_cast<size_t>((s + 1) % count)].center;
    cur.forward = glm::normalize(next - prev);
  }
  // Forward must be final for the whole loop before this pass, since the curvature compares each
  // sample with the next. The banking has to be read out of across.x before across is overwritten.
  for (int s = 0; s < count; ++s) {
    TrackSample& cur = layout.samples[static_cast<size_t>(s)];
    const float bank = cur.across.x;
    Vec3 flatForward(cur.forward.x, 0.0f, cur.forward.z);
    // A road pointing straight up or down has no heading on the ground, so the world's forward is
    // used rather than normalizing a zero vector.
    flatForward = glm::length(flatForward) > 1e-6f ? glm::normalize(flatForward) : core::kVecForward;
    // Up crossed with forward gives the right-hand side: (0, 1, 0) x (0, 0, 1) = (1, 0, 0), the
    // same axes as TrackSample's defaults. Swapping the operands would mirror the track's left and
    // right.
    const Vec3 right = glm::normalize(glm::cross(core::kVecUp, flatForward));
    // Positive banking lifts the left edge, so the right side of the road dips.
    cur.across = glm::normalize(right * std::cos(bank) - core::kVecUp * std::sin(bank));
    const Vec3 nextForward = layout.samples[static_cast<size_t>((s + 1) % count)].forward;
    const Vec3 f0(cur.forward.x, 0.0f, cur.forward.z);
    const Vec3 f1(nextForward.x, 0.0f, nextForward.z);
    // The signed angle on the ground from this heading to the next. From +z to +x, a right turn,
    // the first argument is 1 and the second 0, which gives +90 degrees.
    const float turn = std::atan2(f0.z * f1.x - f0.x * f1.z, f0.x * f1.x + f0.z * f1.z);
    // Radians per metre, which is one over the radius: a turn of 0.1 over a 3 m step is 0.033, a
    // bend of about 30 m radius.
    cur.curvature = turn / step;
  }
  return layout;
}

// ---- meshes ----------------------------------------------------------------------

namespace {

// A strip between two offsets across the road, from sample to sample; `keep(i)` picks the
// segments that belong to this strip and `sub(i)` the submesh of each.
// Offsets are measured outwards from the road edge, negative on the left.
template <class Keep, class Sub>
void Ribbon(MeshBuild& m, const TrackLayout& layout, float from, float to, float lift, bool flatOutside, Keep keep,
            Sub sub) {
  // Each kept segment gets four vertices of its own, so a neighbour can be left out or use another
  // submesh without touching it. The price is that the corners along the strip are stored twice.
  const size_t n = layout.samples.size();
  // An offset of 0 could mean either road edge, so `from` decides. The left kerb, from -1.2 to 0,
  // ends on the left edge; the right kerb, from 0 to 1.2, starts on the right edge.
  auto point = [&](const TrackSample& s, float offset) {
    // Offsets beyond the road edge run level, so run-off does not follow the banking.
    const float side = offset < 0.0f || (offset == 0.0f && from < 0.0f) ? -1.0f : 1.0f;
    const Vec3 edgePoint = s.center + s.across * (side * s.halfWidth);
    const float outside = std::abs(offset);
    Vec3 flatRight = glm::normalize(Vec3(s.across.x, 0.0f, s.across.z));
    const Vec3 dir = flatOutside ? flatRight : s.across;
    return edgePoint + dir * (side * outside) + core::kVecUp * lift;
  };
  for (size_t i = 0; i < n; ++i) {
    if (!keep(i)) continue;
    const TrackSample& a = layout.samples[i];
    const TrackSample& b = layout.samples[(i + 1) % n];
    const float va = a.distance * 0.1f;
    // The last segment leads back to sample 0, whose distance is 0. Its end is therefore counted
    // on from a, or the texture would run backwards over the whole lap within one piece. The
    // texture coordinate grows by 1 every 10 m.
    const float vb = i + 1 == n ? (a.distance + glm::length(b.center - a.center)) * 0.1f : b.distance * 0.1f;
    const uint32_t a0 = m.Add(point(a, from), {0.0f, va});
    const uint32_t a1 = m.Add(point(a, to), {1.0f, va});
    const uint32_t b1 = m.Add(point(b, to), {1.0f, vb});
    const uint32_t b0 = m.Add(point(b, from), {0.0f, vb});
    // Wind so the face looks up whichever side of the centre the strip lies.
    if (to > from) {
      m.Quad(a0, b0, b1, a1, sub(i));
    } else {
      m.Quad(a0, a1, b1, b0, sub(i));
    }
  }
}

// Places an empty entity on the track, facing the driving direction. acrossOffset follows the
// banked surface, positive to the right, while lift goes straight up whatever the banking.
engine::Entity& Marker(engine::Scene& scene, engine::Entity& parent, const std::string& name, const TrackSample& s,
                       float acrossOffset, float lift = 0.0f) {
  engine::Entity& e = scene.CreateEntity(name, &parent.transform());
  e.transform().SetPosition(s.center + s.across * acrossOffset + core::kVecUp * lift);
  e.transform().SetRotation(core::Facing(s.forward, core::kVecUp));
  return e;
}

// Returns the sample at or just before the distance, without blending, so the result may lie up to
// one step short. Distances wrap: on a 1000 m lap -90 and 910 give the same sample. The last
// modulo catches a d / step that rounds up to the sample count. The layout must have samples.
const TrackSample& SampleAt(const TrackLayout& layout, float distance) {
  float d = std::fmod(distance, layout.length);
  if (d < 0.0f) d += layout.length;
  const float step = layout.length / static_cast<float>(layout.samples.size());
  const size_t i = static_cast<size_t>(d / step) % layout.samples.size();
  return layout.samples[i];
}

// Time checkpoints: the first one just past the line, so the back of the grid reaches it on
// a checkpoints race's starting clock, the others evenly round the rest of the lap.
// Each gives the time the computer drivers take to the next one (or the finish), with some
// in hand.
constexpr float kFirstCheckpointPastLine = 20.0f;  // m after the finish line
constexpr float kCheckpointSpareSeconds = 4.0f;    // in hand at the next checkpoint (s)
constexpr float kPaceTopSpeed = 25.0f;             // the drivers' pace on a straight (m/s)
constexpr float kPaceSlowestSpeed = 10.0f;         // and in the tightest bend (m/s)
// With this grip, bends wider than about 156 m radius (25 * 25 / 4) are driven at the top speed
// and bends tighter than 25 m (10 * 10 / 4) at the slowest.
constexpr float kPaceCornerGrip = 4.0f;            // sideways acceleration they corner at (m/s^2)

// Seconds the computer drivers take from `from` to `to` metres along the lap: the road's
// bends set the speed at each sample, v = sqrt(grip / curvature) within the pace's range.
float PaceSeconds(const TrackLayout& layout, float from, float to) {
  const float step = layout.length / static_cast<float>(layout.samples.size());
  float seconds = 0.0f;
  for (float at = from; at < to; at += step) {
    const float bend = std::fabs(SampleAt(layout, at).curvature);
    // A dead straight sample has curvature 0, which would divide by zero, so it takes the top
    // speed directly.
    const float v = bend > 0.0f ? std::sqrt(kPaceCornerGrip / bend) : kPaceTopSpeed;
    // The last step is cut to what remains: 10 m in steps of 3 m counts 3, 3, 3 and 1. The clamp
    // also keeps the divisor well away from zero.
    seconds += std::min(step, to - at) / std::clamp(v, kPaceSlowestSpeed, kPaceTopSpeed);
  }
  return seconds;
}

// The size is the full box in the entity's own axes. On an entity placed by Marker that means
// across the road, up and along it.
void AddTrigger(engine::Entity& e, Vec3 size) {
  auto& box = e.AddComponent<engine::BoxCollider>();
  box.size = size;
  box.SetTrigger(true);
}

// Compares squared distances on the ground with each sample, the clearance being counted from the
// road edge. Height is ignored, so a point below a raised road still counts as near. The cost is
// one pass over the samples for each accepted point, which adds up when it is called per ground
// cell.
bool FarFromRoad(const TrackLayout& layout, Vec3 p, float clearance) {
  for (const TrackSample& s : layout.samples) {
    const Vec3 d = p - s.center;
    if (d.x * d.x + d.z * d.z < (s.halfWidth + clearance) * (s.halfWidth + clearance)) return false;
  }
  return true;
}

}  // namespace

// ---- the town -------------------------------------------------------------------

float TownDescription::GroundHeight(float x, float z) const {
  // Each hill is a raised cosine, full height in the middle and running out level at the rim, so
  // the ground has no step there. A hill 2 m high with a radius of 40 m lifts the ground by 1 m at
  // 20 m from its centre.
  float h = 0.0f;
  for (const TownHill& hill : hills) {
    const float d = glm::length(Vec2(x, z) - hill.center);
    if (d < hill.radius) h += hill.height * 0.5f * (1.0f + std::cos(glm::pi<float>() * d / hill.radius));
  }
  return h;
}

namespace {

constexpr float kStreetSampleSpacing = 2.0f;  // street surface resolution (m)
constexpr float kTownCell = 4.0f;             // town ground resolution (m)
constexpr float kTownGroundDrop = 0.05f;      // the town ground lies this far below the streets (m)
constexpr float kLampHeight = 3.2f;           // traffic light lamp above the road (m)
constexpr float kTownFitSpacing = 4.0f;       // the network is checked against the ground this often (m)
constexpr float kTownFitTolerance = 0.15f;    // and gets a node where it is further off than this (m)

float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const float len2 = glm::dot(d, d);
  // t is the place on the segment nearest to p, held between its ends. From (0, 0) to (10, 0) the
  // point (13, 4) gives 1.3, held to 1, so the distance is 5, measured to the end. A segment of no
  // length is treated as a point.
  const float t = len2 > 0.0f ? std::clamp(glm::dot(p - a, d) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + d * t));
}

// The clearance widens the street on each side and rounds its ends: with 8 m streets and a
// clearance of 1 m, points within 5 m of the centre line count as on it.
bool OnTownStreet(const TownDescription& town, Vec3 p, float clearance) {
  for (const TownStreet& s : town.streets) {
    if (DistanceToSegment({p.x, p.z}, s.from, s.to) < 0.5f * town.streetWidth + clearance) return true;
  }
  return false;
}

// The area holds min x, min z, max x and max z in that order, so its y and w are compared with the
// point's z.
bool InTownArea(const TownDescription& town, Vec3 p) {
  return !town.empty() && p.x >= town.area.x && p.z >= town.area.y && p.x <= town.area.z && p.z <= town.area.w;
}

// Streets as ribbons over the town's hills; none where the circuit's road and run-off are.
void StreetSurfaces(MeshBuild& m, const TownDescription& town, const TrackLayout& layout, float circuitClearance) {
  const float half = 0.5f * town.streetWidth;
  for (const TownStreet& s : town.streets) {
    const Vec2 d = s.to - s.from;
    const float len = glm::length(d);
    if (len <= 0.0f) continue;
    const Vec2 dir = d / len;
    // The right-hand side on the ground, where a Vec2's y is z: heading (0, 1) gives (1, 0). The
    // face order below relies on it to look up.
    const Vec2 right(dir.y, -dir.x);
    // Run past the junction centres by half a street so corners are paved.
    const int steps = std::max(1, static_cast<int>(std::ceil((len + town.streetWidth) / kStreetSampleSpacing)));
    auto at = [&](int k, float side) {
      // k = 0 lies half a street before `from` and k = steps half a street past `to`. A 100 m
      // street that is 8 m wide is paved for 108 m, in 54 pieces of 2 m.
      const Vec2 c = s.from - dir * half + dir * ((len + town.streetWidth) * static_cast<float>(k) / steps);
      const Vec2 q = c + right * (side * half);
      return Vec3(q.x, town.GroundHeight(q.x, q.y), q.y);
    };
    for (int k = 0; k < steps; ++k) {
      const Vec3 a0 = at(k, -1.0f), a1 = at(k, 1.0f), b0 = at(k + 1, -1.0f), b1 = at(k + 1, 1.0f);
      // A piece is kept or dropped whole, judged by its midpoint, so a street crossing the circuit
      // ends on a piece boundary and not exactly at the clearance.
      if (!FarFromRoad(layout, 0.5f * (a0 + b1), circuitClearance)) continue;
      const float va = static_cast<float>(k) * 0.2f;
      const uint32_t i0 = m.Add(a0, {0, va}), i1 = m.Add(a1, {1, va});
      const uint32_t j1 = m.Add(b1, {1, va + 0.2f}), j0 = m.Add(b0, {0, va + 0.2f});
      m.Quad(i0, j0, j1, i1);
    }
  }
}

// The ground between the streets, following the hills, up to the circuit's run-off.
void TownGround(MeshBuild& m, const TownDescription& town, const TrackLayout& layout, float circuitClearance) {
  // Counts whole cells, with at least one each way: a side of 50 m gives 12 cells, which cover 48
  // m.
  const int nx = std::max(1, static_cast<int>((town.area.z - town.area.x) / kTownCell));
  const int nz = std::max(1, static_cast<int>((town.area.w - town.area.y) / kTownCell));
  auto corner = [&](int i, int k) {
    const float x = town.area.x + kTownCell * static_cast<float>(i);
    const float z = town.area.y + kTownCell * static_cast<float>(k);
    return Vec3(x, town.GroundHeight(x, z) - kTownGroundDrop, z);
  };
  for (int i = 0; i < nx; ++i) {
    for (int k = 0; k < nz; ++k) {
      const Vec3 c = 0.5f * (corner(i, k) + corner(i + 1, k + 1));
      // As with the streets, the middle of a cell decides for the whole cell. Cells under the
      // streets are built too; the drop in corner() keeps them from flickering through the paving.
      if (!FarFromRoad(layout, c, circuitClearance)) continue;
      const uint32_t a = m.Add(corner(i, k), {0, 0}), b = m.Add(corner(i, k + 1), {0, 1});
      const uint32_t e = m.Add(corner(i + 1, k + 1), {1, 1}), f = m.Add(corner(i + 1, k), {1, 0});
      m.Quad(a, b, e, f);
    }
  }
}

// Houses as boxes with a darker roof, one submesh per wall colour.
void Houses(MeshBuild& m, std::vector<core::Color>& colors, const TownDescription& town) {
  for (const TownHouse& h : town.houses) {
    const core::Color wall{h.color.x, h.color.y, h.color.z, h.color.w};
    // A submesh has the same index as its colour in `colors`, so houses painted alike share one.
    // The caller must have put the roof colour in slot 0 already.
    int sub = -1;
    for (size_t c = 0; c < colors.size(); ++c) {
      if (colors[c] == wall) sub = static_cast<int>(c);
    }
    if (sub < 0) {
      colors.push_back(wall);
      // The triangle lists must grow together with the colours, or the new index would point past
      // the end.
      m.triangles.emplace_back();
      sub = static_cast<int>(colors.size()) - 1;
    }
    const float ground = town.GroundHeight(h.position.x, h.position.y);
    const core::Quat rot = core::Euler({0.0f, h.yaw, 0.0f});
    const Vec3 base(h.position.x, ground, h.position.y);
    // Sunk a metre, so a house on a slope has no gap below it.
    AddBox(m, base + Vec3(0, 0.5f * h.size.y - 0.5f, 0), Vec3(0.5f * h.size.x, 0.5f * h.size.y + 0.5f, 0.5f * h.size.z),
           rot, sub);
    // The walls end at size.y, so the roof is the next metre up, 6 to 7 m on a house 6 m high, and
    // overhangs the walls by 0.3 m on each side.
    AddBox(m, base + Vec3(0, h.size.y + 0.5f, 0), Vec3(0.5f * h.size.x + 0.3f, 0.5f, 0.5f * h.size.z + 0.3f), rot, 0);
  }
}

struct PropShape {
  Vec3 size;   // collider box (m)
  float mass;  // kg
  core::Color color;
};

// The size serves both the drawn mesh and the collider in Props, so changing it here keeps the two
// in agreement.
PropShape ShapeOf(const std::string& kind) {
  if (kind == "Barrel") return {{0.6f, 0.9f, 0.6f}, 30.0f, {0.15f, 0.35f, 0.75f, 1}};
  if (kind == "Fence") return {{0.1f, 1.0f, 2.4f}, 20.0f, {0.62f, 0.45f, 0.28f, 1}};
  return {{0.4f, 0.7f, 0.4f}, 4.0f, {0.98f, 0.45f, 0.05f, 1}};
}

std::shared_ptr<engine::Mesh> PropMesh(const std::string& kind, Vec3 size) {
  MeshBuild m;
  const Vec3 half = 0.5f * size;
  if (kind == "Cone") {
    // A square base and a pyramid on it.
    AddBox(m, Vec3(0, -half.y + 0.03f, 0), Vec3(half.x, 0.03f, half.z), core::IdentityQuat(), 0);
    const uint32_t top = m.Add({0, half.y, 0}, {0.5f, 1});
    // The pyramid stands on the top of the base plate, 6 cm above the bottom, with a foot 0.6
    // times as wide as the plate.
    const float r = 0.6f * half.x, y0 = -half.y + 0.06f;
    const Vec3 ring[4] = {{-r, y0, -r}, {r, y0, -r}, {r, y0, r}, {-r, y0, r}};
    for (int i = 0; i < 4; ++i) {
      const uint32_t a = m.Add(ring[i], {0, 0}), b = m.Add(ring[(i + 1) % 4], {1, 0});
      // The order a, top, b turns each side outwards; reversing it would turn the cone inside out.
      m.triangles[0].insert(m.triangles[0].end(), {a, top, b});
    }
  } else if (kind == "Fence") {
    AddBox(m, Vec3(0, 0.15f, 0), Vec3(0.04f, 0.08f, half.z), core::IdentityQuat(), 0);
    AddBox(m, Vec3(0, -0.2f, 0), Vec3(0.04f, 0.08f, half.z), core::IdentityQuat(), 0);
    // Three posts, the outer two set in by 0.1 m: a fence 2.4 m long has them at -1.1, 0 and 1.1
    // m. They are slightly thicker than the rails, so the rails do not show through their faces.
    for (float z : {-half.z + 0.1f, 0.0f, half.z - 0.1f}) {
      AddBox(m, Vec3(0, 0, z), Vec3(half.x, half.y, 0.06f), core::IdentityQuat(), 0);
    }
  } else {
    // An octagonal drum.
    constexpr int kSides = 8;
    for (int i = 0; i < kSides; ++i) {
      const float a0 = glm::two_pi<float>() * static_cast<float>(i) / kSides;
      const float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / kSides;
      const Vec3 p0(std::sin(a0) * half.x, 0, std::cos(a0) * half.z),
          p1(std::sin(a1) * half.x, 0, std::cos(a1) * half.z);
      const uint32_t b0 = m.Add(p0 - Vec3(0, half.y, 0), {0, 0}), b1 = m.Add(p1 - Vec3(0, half.y, 0), {1, 0});
      const uint32_t t1 = m.Add(p1 + Vec3(0, half.y, 0), {1, 1}), t0 = m.Add(p0 + Vec3(0, half.y, 0), {0, 1});
      m.Quad(b0, b1, t1, t0);
      const uint32_t c = m.Add({0, half.y, 0}, {0.5f, 0.5f});
      const uint32_t u0 = m.Add(p0 + Vec3(0, half.y, 0), {0, 0}), u1 = m.Add(p1 + Vec3(0, half.y, 0), {1, 0});
      m.triangles[0].insert(m.triangles[0].end(), {c, u1, u0});
    }
  }
  return m.ToMesh("Prop" + kind);
}

void Props(engine::Scene& scene, engine::Entity& parent, const TownDescription& town) {
  const int layer = scene.layers().NameToLayer("Obstacle");
  std::vector<std::pair<std::string, std::shared_ptr<engine::Mesh>>> meshes;
  for (size_t i = 0; i < town.props.size(); ++i) {
    const TownProp& p = town.props[i];
    const PropShape shape = ShapeOf(p.kind);
    std::shared_ptr<engine::Mesh> mesh;
    // Props of the same kind share one mesh. There are few kinds, so a plain search through the
    // ones built so far is enough.
    for (const auto& [kind, m] : meshes) {
      if (kind == p.kind) mesh = m;
    }
    if (!mesh) {
      mesh = PropMesh(p.kind, shape.size);
      meshes.emplace_back(p.kind, mesh);
    }
    engine::Entity& e = scene.CreateEntity(p.kind + " " + std::to_string(i), &parent.transform());
    // A negative number means that the scene has no layer of that name; the prop then stays on the
    // layer it was created with.
    if (layer >= 0) e.SetLayer(layer);
    const float ground = town.GroundHeight(p.position.x, p.position.y);
    // The mesh and the box are centred on the entity, so it is raised by half its height. The
    // extra centimetre lets it settle onto the ground instead of starting inside it.
    e.transform().SetPosition({p.position.x, ground + 0.5f * shape.size.y + 0.01f, p.position.y});
    e.transform().SetRotation(core::Euler({0.0f, p.yaw, 0.0f}));
    auto& renderer = e.AddComponent<engine::MeshRenderer>();
    renderer.SetMesh(mesh);
    renderer.SetMaterials({Paint(shape.color)});
    e.AddComponent<engine::BoxCollider>().size = shape.size;
    auto& body = e.AddComponent<engine::Rigidbody>();
    body.mass = shape.mass;
    e.AddComponent<DynamicProp>();
  }
}

// The sample of the circuit nearest `at`.
const TrackSample& NearestSample(const TrackLayout& layout, Vec2 at) {
  const TrackSample* nearest = &layout.samples[0];
  for (const TrackSample& s : layout.samples) {
    if (glm::length(Vec2(s.center.x, s.center.z) - at) < glm::length(Vec2(nearest->center.x, nearest->center.z) - at)) {
      nearest = &s;
    }
  }
  return *nearest;
}

// The circuit's centre line from `reach` metres before the crossing to a little past it:
// a point every few metres where it bends, one straight run wherever the line keeps within
// a little of it, so the strip over it follows the bends with few pieces to look through.
std::vector<Vec3> ApproachTo(const TrackLayout& layout, float crossing, float reach) {
  constexpr float kSpacing = 10.0f;  // m
  // Past the crossing by a street's width and a car's length: a racer on the crossing holds it.
  constexpr float kPast = 12.0f;         // m
  constexpr float kStraightness = 0.5f;  // m off a straight run at most
  std::vector<Vec3> line;
  for (float back = reach; back > -kPast; back -= kSpacing) line.push_back(SampleAt(layout, crossing - back).center);
  line.push_back(SampleAt(layout, crossing + kPast).center);
  auto offRun = [&](size_t from, size_t to) {
    for (size_t k = from + 1; k < to; ++k) {
      const Vec3 along = glm::normalize(line[to] - line[from]);
      const Vec3 rel = line[k] - line[from];
      if (glm::length(rel - along * glm::dot(rel, along)) > kStraightness) return true;
    }
    return false;
  };
  std::vector<Vec3> points{line.front()};
  size_t runStart = 0;
  for (size_t i = 2; i < line.size(); ++i) {
    if (offRun(runStart, i)) {
      runStart = i - 1;
      points.push_back(line[runStart]);
    }
  }
  points.push_back(line.back());
  return points;
}

// The guard over the circuit's width out to its barriers at the crossing.
void CrossingGuardFor(engine::Entity& e, const TownCrossing& crossing, const TrackLayout& layout, float runoff) {
  const TrackSample& at = NearestSample(layout, crossing.at);
  auto& guard = e.AddComponent<CrossingGuard>();
  guard.street = crossing.street;
  guard.approach = ApproachTo(layout, at.distance, crossing.reach);
  guard.width = at.halfWidth + runoff;
  const int car = e.scene().layers().NameToLayer("Car");
  guard.racers = car >= 0 ? engine::LayerBit(car) : 0;
}

void TrafficLights(engine::Scene& scene, engine::Entity& parent, const TownDescription& town, const TrackLayout& layout,
                   float runoff) {
  const int trigger = scene.layers().NameToLayer("Trigger");
  MeshBuild pole;
  AddBox(pole, Vec3(0, 0.5f * kLampHeight, 0), Vec3(0.08f, 0.5f * kLampHeight, 0.08f), core::IdentityQuat(), 0);
  MeshBuild lamp;
  AddBox(lamp, Vec3(0.0f), Vec3(0.25f, 0.25f, 0.25f), core::IdentityQuat(), 0);
  const auto poleMesh = pole.ToMesh("LightPole");
  const auto lampMesh = lamp.ToMesh("LightLamp");
  const auto poleColor = Paint({0.25f, 0.26f, 0.28f, 1});
  const engine::AssetRef<engine::Material> green("Materials/Traffic/LightGreen");
  const engine::AssetRef<engine::Material> red("Materials/Traffic/LightRed");
  for (const TownLights& spec : town.lights) {
    engine::Entity& e = scene.CreateEntity(spec.name, &parent.transform());
    // Made first, the guard looks before the lights step in the same frame, so a street
    // green is never shown for a frame with a racer near.
    if (spec.crossing.reach > 0.0f) CrossingGuardFor(e, spec.crossing, layout, runoff);
    auto& lights = e.AddComponent<TrafficLightGroup>();
    if (auto* guard = e.GetComponent<CrossingGuard>()) guard->lights = engine::Ref<TrafficLightGroup>(&lights);
    lights.switchTime = spec.switchTime;
    int zoneIndex = 0;
    for (const TownLightGroup& g : spec.groups) {
      TrafficLightGroup::Group group;
      group.activeFor = g.activeFor;
      for (const TownStopZone& z : g.zones) {
        engine::Entity& zone = scene.CreateEntity("StopZone " + std::to_string(zoneIndex++), &e.transform());
        if (trigger >= 0) zone.SetLayer(trigger);
        const Vec3 at(z.position.x, town.GroundHeight(z.position.x, z.position.z) + z.position.y, z.position.z);
        zone.transform().SetPosition(at);
        zone.transform().SetRotation(core::Euler({0.0f, z.yaw, 0.0f}));
        AddTrigger(zone, z.size);
        engine::Entity& post = scene.CreateEntity("Pole", &zone.transform());
        post.transform().SetPosition({z.lamp.x, town.GroundHeight(z.lamp.x, z.lamp.z), z.lamp.z});
        auto& postRenderer = post.AddComponent<engine::MeshRenderer>();
        postRenderer.SetMesh(poleMesh);
        postRenderer.SetMaterials({poleColor});
        engine::Entity& head = scene.CreateEntity("Lamp", &post.transform());
        head.transform().SetLocalPosition({0.0f, kLampHeight + 0.25f, 0.0f});
        auto& lampRenderer = head.AddComponent<engine::MeshRenderer>();
        lampRenderer.SetMesh(lampMesh);
        lampRenderer.SetMaterials({red.shared()});
        auto& stop = zone.AddComponent<StopZone>();
        stop.mesh = engine::Ref<engine::MeshRenderer>(&lampRenderer);
        stop.green = green;
        stop.red = red;
        group.lights.emplace_back(&stop);
      }
      lights.groups.push_back(std::move(group));
    }
  }
}

// The traffic's node network from the description, with the spawner and the fitting tools
// on its parent.
void TrafficNodes(engine::Scene& scene, engine::Entity& root, const TownDescription& town) {
  // Works in two passes: the nodes are all created first, so that a connection may lead to a node
  // further down the list or back to an earlier one. The nodes vector keeps the order of the
  // description, because connections refer to nodes by index.
  engine::Entity& traffic = scene.CreateEntity("Traffic", &root.transform());
  std::vector<Node*> nodes;
  nodes.reserve(town.network.nodes.size());
  for (const NetworkNode& n : town.network.nodes) {
    engine::Entity& e = scene.CreateEntity(n.name, &traffic.transform());
    e.transform().SetPosition(n.position);
    nodes.push_back(&e.AddComponent<Node>());
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    for (const NetworkConnection& c : town.network.nodes[i].next) {
      NodeConnection link;
      link.type = c.type;
      // Only the upper end is tested, as reading the description already holds the index at 0 or
      // more. A connection past the end is reported and still added, with no node set, so the
      // order of `next` matches the description.
      if (c.node < static_cast<int>(nodes.size())) {
        link.node = engine::Ref<Node>(nodes[static_cast<size_t>(c.node)]);
      } else {
        core::Log::Error("Traffic node " + town.network.nodes[i].name + " leads to node " + std::to_string(c.node) +
                         ", which the network does not have");
      }
      if (c.type == NodeConnection::Type::Spline) {
        // The control point becomes a child of the node the connection starts from and so moves
        // along with it. Its position is given in world space.
        engine::Entity& p1 = scene.CreateEntity("P1", &nodes[i]->transform());
        p1.transform().SetPosition(c.p1);
        link.p1 = engine::Ref<engine::Entity>(p1);
      }
      nodes[i]->next.push_back(link);
    }
  }
  auto& spawner = traffic.AddComponent<TrafficSpawner>();
  for (const std::string& path : town.vehicles) spawner.vehicles.emplace_back(path);
  spawner.amount = town.amount;
  auto& fitting = traffic.AddComponent<TrafficSystem>();
  fitting.root = engine::Ref<engine::Entity>(root);
  // A node every few metres over a hill follows it closely enough for a car a few metres
  // long, without crowding the spawner's choice of start nodes onto the hills.
  fitting.subdivisionDistance = kTownFitSpacing;
  fitting.minHeightDifferenceDivision = kTownFitTolerance;
  const int track = scene.layers().NameToLayer("Track");
  // Without a "Track" layer the fitting takes every layer as ground.
  fitting.groundLayers = track >= 0 ? engine::LayerBit(track) : engine::kAllLayers;
}

void BuildTown(engine::Scene& scene, engine::Entity& root, const TrackDescription& d, const TrackLayout& layout) {
  const TownDescription& town = d.town;
  const float runoff = d.kerbWidth + d.runoffWidth;
  MeshBuild streets, ground, houses;
  StreetSurfaces(streets, town, layout, runoff);
  TownGround(ground, town, layout, runoff - 1.0f);
  std::vector<core::Color> wallColors{{0.35f, 0.22f, 0.20f, 1}};  // submesh 0: the roofs
  Houses(houses, wallColors, town);
  engine::Entity& parent = scene.CreateEntity("Town", &root.transform());
  const auto asphalt = Surface("Asphalt", 1.0f);
  Part(scene, parent, "Streets", streets, {Paint({0.30f, 0.30f, 0.32f, 1})}, asphalt);
  Part(scene, parent, "TownGround", ground, {Paint({0.55f, 0.55f, 0.50f, 1})}, asphalt);
  std::vector<std::shared_ptr<engine::Material>> wallPaints;
  for (const core::Color& c : wallColors) wallPaints.push_back(Paint(c));
  Part(scene, parent, "Houses", houses, wallPaints, Surface("Barrier", 0.3f));
  Props(scene, parent, town);
  TrafficLights(scene, parent, town, layout, runoff);
  TrafficNodes(scene, root, town);
}

}  // namespace

// ---- the whole track -------------------------------------------------------------

Track BuildTrack(engine::Scene& scene, const TrackDescription& d, int index) {
  Track record;
  record.name = d.name;
  const TrackLayout layout = LayOutTrack(d);
  engine::Entity& root = scene.CreateEntity("Track " + std::to_string(index) + " " + d.name);
  // Recorded before anything can fail, so even a track that is given up below hands its root
  // entity back to the caller.
  record.parts.emplace_back(root);
  if (layout.samples.empty()) {
    core::Log::Error("Track " + d.name + " needs at least 3 control points");
    return record;
  }
  const size_t n = layout.samples.size();
  auto all = [](size_t) { return true; };
  auto zero = [](size_t) { return 0; };
  const float k = d.kerbWidth;
  const float r = d.runoffWidth;
  // Sand on the outside of tight corners, grass elsewhere.
  auto sandLeft = [&](size_t i) { return layout.samples[i].curvature > d.sandCurvature; };
  // Positive curvature is a right turn, whose outside is the left, hence the opposite signs. The
  // default 0.018 picks bends tighter than about 56 m radius.
  auto sandRight = [&](size_t i) { return layout.samples[i].curvature < -d.sandCurvature; };

  MeshBuild road, kerbs, grass, sand, barriers, ground, scenery;
  // The kerbs have two stripe colours; the scenery has trunks, crowns and the grandstand as
  // submeshes 0, 1 and 2. The paints given to Part further down must keep this order.
  kerbs.triangles.resize(2);
  scenery.triangles.resize(3);
  {
    // The road surface spans the full width and follows the banking.
    for (size_t i = 0; i < n; ++i) {
      const TrackSample& a = layout.samples[i];
      const TrackSample& b = layout.samples[(i + 1) % n];
      const float va = a.distance * 0.1f;
      // Counted on from a, not read from b.distance, because on the last piece b is sample 0 with
      // distance 0.
      const float vb = va + glm::length(b.center - a.center) * 0.1f;
      const uint32_t a0 = road.Add(a.center - a.across * a.halfWidth, {0, va});
      const uint32_t a1 = road.Add(a.center + a.across * a.halfWidth, {1, va});
      const uint32_t b1 = road.Add(b.center + b.across * b.halfWidth, {1, vb});
      const uint32_t b0 = road.Add(b.center - b.across * b.halfWidth, {0, vb});
      road.Quad(a0, b0, b1, a1);
    }
  }
  // Gives 0, 0, 1, 1, 0, 0 and so on along the lap, so a stripe is two pieces long, about 6 m at
  // the default spacing.
  auto stripe = [](size_t i) { return static_cast<int>((i / 2) % 2); };
  // The kerbs follow the banking and lie 3 cm above the road edge, whereas the run-off lies level
  // and 2 cm below it. The different heights keep the strips from flickering where they meet.
  Ribbon(kerbs, layout, -k, 0.0f, 0.03f, false, all, stripe);
  Ribbon(kerbs, layout, 0.0f, k, 0.03f, false, all, stripe);
  // Grass and sand use opposite tests on the same side, so each piece of run-off is built exactly
  // once. A change to one test has to be made in the other as well.
  Ribbon(
      grass, layout, -(k + r), -k, -0.02f, true, [&](size_t i) { return !sandLeft(i); }, zero);
  Ribbon(
      grass, layout, k, k + r, -0.02f, true, [&](size_t i) { return !sandRight(i); }, zero);
  Ribbon(sand, layout, -(k + r), -k, -0.02f, true, sandLeft, zero);
  Ribbon(sand, layout, k, k + r, -0.02f, true, sandRight, zero);

  // Barriers: a wall on each side at the outer edge of the run-off.
  for (float side : {-1.0f, 1.0f}) {
    for (size_t i = 0; i < n; ++i) {
      const TrackSample& a = layout.samples[i];
      const TrackSample& b = layout.samples[(i + 1) % n];
      auto base = [&](const TrackSample& s) {
        const Vec3 flat = glm::normalize(Vec3(s.across.x, 0.0f, s.across.z));
        // The same point at which the run-off ends, but 0.3 m below the road edge, so no gap shows
        // under the wall.
        return s.center + s.across * (side * s.halfWidth) + flat * (side * (k + r)) - core::kVecUp * 0.3f;
      };
      const Vec3 pa = base(a), pb = base(b);
      // Town streets cross the circuit through a gap in the wall.
      if (!d.town.empty() && (OnTownStreet(d.town, pa, 1.0f) || OnTownStreet(d.town, pb, 1.0f))) continue;
      // Adds the sunken 0.3 m back, so the top stands barrierHeight above the road edge.
      const Vec3 up = core::kVecUp * (d.barrierHeight + 0.3f);
      const uint32_t a0 = barriers.Add(pa, {0, 0}), b0 = barriers.Add(pb, {1, 0});
      const uint32_t b1 = barriers.Add(pb + up, {1, 1}), a1 = barriers.Add(pa + up, {0, 1});
      // Both faces, so the wall is solid and visible from either side.
      barriers.Quad(a0, b0, b1, a1);
      barriers.Quad(a0, a1, b1, b0);
    }
  }

  // A wide ground plane below everything, so nothing falls forever.
  Vec3 lo(1e9f), hi(-1e9f);
  for (const TrackSample& s : layout.samples) {
    lo = glm::min(lo, s.center);
    hi = glm::max(hi, s.center);
  }
  // Leaves room for the trees: with the default sizes they stand at most about 66 m from the
  // centre line (6 + 1.2 + 9 + 5 + 45).
  const float margin = 120.0f;
  const float groundY = lo.y - 0.6f;
  {
    const uint32_t a = ground.Add({lo.x - margin, groundY, lo.z - margin}, {0, 0});
    const uint32_t b = ground.Add({lo.x - margin, groundY, hi.z + margin}, {0, 1});
    const uint32_t c = ground.Add({hi.x + margin, groundY, hi.z + margin}, {1, 1});
    const uint32_t e = ground.Add({hi.x + margin, groundY, lo.z - margin}, {1, 0});
    ground.Quad(a, b, c, e);
  }

  // Scenery: trees outside the barriers and a grandstand by the start, placed by a
  // generator seeded from the track's name so every build is the same.
  std::uint64_t seed = 1469598103934665603ull;
  // Mixes in one character at a time; the unsigned overflow simply wraps. The cast keeps
  // characters above 127 positive, whether or not the platform's char is signed, so the seed is
  // the same everywhere.
  for (char ch : d.name) seed = (seed ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
  core::Rng rng(seed);
  // t counts trees planted and tries counts attempts. With 140 trees the loop gives up after 2800
  // attempts, so a track with little free ground gets fewer trees instead of never finishing.
  for (int t = 0, tries = 0; t < d.trees && tries < d.trees * 20; ++tries) {
    // The random numbers are drawn in a fixed order; adding, removing or moving a draw changes the
    // trees that follow on every track.
    const TrackSample& s = layout.samples[static_cast<size_t>(rng.Range(0, static_cast<int>(n)))];
    const float side = rng.Value() < 0.5f ? -1.0f : 1.0f;
    const float out = s.halfWidth + k + r + 5.0f + rng.Range(0.0f, 45.0f);
    const Vec3 flat = glm::normalize(Vec3(s.across.x, 0.0f, s.across.z));
    Vec3 p = s.center + flat * (side * out);
    p.y = groundY;
    // The tree is at least 5 m outside the run-off of its own sample, so the 4 m asked for here is
    // about other parts of the loop, such as the far side of a hairpin.
    if (!FarFromRoad(layout, p, k + r + 4.0f) || InTownArea(d.town, p)) continue;
    const float h = rng.Range(3.0f, 7.0f);
    // The trunk reaches from the ground to 0.6 h and the crown from 0.45 h to 1.05 h, so they
    // overlap: on a 5 m tree 0 to 3 m and 2.25 to 5.25 m.
    AddBox(scenery, p + Vec3(0, h * 0.3f, 0), Vec3(0.25f, h * 0.3f, 0.25f), core::IdentityQuat(), 0);
    AddBox(scenery, p + Vec3(0, h * 0.75f, 0), Vec3(h * 0.28f, h * 0.3f, h * 0.28f),
           core::Euler({0, rng.Range(0.0f, 90.0f), 0}), 1);
    ++t;
  }
  {
    const TrackSample& s = layout.samples[0];
    const Vec3 flat = glm::normalize(Vec3(s.across.x, 0.0f, s.across.z));
    // The minus sign puts the stand on the left. Its middle is 10 m beyond the run-off and it is 8
    // m deep, which leaves 6 m between it and the wall.
    const Vec3 at = s.center + flat * -(s.halfWidth + k + r + 10.0f);
    AddBox(scenery, Vec3(at.x, groundY + 3.0f, at.z), Vec3(4.0f, 3.0f, 30.0f), core::Facing(s.forward), 2);
  }

  const auto asphalt = Surface("Asphalt", 1.0f);
  Part(scene, root, "Road", road, {Paint({0.22f, 0.22f, 0.24f, 1})}, asphalt);
  // Stripe 0 is painted red and stripe 1 nearly white.
  Part(scene, root, "Kerbs", kerbs, {Paint({0.80f, 0.10f, 0.10f, 1}), Paint({0.95f, 0.95f, 0.95f, 1})},
       Surface("Kerb", 0.9f));
  const core::Color grassColor{d.groundColor.x, d.groundColor.y, d.groundColor.z, d.groundColor.w};
  Part(scene, root, "Grass", grass, {Paint(grassColor)}, Surface("Grass", 0.6f));
  Part(scene, root, "Sand", sand, {Paint({0.84f, 0.74f, 0.52f, 1})}, Surface("Sand", 0.5f));
  Part(scene, root, "Barriers", barriers, {Paint({0.92f, 0.92f, 0.90f, 1})}, Surface("Barrier", 0.3f));
  Part(scene, root, "Ground", ground, {Paint(grassColor * 0.85f)}, Surface("Grass", 0.6f));
  Part(scene, root, "Scenery", scenery,
       {Paint({0.40f, 0.26f, 0.13f, 1}), Paint({0.16f, 0.40f, 0.16f, 1}), Paint({0.55f, 0.57f, 0.62f, 1})}, nullptr);

  if (!d.town.empty()) BuildTown(scene, root, d, layout);

  // The start/finish line.
  const TrackSample& start = layout.samples[0];
  engine::Entity& finish = Marker(scene, root, "FinishLine", start, 0.0f, 1.0f);
  // TimeTrialConfig recognizes the line by this tag.
  finish.SetTag("FinishLine");
  // Spans the road and both kerbs with 1 m to spare on each side: 2 * (6 + 1.2) + 2 = 16.4 m with
  // the default widths. Raised by 1 m and 4 m high, it reaches from 1 m below the road to 3 m
  // above it.
  AddTrigger(finish, {2.0f * (start.halfWidth + k) + 2.0f, 4.0f, 1.0f});
  {
    MeshBuild line;
    line.triangles.resize(2);
    const int squares = 12;
    for (int q = 0; q < squares; ++q) {
      for (int row = 0; row < 2; ++row) {
        const float x0 = -start.halfWidth + 2.0f * start.halfWidth * static_cast<float>(q) / squares;
        const float x1 = -start.halfWidth + 2.0f * start.halfWidth * static_cast<float>(q + 1) / squares;
        // The two rows run from -0.8 to 0 and from 0 to 0.8 m, so the painted band is centred on
        // the line. The lift of 2 cm in P keeps it from flickering against the road.
        const float z0 = static_cast<float>(row) * 0.8f - 0.8f;
        auto P = [&](float x, float z) {
          return start.center + start.across * x + start.forward * z + core::kVecUp * 0.02f;
        };
        const uint32_t a = line.Add(P(x0, z0), {0, 0}), b = line.Add(P(x0, z0 + 0.8f), {0, 1});
        const uint32_t c = line.Add(P(x1, z0 + 0.8f), {1, 1}), e = line.Add(P(x1, z0), {1, 0});
        // Neighbouring squares differ by one in q or in row, so the two colours alternate both
        // ways like a chessboard.
        line.Quad(a, b, c, e, (q + row) % 2);
      }
    }
    Part(scene, root, "StartLinePaint", line, {Paint({0.05f, 0.05f, 0.05f, 1}), Paint({0.97f, 0.97f, 0.97f, 1})},
         nullptr);
  }

  // The route: waypoints along the centre line, starting at the finish line.
  engine::Entity& route = scene.CreateEntity("Route", &root.transform());
  // Rounded down and then spread evenly, so the gaps come out slightly wider than asked: 1000 m at
  // 14 m gives 71 waypoints about 14.1 m apart. A short lap still gets four.
  const int waypoints = std::max(4, static_cast<int>(layout.length / std::max(2.0f, d.waypointSpacing)));
  for (int w = 0; w < waypoints; ++w) {
    const float dist = layout.length * static_cast<float>(w) / static_cast<float>(waypoints);
    Marker(scene, route, "Waypoint " + std::to_string(w), SampleAt(layout, dist), 0.0f, 0.5f);
  }
  route.AddComponent<WaypointCircuit>();
  record.pathContainer = engine::Ref<engine::Entity>(route);

  // The grid: two staggered columns behind the line.
  engine::Entity& grid = scene.CreateEntity("Grid", &root.transform());
  for (int g = 0; g < d.gridSlots; ++g) {
    const int row = g / 2;
    // Odd slots stand on the left and even ones on the right, 4.5 m further back: slots 1 to 4 are
    // 10, 14.5, 19 and 23.5 m behind the line. SampleAt turns the distance before the line into a
    // place at the end of the lap.
    const float back = 10.0f + static_cast<float>(row) * 9.0f + (g % 2 == 1 ? 4.5f : 0.0f);
    const TrackSample& s = SampleAt(layout, layout.length - back);
    const float lateral = (g % 2 == 0 ? -1.0f : 1.0f) * s.halfWidth * 0.45f;
    Marker(scene, grid, "Slot " + std::to_string(g + 1), s, lateral, 0.6f);
  }
  record.spawnpointContainer = engine::Ref<engine::Entity>(grid);

  // Checkpoints and speed traps around the lap.
  engine::Entity& checks = scene.CreateEntity("Checkpoints", &root.transform());
  // Shares out the lap after the first 20 m. With 1000 m and 6 checkpoints they are about 163.3 m
  // apart, the last one at 836.7 m, so its stretch ends exactly at the finish line.
  const float checkpointSpacing =
      (layout.length - kFirstCheckpointPastLine) / static_cast<float>(std::max(1, d.checkpoints));
  for (int c = 0; c < d.checkpoints; ++c) {
    const float at = kFirstCheckpointPastLine + checkpointSpacing * static_cast<float>(c);
    const TrackSample& s = SampleAt(layout, at);
    engine::Entity& e = Marker(scene, checks, "TimeCheckpoint " + std::to_string(c + 1), s, 0.0f, 1.0f);
    // Barrier to barrier: a car in the run-off passes it too.
    AddTrigger(e, {2.0f * (s.halfWidth + k + r) + 2.0f, 4.0f, 2.0f});
    auto& cp = e.AddComponent<Checkpoint>();
    cp.checkpointType = Checkpoint::CheckpointType::TimeCheckpoint;
    // Measured over the stretch up to the next checkpoint: 163.3 m of straight road at 25 m/s
    // takes about 6.5 s, which makes 10.5 s with the spare time.
    cp.timeToAdd = PaceSeconds(layout, at, at + checkpointSpacing) + kCheckpointSpareSeconds;
  }
  for (int c = 0; c < d.speedTraps; ++c) {
    // The quarter keeps the first trap off the finish line: three traps on a 1000 m lap lie at
    // about 83, 417 and 750 m. With no traps the loop does not run, so nothing is divided by zero.
    const TrackSample& s =
        SampleAt(layout, layout.length * (static_cast<float>(c) + 0.25f) / static_cast<float>(d.speedTraps));
    engine::Entity& e = Marker(scene, checks, "SpeedTrap " + std::to_string(c + 1), s, 0.0f, 1.0f);
    // Reaches over the road and kerbs only, so unlike at a checkpoint, a car far out in the
    // run-off misses it.
    AddTrigger(e, {2.0f * (s.halfWidth + k) + 2.0f, 4.0f, 2.0f});
    e.AddComponent<Checkpoint>().checkpointType = Checkpoint::CheckpointType::Speedtrap;
  }
  record.checkpointContainer = engine::Ref<engine::Entity>(checks);

  // The time trial's lead-in starts well before the line.
  engine::Entity& tt = Marker(scene, root, "TimeTrialStart", SampleAt(layout, layout.length - 90.0f), 0.0f, 0.6f);
  record.timeTrialStartPoint = engine::Ref<engine::Entity>(tt);
  return record;
}

// Builds nothing itself. It hands over a function that loads a description and returns a builder,
// and the geometry is made when that builder is called. A description that cannot be loaded gives
// an empty builder, with whyNot passed along for the reason. The builder captures the description
// by value, as the local variable is gone by the time it runs.
void TrackGenerator::OnCreate() {
  ListTracksOnDemand(entity(), tracks, "track", [](const std::string& path, std::string& whyNot) -> TrackBuilder {
    auto description = engine::Resources::TryLoad<TrackDescription>(path, &whyNot);
    if (!description) return {};
    return [description](engine::Scene& scene, int index) { return BuildTrack(scene, *description, index); };
  });
}

}  // namespace game
