#include "demolition/ArenaGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/scene/Scene.h"
#include "race/TrackParts.h"

namespace game {

VAROKETT_COMPONENT(ArenaGenerator);

using core::Vec2;
using core::Vec3;

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kWallGap = 0.5f;      // between a loop's road edge and its wall (m)
constexpr float kWallFooting = 0.3f;  // walls reach this far below the surface (m)
constexpr float kMarkerLift = 0.6f;   // spawn and roaming points above the surface (m)
constexpr float kSpawnRing = 0.62f;   // bowl spawn points: fraction of the floor's half extents
constexpr float kRoamReach = 0.85f;   // bowl roaming points: fraction of the floor covered
constexpr float kGoldenAngle = 2.39996323f;

core::Color ColorOf(core::Vec4 v) { return {v.x, v.y, v.z, v.w}; }

// A face that must look up: wound so, whichever way the corners were given.
void UpQuad(MeshBuild& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  const Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  if (n.y >= 0.0f) {
    m.Quad(a, b, c, d);
  } else {
    m.Quad(a, d, c, b);
  }
}

void UpTriangle(MeshBuild& m, uint32_t a, uint32_t b, uint32_t c) {
  const Vec3 n = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[c] - m.vertices[a]);
  auto& t = m.triangles[0];
  if (n.y >= 0.0f) {
    t.insert(t.end(), {a, b, c});
  } else {
    t.insert(t.end(), {a, c, b});
  }
}

// A wall from base a to base b, seen and solid from both sides.
void Wall(MeshBuild& m, Vec3 a, Vec3 b, float height, float u0, float u1) {
  const Vec3 down = core::kVecUp * kWallFooting;
  const Vec3 up = core::kVecUp * height;
  const uint32_t a0 = m.Add(a - down, {u0, 0}), b0 = m.Add(b - down, {u1, 0});
  const uint32_t b1 = m.Add(b + up, {u1, 1}), a1 = m.Add(a + up, {u0, 1});
  m.Quad(a0, b0, b1, a1);
  m.Quad(a0, a1, b1, b0);
}

engine::Entity& Marker(engine::Scene& scene, engine::Entity& parent, const std::string& name, Vec3 at, Vec3 facing) {
  engine::Entity& e = scene.CreateEntity(name, &parent.transform());
  e.transform().SetPosition(at + core::kVecUp * kMarkerLift);
  e.transform().SetRotation(core::Facing(facing, core::kVecUp));
  return e;
}

