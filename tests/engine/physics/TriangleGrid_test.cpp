// The ground-cell grid of a large mesh: what its short rays find against every triangle tried
// one by one, and that its height answers never rule out a real touch.
#include "engine/physics/TriangleGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using core::Vec3;
using engine::TriangleGrid;

// Rolling ground 60 m square in 1.5 m squares, with a wall 3 m high standing along z = 10.
struct Terrain {
  std::vector<Vec3> corners;
  std::vector<int> ids;
  void Add(Vec3 a, Vec3 b, Vec3 c) {
    const int index = static_cast<int>(ids.size() / 2);
    corners.insert(corners.end(), {a, b, c});
    ids.insert(ids.end(), {0, index});
  }
  static float Height(float x, float z) { return 1.2f * std::sin(x * 0.21f) * std::cos(z * 0.17f) + 0.05f * x; }
  Terrain() {
    constexpr int n = 40;
    constexpr float step = 1.5f;
    const auto p = [](int i, int j) {
      const float x = -30.0f + step * static_cast<float>(i), z = -30.0f + step * static_cast<float>(j);
      return Vec3(x, Height(x, z), z);
    };
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        Add(p(i, j), p(i, j + 1), p(i + 1, j));
        Add(p(i + 1, j), p(i, j + 1), p(i + 1, j + 1));
      }
    }
    for (int i = 0; i < 10; ++i) {
      const float x0 = -10.0f + 2.0f * static_cast<float>(i), x1 = x0 + 2.0f;
      Add({x0, -2.0f, 10.0f}, {x1, -2.0f, 10.0f}, {x0, 3.0f, 10.0f});
      Add({x1, -2.0f, 10.0f}, {x1, 3.0f, 10.0f}, {x0, 3.0f, 10.0f});
    }
  }
};

// A different test from the grid's: Moller-Trumbore on every triangle, nearest wins.
bool BruteForce(const Terrain& t, Vec3 from, Vec3 to, float& fraction, int& triangle) {
  fraction = 1.0f;
  triangle = -1;
  const Vec3 d = to - from;
  for (size_t k = 0; k + 2 < t.corners.size(); k += 3) {
    const Vec3 a = t.corners[k], e1 = t.corners[k + 1] - a, e2 = t.corners[k + 2] - a;
    const Vec3 p = glm::cross(d, e2);
    const float det = glm::dot(e1, p);
    if (std::fabs(det) < 1e-9f) continue;
    const Vec3 s = from - a;
    const float u = glm::dot(s, p) / det;
    const Vec3 q = glm::cross(s, e1);
    const float v = glm::dot(d, q) / det;
    const float f = glm::dot(e2, q) / det;
    if (u < 0.0f || v < 0.0f || u + v > 1.0f || f < 0.0f || f > 1.0f || f >= fraction) continue;
    fraction = f;
    triangle = static_cast<int>(k / 3);
  }
  return triangle >= 0;
}

