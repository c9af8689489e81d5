// Detail levels of dense meshes: fewer triangles over the same vertices, a measured stray
// that grows with coarseness, submesh borders kept so materials never part, and a choice
// by how large the mesh is on screen.
#include "engine/render/MeshDetail.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>

#include "engine/testing/DenseBody.h"

namespace {

using Edge = std::pair<uint32_t, uint32_t>;

// Edges used by one triangle only of the given index range: the range's border.
std::set<Edge> Border(const uint32_t* indices, size_t count) {
  std::map<Edge, int> uses;
  for (size_t t = 0; t + 2 < count; t += 3) {
    for (int k = 0; k < 3; ++k) {
      uint32_t a = indices[t + static_cast<size_t>(k)], b = indices[t + static_cast<size_t>((k + 1) % 3)];
      if (a > b) std::swap(a, b);
      ++uses[{a, b}];
    }
  }
  std::set<Edge> border;
  for (const auto& [edge, n] : uses) {
    if (n == 1) border.insert(edge);
  }
  return border;
}

TEST(MeshDetail, LevelsHaveFewerTrianglesMoreStrayAndTheSameBorders) {
  auto body = engine::testing::DenseCarBody();
  engine::EnsureDetailLevels(*body);
  const auto& levels = body->detailLevels();
  ASSERT_GE(levels.size(), 2u);
  const size_t own = body->indices().size();
  size_t previous = own;
  float previousError = 0.0f;
  for (size_t l = 0; l < levels.size(); ++l) {
    SCOPED_TRACE(::testing::Message() << "level " << l);
    const engine::DetailLevel& level = levels[l];
    EXPECT_LT(level.whole.indexCount, previous * 8 / 10);
    EXPECT_GE(level.error, previousError);
    EXPECT_GT(level.error, 0.0f);
    EXPECT_LT(level.error, 0.05f * 4.4f) << "within a twentieth of the body's length";
    ASSERT_EQ(level.subMeshes.size(), 3u);
    uint32_t sum = 0;
    for (int s = 0; s < 3; ++s) {
      const engine::SubMesh& sub = level.subMeshes[static_cast<size_t>(s)];
      const engine::SubMesh& full = body->subMesh(s);
      ASSERT_LE(sub.indexStart - own + sub.indexCount, body->detailIndices().size());
      const uint32_t* coarse = body->detailIndices().data() + (sub.indexStart - own);
      for (uint32_t i = 0; i < sub.indexCount; ++i) ASSERT_LT(coarse[i], static_cast<uint32_t>(body->vertexCount()));
      // Where the paint meets the glass and the trim nothing moves, so no gap opens there.
      EXPECT_EQ(Border(coarse, sub.indexCount), Border(body->indices().data() + full.indexStart, full.indexCount))
          << "submesh " << s;
      sum += sub.indexCount;
    }
    EXPECT_EQ(sum, level.whole.indexCount);
    previous = level.whole.indexCount;
    previousError = level.error;
  }
  // Near: the full mesh. Far: the coarsest level. Between: a level whose stray is under half a pixel.
  EXPECT_EQ(engine::ChooseDetailLevel(*body, 1.0f, 1e5f), -1);
  EXPECT_EQ(engine::ChooseDetailLevel(*body, 1.0f, 1e-3f), static_cast<int>(levels.size()) - 1);
  const float pixelsPerMetre = 0.5f / levels[0].error;
  EXPECT_EQ(engine::ChooseDetailLevel(*body, 1.0f, pixelsPerMetre), 0);
  EXPECT_EQ(engine::ChooseDetailLevel(*body, 2.0f, pixelsPerMetre), -1) << "a mesh scaled up strays more";
}

TEST(MeshDetail, SmallFilledInAndRewrittenMeshesStayInFullAndCopiesKeepTheirLevels) {
  auto cube = engine::Mesh::CreateCube(1.0f);
  cube->AllowDetailLevels();
  engine::EnsureDetailLevels(*cube);
  EXPECT_TRUE(cube->detailLevels().empty());
  EXPECT_FALSE(cube->detailOpen());

  // A dense mesh made in code and filled in later (skid marks start as zeros) has none.
  auto marks = std::make_shared<engine::Mesh>("Marks");
  marks->SetVertices(std::vector<core::Vec3>(4100, core::Vec3(0.0f)));
  std::vector<uint32_t> quads;
  for (uint32_t b = 0; b + 3 < 4100; b += 4) quads.insert(quads.end(), {b, b + 2, b + 1, b + 2, b + 3, b + 1});
  marks->SetTriangles(quads);
  engine::EnsureDetailLevels(*marks);
  EXPECT_TRUE(marks->detailLevels().empty());

  auto body = engine::testing::DenseCarBody();
  engine::EnsureDetailLevels(*body);
  ASSERT_FALSE(body->detailLevels().empty());
  const engine::Mesh copy(*body);  // a car's own copy for denting
  EXPECT_EQ(copy.detailLevels().size(), body->detailLevels().size());
  EXPECT_EQ(copy.detailIndices(), body->detailIndices());

  // Rebuilt triangles: the levels no longer fit, and a mesh rebuilt once may be again.
  body->SetTriangles(body->GetTriangles(0), 0);
  EXPECT_TRUE(body->detailLevels().empty());
  engine::EnsureDetailLevels(*body);
  EXPECT_TRUE(body->detailLevels().empty());
  EXPECT_TRUE(body->detailIndices().empty());
}

}  // namespace