struct Bounds {
  Vec3 lo{1e9f}, hi{-1e9f};
  void Add(Vec3 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
};

// A wide plane under everything, so nothing thrown out of the arena falls forever.
void Ground(MeshBuild& m, const Bounds& b, float y) {
  constexpr float kMargin = 80.0f;
  const uint32_t p0 = m.Add({b.lo.x - kMargin, y, b.lo.z - kMargin}, {0, 0});
  const uint32_t p1 = m.Add({b.lo.x - kMargin, y, b.hi.z + kMargin}, {0, 1});
  const uint32_t p2 = m.Add({b.hi.x + kMargin, y, b.hi.z + kMargin}, {1, 1});
  const uint32_t p3 = m.Add({b.hi.x + kMargin, y, b.lo.z - kMargin}, {1, 0});
  UpQuad(m, p0, p1, p2, p3);
}

// ---- the bowl ------------------------------------------------------------------------

Vec3 OnOval(Vec2 radii, float angle, float y = 0.0f) {
  return {radii.x * std::cos(angle), y, radii.y * std::sin(angle)};
}

// The floor in rings, so every triangle is small and compact (a fan from the centre would
// put every triangle under a car near the middle). Inner rings have fewer pieces, halving
// towards the centre while the count stays even. Returns the outermost ring's vertices.
std::vector<uint32_t> Floor(MeshBuild& m, Vec2 radii, int segments) {
  constexpr int kRings = 8;
  std::vector<int> counts(kRings, segments);
  for (int i = kRings - 2; i >= 0; --i) {
    const int half = counts[static_cast<size_t>(i) + 1] / 2;
    counts[static_cast<size_t>(i)] =
        counts[static_cast<size_t>(i) + 1] % 2 == 0 && half >= 6 ? half : counts[static_cast<size_t>(i) + 1];
  }
  const auto ring = [&](int r) {
    std::vector<uint32_t> out;
    const int c = counts[static_cast<size_t>(r)];
    const float f = static_cast<float>(r + 1) / kRings;
    for (int i = 0; i <= c; ++i) {
      const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(c);
      const Vec3 p = OnOval(radii * f, a);
      out.push_back(m.Add(p, {0.5f + 0.5f * p.x / radii.x, 0.5f + 0.5f * p.z / radii.y}));
    }
    return out;
  };
  const uint32_t centre = m.Add({0, 0, 0}, {0.5f, 0.5f});
  std::vector<uint32_t> inner = ring(0);
  for (size_t i = 0; i + 1 < inner.size(); ++i) UpTriangle(m, centre, inner[i], inner[i + 1]);
  for (int r = 1; r < kRings; ++r) {
    std::vector<uint32_t> outer = ring(r);
    const bool doubled = outer.size() > inner.size();
    for (size_t i = 0; i + 1 < inner.size(); ++i) {
      if (!doubled) {
        UpQuad(m, inner[i], outer[i], outer[i + 1], inner[i + 1]);
        continue;
      }
      // One inner piece meets two outer ones.
      UpTriangle(m, inner[i], outer[2 * i], outer[2 * i + 1]);
      UpQuad(m, inner[i], outer[2 * i + 1], outer[2 * i + 2], inner[i + 1]);
    }
    inner = std::move(outer);
  }
  return inner;
}

void BuildBowl(engine::Scene& scene, engine::Entity& root, const ArenaDescription& d, Track& record) {
  const int n = d.rimSegments;
  const Vec2 outer = d.floorRadii + Vec2(d.rimWidth);
  MeshBuild floor, walls, ground;
  const std::vector<uint32_t> edge = Floor(floor, d.floorRadii, n);
  std::vector<uint32_t> top;
  for (int i = 0; i <= n; ++i) {
    const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(n);
    top.push_back(floor.Add(OnOval(outer, a, d.rimHeight), {static_cast<float>(i) / static_cast<float>(n), 1}));
  }
  Bounds bounds;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    // The rim: a ring of quads rising outwards, the wall on top.
    UpQuad(floor, edge[k], top[k], top[k + 1], edge[k + 1]);
    const Vec3 a = floor.vertices[top[k]], b = floor.vertices[top[k + 1]];
    Wall(walls, a, b, d.wallHeight, static_cast<float>(i), static_cast<float>(i + 1));
    bounds.Add(a);
  }
  Ground(ground, bounds, -0.6f);
  Part(scene, root, "Floor", floor, {Paint(ColorOf(d.floorColor))}, Surface(d.surface, 1.0f));
  Part(scene, root, "Walls", walls, {Paint(ColorOf(d.wallColor))}, Surface("Barrier", 0.3f));
  Part(scene, root, "Ground", ground, {Paint(ColorOf(d.groundColor))}, Surface("Grass", 0.6f));

  engine::Entity& spawns = scene.CreateEntity("Spawnpoints", &root.transform());
  for (int k = 0; k < d.spawnPoints; ++k) {
    const float a = kTwoPi * static_cast<float>(k) / static_cast<float>(d.spawnPoints);
    const Vec3 at = OnOval(d.floorRadii * kSpawnRing, a);
    Marker(scene, spawns, "Spawn " + std::to_string(k), at, -at);
  }
  record.spawnpointContainer = engine::Ref<engine::Entity>(spawns);

  // Roaming points spread evenly over the floor (a sunflower pattern), away from the rim.
  engine::Entity& roam = scene.CreateEntity("Waypoints", &root.transform());
  for (int k = 0; k < d.roamPoints; ++k) {
    const float r = kRoamReach * std::sqrt((static_cast<float>(k) + 0.5f) / static_cast<float>(d.roamPoints));
    const Vec3 at = OnOval(d.floorRadii * r, kGoldenAngle * static_cast<float>(k));
    Marker(scene, roam, "Waypoint " + std::to_string(k), at, core::kVecForward);
  }
  record.pathContainer = engine::Ref<engine::Entity>(roam);
}

// ---- the loop ------------------------------------------------------------------------