TEST(TriangleGrid, ShortRaysFindTheNearestTriangleAndHeightsNeverHideOne) {
  const Terrain terrain;
  TriangleGrid grid;
  grid.Build(terrain.corners, terrain.ids, 4.0f);
  ASSERT_EQ(grid.triangleCount(), static_cast<int>(terrain.ids.size() / 2));

  std::mt19937 rng(7);
  std::uniform_real_distribution<float> across(-32.0f, 32.0f), height(-3.0f, 4.0f), reach(-2.0f, 2.0f);
  int hits = 0, wallHits = 0, misses = 0;
  for (int i = 0; i < 2000; ++i) {
    // Wheel-like drops, slanted ones and level ones at the wall, a few metres at most.
    const Vec3 from(across(rng), height(rng), i % 5 == 0 ? 10.0f + reach(rng) : across(rng));
    const Vec3 to = i % 3 == 0 ? from + Vec3(0.0f, -2.5f, 0.0f) : from + Vec3(reach(rng), reach(rng), reach(rng));
    float fraction = 1.0f;
    int triangle = -1;
    const bool expected = BruteForce(terrain, from, to, fraction, triangle);
    TriangleGrid::Hit hit;
    const TriangleGrid::RayResult result = grid.Raycast(from, to, 1.0f, hit);
    ASSERT_NE(result, TriangleGrid::RayResult::TooLong) << "ray " << i;
    ASSERT_EQ(result == TriangleGrid::RayResult::Hit, expected) << "ray " << i;
    if (expected) {
      ++hits;
      wallHits += terrain.corners[3 * static_cast<size_t>(triangle)].z == 10.0f &&
                  terrain.corners[3 * static_cast<size_t>(triangle) + 1].z == 10.0f;
      EXPECT_NEAR(hit.fraction, fraction, 1e-4f) << "ray " << i;
      EXPECT_NEAR(glm::length(hit.normal), 1.0f, 1e-5f);
      EXPECT_LT(glm::dot(hit.normal, to - from), 0.0f) << "the normal faces the ray's start";
      EXPECT_EQ(hit.part, 0);
      EXPECT_GE(hit.triangle, 0);
      EXPECT_FALSE(grid.Misses(from, to)) << "ray " << i;
      // Nothing nearer than a hit already held is reported.
      TriangleGrid::Hit nearer;
      EXPECT_EQ(grid.Raycast(from, to, hit.fraction * 0.5f, nearer) == TriangleGrid::RayResult::Hit,
                BruteForce(terrain, from, from + (to - from) * (hit.fraction * 0.5f), fraction, triangle));
    } else {
      ++misses;
    }
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(wallHits, 10);
  EXPECT_GT(misses, 300);
}

// A box said to be clear of the mesh has no point of any triangle within `gap` of it; over
// rolling ground the planes tell clear boxes that the cell heights alone could not.
TEST(TriangleGrid, BoxesSaidClearTouchNoTriangle) {
  const Terrain terrain;
  TriangleGrid grid;
  grid.Build(terrain.corners, terrain.ids, 4.0f);
  constexpr float gap = 0.15f;
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> across(-28.0f, 28.0f), lift(-0.5f, 1.5f), size(0.5f, 4.0f);
  int clear = 0, touching = 0;
  for (int i = 0; i < 300; ++i) {
    const float x = across(rng), z = i % 6 == 0 ? 10.0f + lift(rng) : across(rng);
    const Vec3 min(x, Terrain::Height(x, z) + lift(rng), z), max = min + Vec3(size(rng), size(rng) * 0.4f, size(rng));
    if (!grid.BoxClear(min, max, gap)) {
      ++touching;
      continue;
    }
    ++clear;
    const Vec3 lo = min - Vec3(gap), hi = max + Vec3(gap);
    for (size_t k = 0; k + 2 < terrain.corners.size(); k += 3) {
      const Vec3 a = terrain.corners[k], b = terrain.corners[k + 1], c = terrain.corners[k + 2];
      if (glm::any(glm::lessThan(glm::max(a, glm::max(b, c)), lo)) ||
          glm::any(glm::greaterThan(glm::min(a, glm::min(b, c)), hi))) {
        continue;  // too far away to reach in
      }
      for (int u = 0; u <= 12; ++u) {
        for (int v = 0; u + v <= 12; ++v) {
          const Vec3 p = a + (b - a) * (u / 12.0f) + (c - a) * (v / 12.0f);
          const bool inside = p.x > lo.x && p.x < hi.x && p.y > lo.y && p.y < hi.y && p.z > lo.z && p.z < hi.z;
          ASSERT_FALSE(inside) << "box " << i << " is said clear but triangle " << k / 3 << " reaches into it";
        }
      }
    }
  }
  EXPECT_GT(clear, 30);
  EXPECT_GT(touching, 30);
  // Over a slope the cells' highest points stand above the box, but the plane is clear.
  Terrain slope;
  slope.corners.clear();
  slope.ids.clear();
  slope.Add({0, 0, 0}, {0, 0, 40}, {40, 20, 0});
  slope.Add({40, 20, 0}, {0, 0, 40}, {40, 20, 40});
  grid.Build(slope.corners, slope.ids, 4.0f);
  const float y = 10.0f + 0.5f * std::sqrt(5.0f);  // 0.5 m off the plane at x = 20
  EXPECT_TRUE(grid.BoxClear({19.0f, y + 0.6f, 19.0f}, {19.2f, y + 0.8f, 21.0f}, 0.1f));
  EXPECT_FALSE(grid.BoxClear({19.0f, 10.2f, 19.0f}, {21.0f, 11.0f, 21.0f}, 0.1f));
  // A car-sized box lying along the slope 0.3 m off it is clear; the box along the world
  // axes round it is not, and sunk to 0.05 m off the slope neither is.
  TriangleGrid::OrientedBox box;
  const Vec3 along = glm::normalize(Vec3(2.0f, 1.0f, 0.0f)), up = glm::normalize(Vec3(-1.0f, 2.0f, 0.0f));
  box.axes[0] = along;
  box.axes[1] = up;
  box.axes[2] = Vec3(0.0f, 0.0f, 1.0f);
  box.half = Vec3(2.2f, 0.6f, 1.0f);
  box.centre = Vec3(20.0f, 10.0f, 20.0f) + up * (0.3f + box.half.y);
  EXPECT_TRUE(grid.BoxClear(box, 0.1f));
  const Vec3 extent = glm::abs(along) * box.half.x + glm::abs(up) * box.half.y + Vec3(0.0f, 0.0f, box.half.z);
  EXPECT_FALSE(grid.BoxClear(box.centre - extent, box.centre + extent, 0.1f));
  box.centre = Vec3(20.0f, 10.0f, 20.0f) + up * (0.05f + box.half.y);
  EXPECT_FALSE(grid.BoxClear(box, 0.1f));
}

TEST(TriangleGrid, SeamsHaveNoGapsAndLongRaysAreLeftToTheMesh) {
  // A flat floor of 2 m squares: drops straight through its corners and along its edges.
  Terrain floor;
  floor.corners.clear();
  floor.ids.clear();
  for (int j = 0; j < 20; ++j) {
    for (int i = 0; i < 20; ++i) {
      const float x = 2.0f * static_cast<float>(i), z = 2.0f * static_cast<float>(j);
      floor.Add({x, 0, z}, {x, 0, z + 2}, {x + 2, 0, z});
      floor.Add({x + 2, 0, z}, {x, 0, z + 2}, {x + 2, 0, z + 2});
    }
  }
  TriangleGrid grid;
  grid.Build(floor.corners, floor.ids, 4.0f);
  for (float x = 2.0f; x < 38.0f; x += 1.0f) {
    for (float z = 2.0f; z < 38.0f; z += 2.0f) {
      TriangleGrid::Hit hit;
      ASSERT_EQ(grid.Raycast({x, 0.5f, z}, {x, -0.5f, z}, 1.0f, hit), TriangleGrid::RayResult::Hit) << x << ", " << z;
      EXPECT_NEAR(hit.fraction, 0.5f, 1e-6f);
      EXPECT_NEAR(hit.normal.y, 1.0f, 1e-6f);
    }
  }
  TriangleGrid::Hit hit;
  EXPECT_EQ(grid.Raycast({1.0f, 0.5f, 1.0f}, {39.0f, -0.5f, 39.0f}, 1.0f, hit), TriangleGrid::RayResult::TooLong);
  EXPECT_FALSE(grid.Misses({1.0f, 0.5f, 1.0f}, {39.0f, -0.5f, 39.0f}));
  EXPECT_TRUE(grid.Misses({1.0f, 0.5f, 1.0f}, {39.0f, 0.2f, 39.0f})) << "a long ray above the floor";
  EXPECT_EQ(grid.Raycast({1.0f, 0.5f, 1.0f}, {39.0f, 0.2f, 39.0f}, 1.0f, hit), TriangleGrid::RayResult::Miss)
      << "and the heights alone answer it";
  EXPECT_TRUE(grid.Misses({-5.0f, -1.0f, 50.0f}, {-9.0f, 1.0f, 55.0f})) << "beside the mesh";
  // A box resting on the floor touches it; one a little above it clears it by that much.
  EXPECT_FALSE(grid.BoxClear({3.0f, 0.0f, 3.0f}, {6.0f, 1.0f, 5.0f}, 0.0f));
  EXPECT_TRUE(grid.BoxClear({3.0f, 0.3f, 3.0f}, {6.0f, 1.0f, 5.0f}, 0.2f));
  EXPECT_FALSE(grid.BoxClear({3.0f, 0.3f, 3.0f}, {6.0f, 1.0f, 5.0f}, 0.3f));
  TriangleGrid empty;
  empty.Build({}, {}, 4.0f);
  EXPECT_TRUE(empty.Misses({0, 1, 0}, {0, -1, 0}));
  EXPECT_EQ(empty.Raycast({0, 1, 0}, {0, -1, 0}, 1.0f, hit), TriangleGrid::RayResult::Miss);
}

}  // namespace
