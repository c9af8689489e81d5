/*
 * Checks that the fast grouping of nearby vertices equals the plain quadratic one, and that a
 * grouping is refused for a mesh it does not fit. A small hand-worked case pins down the quadratic
 * rule, whose result then serves as the reference for GroupVertices on awkward points and on the
 * car meshes. In a DeformGroups, groupStarts marks where each group begins in vertIndices, with a
 * closing entry at the end, and Matches tests both lists against the positions.
 */
#include "damage/DeformGroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/Random.h"
#include "engine/data/Resources.h"
#include "engine/render/Mesh.h"

namespace game {
namespace {

using core::Vec3;

TEST(DeformGroups, QuadraticRuleJoinsTheFirstGroupInReachInListOrder) {
  // 0 starts a group; 1 is 6 mm from 0 and joins it; 2 is 6 mm from 1 but 12 mm from the
  // group's first vertex, so it starts its own; 3 is within reach of both groups and joins
  // the earlier one; 4 lies exactly 10 mm from 0: not below the radius.
  const std::vector<Vec3> p = {{0, 0, 0}, {0.006f, 0, 0}, {0.012f, 0, 0}, {0.0061f, 0.0001f, 0}, {0, 0.01f, 0}};
  const DeformGroups g = GroupVerticesQuadratic(p);
  ASSERT_EQ(g.groupCount(), 3);
  EXPECT_EQ(std::vector<int>(g.Group(0).begin(), g.Group(0).end()), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(std::vector<int>(g.Group(1).begin(), g.Group(1).end()), (std::vector<int>{2}));
  EXPECT_EQ(std::vector<int>(g.Group(2).begin(), g.Group(2).end()), (std::vector<int>{4}));
  EXPECT_TRUE(g.Matches(p));
}

TEST(DeformGroups, CellHashGivesTheQuadraticGroupsOnAwkwardPoints) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Infinity minus infinity is NaN, so the two equal infinite points have no usable distance,
  // while the equal pair at 1e30 is 0 apart. Divided by a 10 mm cell, 1e30 is also far too large
  // for an integer cell number.
  std::vector<Vec3> p = {{0, 0, 0}, {nan, 0, 0}, {inf, 0, 0}, {inf, 0, 0}, {-1e30f, 1e30f, 0}, {-1e30f, 1e30f, 0}};
  // Spacings near the radius on and across cell borders, along every axis and diagonally.
  for (int i = 0; i < 60; ++i) {
    // Because t grows with i, neighbours along x lie 9.9 mm to about 9.96 mm apart: just within
    // the 10 mm radius, with the next but one out of reach.
    const float t = 0.0099f + 0.0000005f * static_cast<float>(i);
    p.push_back({t * static_cast<float>(i), 0.02f, 0.03f});
    // Starting y at -0.01 puts points on both sides of zero, where rounding towards zero would
    // merge two cells.
    p.push_back({0.5f, -0.01f + t * static_cast<float>(i % 7), 0.005f * static_cast<float>(i)});
    p.push_back({0.7f + t * 0.577f * static_cast<float>(i % 5), 0.7f + t * 0.577f * static_cast<float>(i % 3), 0.7f});
  }
  // Dense clusters, where first-match order decides.
  core::Rng rng(5);
  for (int i = 0; i < 3000; ++i) p.push_back(Vec3(1.0f) + rng.InsideUnitSphere() * 0.05f);
  EXPECT_EQ(GroupVertices(p), GroupVerticesQuadratic(p));
}

TEST(DeformGroups, EveryShippedCarMeshGroupsAlikeBothWays) {
  const std::filesystem::path folder = engine::Resources::Root() / "Meshes" / "Cars";
  int bodies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string file = entry.path().filename().string();
    const std::string suffix = ".mesh.json";
    // The length test comes first so that the subtraction cannot wrap around on a short name.
    if (file.size() <= suffix.size() || file.substr(file.size() - suffix.size()) != suffix) continue;
    auto mesh = engine::Resources::Load<engine::Mesh>("Meshes/Cars/" + file.substr(0, file.size() - suffix.size()));
    ASSERT_NE(mesh, nullptr) << file;
    const DeformGroups fast = GroupVertices(mesh->vertices());
    EXPECT_EQ(fast, GroupVerticesQuadratic(mesh->vertices())) << file;
    if (file.find("Body") != std::string::npos) {
      EXPECT_LT(fast.groupCount(), mesh->vertexCount()) << file << " has seams, so some vertices share a group";
      ++bodies;
    }
  }
  // Without a minimum, a folder holding no matching files would let the loop pass having compared
  // nothing.
  EXPECT_GE(bodies, 12);
}

TEST(DeformGroups, MatchesRefusesGroupsOfAnotherMeshOrMalformedLists) {
  const std::vector<Vec3> p = {{0, 0, 0}, {0.001f, 0, 0}, {1, 0, 0}};
  const DeformGroups good = GroupVertices(p);
  std::string why;
  EXPECT_TRUE(good.Matches(p, &why)) << why;
  std::vector<Vec3> moved = p;
  moved[2].y = 0.5f;
  EXPECT_FALSE(good.Matches(moved, &why));
  EXPECT_EQ(why, "made for other vertex positions");
  EXPECT_FALSE(good.Matches(std::vector<Vec3>(p.begin(), p.begin() + 2), &why));
  EXPECT_EQ(why, "made for 3 vertices, the mesh has 2");
  struct Broken {
    std::vector<int> starts, indices;
    const char* why;
  };
  // Good lists here are starts {0, 2, 3} and indices {0, 1, 2}: starts must begin at 0, rise at
  // each step and end at the vertex count, and each vertex must appear once.
  const Broken broken[] = {
      {{0, 2, 3}, {0, 1, 7}, "a vertex index outside the mesh or listed twice"},
      {{0, 2, 3}, {0, 1, 1}, "a vertex index outside the mesh or listed twice"},
      {{0, 2, 3}, {0, -1, 2}, "a vertex index outside the mesh or listed twice"},
      {{0, 2, 2, 3}, {0, 1, 2}, "an empty group"},
      {{0, 2}, {0, 1, 2}, "group lists do not cover the vertices"},
      {{}, {0, 1, 2}, "group lists do not cover the vertices"},
      {{1, 2, 3}, {0, 1, 2}, "group lists do not cover the vertices"},
  };
  for (const Broken& b : broken) {
    DeformGroups g = good;
    g.groupStarts = b.starts;
    g.vertIndices = b.indices;
    EXPECT_FALSE(g.Matches(p, &why)) << b.why;
    EXPECT_EQ(why, b.why);
  }
}

}  // namespace
}  // namespace game