// Which samples of a loop stand on the road of another part of it (a crossing).
class Crossings {
 public:
  explicit Crossings(const TrackLayout& layout) : layout_(layout) {}

  // Whether p lies inside the loop: the centre line winds round it (the lobes of a figure
  // of eight wind opposite ways, each once).
  bool Inside(Vec3 p) const {
    float turned = 0.0f;
    const size_t n = layout_.samples.size();
    for (size_t i = 0; i < n; ++i) {
      const Vec3 a = layout_.samples[i].center - p, b = layout_.samples[(i + 1) % n].center - p;
      turned += std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z);
    }
    return std::fabs(turned) > 3.14159265f;
  }

  // Whether p lies within `reach` of the centre line away from the road near `distance`.
  bool OnOtherRoad(Vec3 p, float distance, float reach) const {
    for (const TrackSample& s : layout_.samples) {
      float along = std::fabs(s.distance - distance);
      along = std::min(along, layout_.length - along);
      if (along < 2.0f * (reach + s.halfWidth)) continue;  // the road p belongs to
      const Vec3 d = p - s.center;
      const float r = s.halfWidth + reach;
      if (d.x * d.x + d.z * d.z < r * r) return true;
    }
    return false;
  }

 private:
  const TrackLayout& layout_;
};

Vec3 FlatAcross(const TrackSample& s) { return glm::normalize(Vec3(s.across.x, 0.0f, s.across.z)); }

// The wall beside segment a..b on one side, shortened where it would run onto another part
// of the road, so the walls of two crossing roads end where they meet.
void LoopWall(MeshBuild& m, const Crossings& crossings, const TrackSample& a, const TrackSample& b, float side,
              float height, bool infield) {
  const auto base = [&](const TrackSample& s) { return s.center + FlatAcross(s) * (side * (s.halfWidth + kWallGap)); };
  const Vec3 pa = base(a), pb = base(b);
  if (!infield && crossings.Inside(0.5f * (pa + pb))) return;
  const float reach = kWallGap;
  const bool cutA = crossings.OnOtherRoad(pa, a.distance, reach);
  const bool cutB = crossings.OnOtherRoad(pb, b.distance, reach);
  if (cutA && cutB) return;
  if (!cutA && !cutB) {
    Wall(m, pa, pb, height, a.distance * 0.1f, b.distance * 0.1f);
    return;
  }
  // Halve towards the point where the wall meets the other road.
  float keep = cutA ? 1.0f : 0.0f, cut = cutA ? 0.0f : 1.0f;
  for (int i = 0; i < 12; ++i) {
    const float mid = 0.5f * (keep + cut);
    const Vec3 p = glm::mix(pa, pb, mid);
    if (crossings.OnOtherRoad(p, glm::mix(a.distance, b.distance, mid), reach)) {
      cut = mid;
    } else {
      keep = mid;
    }
  }
  const Vec3 end = glm::mix(pa, pb, keep);
  if (cutA) {
    Wall(m, end, pb, height, 0.0f, 1.0f);
  } else {
    Wall(m, pa, end, height, 0.0f, 1.0f);
  }
}

const TrackSample& SampleAt(const TrackLayout& layout, float distance) {
  float d = std::fmod(distance, layout.length);
  if (d < 0.0f) d += layout.length;
  const float step = layout.length / static_cast<float>(layout.samples.size());
  return layout.samples[static_cast<size_t>(d / step) % layout.samples.size()];
}

void BuildLoop(engine::Scene& scene, engine::Entity& root, const ArenaDescription& d, Track& record) {
  TrackDescription centreLine;
  centreLine.points = d.points;
  centreLine.width = d.width;
  const TrackLayout layout = LayOutTrack(centreLine);
  if (layout.samples.empty()) {
    core::Log::Error("Arena " + d.name + " needs at least 3 control points");
    return;
  }
  const Crossings crossings(layout);
  const size_t n = layout.samples.size();
  MeshBuild road, walls, ground;
  Bounds bounds;
  for (size_t i = 0; i < n; ++i) {
    const TrackSample& a = layout.samples[i];
    const TrackSample& b = layout.samples[(i + 1) % n];
    const float va = a.distance * 0.1f, vb = va + glm::length(b.center - a.center) * 0.1f;
    const uint32_t a0 = road.Add(a.center - a.across * a.halfWidth, {0, va});
    const uint32_t a1 = road.Add(a.center + a.across * a.halfWidth, {1, va});
    const uint32_t b1 = road.Add(b.center + b.across * b.halfWidth, {1, vb});
    const uint32_t b0 = road.Add(b.center - b.across * b.halfWidth, {0, vb});
    UpQuad(road, a0, b0, b1, a1);
    for (float side : {-1.0f, 1.0f}) LoopWall(walls, crossings, a, b, side, d.wallHeight, d.infieldWalls);
    bounds.Add(a.center);
  }
  Ground(ground, bounds, bounds.lo.y - 0.05f);
  Part(scene, root, "Road", road, {Paint(ColorOf(d.floorColor))}, Surface(d.surface, 1.0f));
  Part(scene, root, "Walls", walls, {Paint(ColorOf(d.wallColor))}, Surface("Barrier", 0.3f));
  Part(scene, root, "Ground", ground, {Paint(ColorOf(d.groundColor))}, Surface("Grass", 0.6f));

  // Spawn points spread round the loop, half of them facing the other way, in two lanes,
  // none on a crossing.
  engine::Entity& spawns = scene.CreateEntity("Spawnpoints", &root.transform());
  const float spacing = layout.length / static_cast<float>(d.spawnPoints);
  for (int k = 0; k < d.spawnPoints; ++k) {
    float at = spacing * (static_cast<float>(k) + 0.5f);
    for (int tries = 0; tries < 20 && crossings.OnOtherRoad(SampleAt(layout, at).center, at, 2.0f); ++tries) {
      at += d.width * 0.5f;
    }
    const TrackSample& s = SampleAt(layout, at);
    const float lane = (k % 2 == 0 ? -0.25f : 0.25f) * 2.0f * s.halfWidth;
    const Vec3 facing = k % 2 == 0 ? s.forward : -s.forward;
    Marker(scene, spawns, "Spawn " + std::to_string(k), s.center + FlatAcross(s) * lane, facing);
  }
  record.spawnpointContainer = engine::Ref<engine::Entity>(spawns);

  engine::Entity& roam = scene.CreateEntity("Waypoints", &root.transform());
  for (int k = 0; k < d.roamPoints; ++k) {
    const TrackSample& s = SampleAt(layout, layout.length * static_cast<float>(k) / static_cast<float>(d.roamPoints));
    Marker(scene, roam, "Waypoint " + std::to_string(k), s.center, s.forward);
  }
  record.pathContainer = engine::Ref<engine::Entity>(roam);
}

}  // namespace

void ArenaDescription::Check(engine::ReadContext& ctx) const {
  if (shape != Shape::Loop) return;
  ctx.Push("points");
  if (points.size() < 3) {
    ctx.Refuse("a loop arena needs at least 3 points, not " + std::to_string(points.size()));
  } else {
    double length = 0.0;
    for (size_t i = 0; i < points.size(); ++i) {
      length += glm::length(points[(i + 1) % points.size()].position - points[i].position);
    }
    if (!kLoopLength.Contains(length)) {
      ctx.Refuse("the loop through them is " + engine::detail::NumberText(length) + " m long, where " +
                 kLoopLength.Text() + " m is allowed");
    }
  }
  ctx.Pop();
}

Track BuildArena(engine::Scene& scene, const ArenaDescription& d, int index) {
  Track record;
  record.name = d.name;
  engine::Entity& root = scene.CreateEntity("Arena " + std::to_string(index) + " " + d.name);
  record.parts.emplace_back(root);
  if (d.shape == ArenaDescription::Shape::Loop) {
    BuildLoop(scene, root, d, record);
  } else {
    BuildBowl(scene, root, d, record);
  }
  return record;
}

void ArenaGenerator::OnCreate() {
  ListTracksOnDemand(entity(), arenas, "arena", [](const std::string& path, std::string& whyNot) -> TrackBuilder {
    auto description = engine::Resources::TryLoad<ArenaDescription>(path, &whyNot);
    if (!description) return {};
    return [description](engine::Scene& scene, int index) { return BuildArena(scene, *description, index); };
  });
}

}  // namespace game
