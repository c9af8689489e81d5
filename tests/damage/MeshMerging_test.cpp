// Merging meshes into skinned meshes: the 65000-vertex groups, the bone of each part in
// holder order, indices moved by the earlier parts' vertices, and every merged vertex
// drawn exactly where its own part puts it, also after the part moves.
#include "damage/MeshMerging.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "damage/WheelMeshMerger.h"
#include "engine/testing/TestWorld.h"

namespace {

// A fan of `n` vertices with two submeshes (as a wheel's tyre and rim), all at distinct points.
std::shared_ptr<engine::Mesh> Fan(int n) {
  auto mesh = std::make_shared<engine::Mesh>("Fan");
  std::vector<core::Vec3> v;
  for (int i = 0; i < n; ++i)
    v.emplace_back(static_cast<float>(i % 100) * 0.01f, static_cast<float>(i / 100) * 0.01f, 0.1f);
  mesh->SetVertices(v);
  std::vector<core::Vec3> normals(static_cast<size_t>(n), core::Vec3(0, 0, 1));
  mesh->SetNormals(normals);
  mesh->SetSubMeshCount(2);
  std::vector<uint32_t> first, second;
  // Makes n - 2 triangles around vertex 0 and deals them out in turn. For n = 5, i = 2 goes to the
  // first submesh and i = 1 and 3 to the second; for n = 3 the first stays empty.
  for (int i = 1; i + 1 < n; ++i) {
    auto& out = i % 2 == 0 ? first : second;
    out.insert(out.end(), {0u, static_cast<uint32_t>(i), static_cast<uint32_t>(i + 1)});
  }
  mesh->SetTriangles(first, 0);
  mesh->SetTriangles(second, 1);
  return mesh;
}

// A car with one child per entry in sizes, each drawing its own fan with two materials. The world
// owns the entities; owner and holders just point to them.
struct Parts {
  engine::TestWorld world;
  engine::Entity* owner = nullptr;
  std::vector<engine::MeshRenderer*> holders;

  explicit Parts(const std::vector<int>& sizes) {
    owner = &world.Create("Car");
    for (size_t i = 0; i < sizes.size(); ++i) {
      engine::Entity& e = world.Create("Part" + std::to_string(i), &owner->transform());
      // Parts stand 2 apart, so a vertex tied to the wrong bone would end up visibly elsewhere.
      e.transform().SetLocalPosition({static_cast<float>(i) * 2.0f, 0.5f, 0.0f});
      auto& r = e.AddComponent<engine::MeshRenderer>();
      r.SetMesh(Fan(sizes[i]));
      r.SetMaterials({std::make_shared<engine::Material>("Standard"), std::make_shared<engine::Material>("Standard")});
      holders.push_back(&r);
    }
  }
};

// Groups are filled in holder order and a new one starts when the next mesh would pass 65000. With
// 1000, 70000 and 1000, the oversized mesh stands alone and the last part does not go back to join
// the first.
TEST(MeshMerging, GroupsStayWithin65000Vertices) {
  struct Case {
    std::vector<int> sizes;
    std::vector<std::vector<int>> groups;  // holder indices per group
  };
  const Case cases[] = {
      {{2000, 2000, 2000, 2000}, {{0, 1, 2, 3}}},
      {{40000, 40000}, {{0}, {1}}},
      {{1000, 70000, 1000}, {{0}, {1}, {2}}},
      {{30000, 35000, 3}, {{0, 1}, {2}}},  // exactly 65000 fits
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sizes));
    Parts parts(c.sizes);
    const std::vector<game::MeshGroup> groups = game::GroupMeshes(parts.holders);
    ASSERT_EQ(groups.size(), c.groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      int vertices = 0;
      ASSERT_EQ(groups[g].meshFilters.size(), c.groups[g].size());
      for (size_t k = 0; k < c.groups[g].size(); ++k) {
        EXPECT_EQ(groups[g].meshFilters[k].get(), parts.holders[static_cast<size_t>(c.groups[g][k])]);
        vertices += c.sizes[static_cast<size_t>(c.groups[g][k])];
      }
      EXPECT_EQ(groups[g].vertCount, vertices);
      // A fan has one normal per vertex, so both counts are the same.
      EXPECT_EQ(groups[g].normCount, vertices);
      // triCount counts indices, not triangles. Each fan has two triangles fewer than vertices, so
      // four parts of 2000 give 3 × (8000 - 8) = 23976.
      EXPECT_EQ(groups[g].triCount, 3 * (vertices - 2 * static_cast<int>(c.groups[g].size())));
    }
    // An empty material list is allowed, and with no groups there must be no renderer.
    const auto made = game::MergeMeshGroups(*parts.owner, groups, {});
    EXPECT_EQ(made.size(), c.groups.size()) << "one skinned renderer per group";
  }
}

TEST(MeshMerging, EachPartIsABoneInOrderAndDrawsWhereItsOwnPartIs) {
  Parts parts({300, 200, 100, 50});
  const auto groups = game::GroupMeshes(parts.holders);
  // The materials come from the fourth part alone and serve the whole merged mesh.
  const auto made = game::MergeMeshGroups(*parts.owner, groups, game::MaterialsUnder(parts.holders[3]->entity()));
  ASSERT_EQ(made.size(), 1u);
  engine::SkinnedMeshRenderer& smr = *made[0];
  const engine::Mesh& merged = *smr.mesh;
  ASSERT_EQ(smr.bones.size(), 4u);
  EXPECT_EQ(smr.materials.size(), 2u) << "the rear part's two materials";
  EXPECT_FALSE(smr.castShadows);
  // 300 + 200 + 100 + 50: vertices are appended, not shared between parts.
  EXPECT_EQ(merged.vertexCount(), 650);
  EXPECT_EQ(merged.subMeshCount(), 2);
  EXPECT_EQ(merged.bindPoses().size(), 4u);
  // Indices of part k point into part k's own vertices.
  size_t at = 0;
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(smr.bones[k].get(), &parts.holders[k]->entity()) << "bone " << k;
    // Left on, the part would be drawn twice, once by itself and once in the merged mesh.
    EXPECT_FALSE(parts.holders[k]->enabled()) << "the part's own renderer is off";
    // The counter runs on across parts, so vertices 0 to 299 must belong to bone 0, 300 to 499 to
    // bone 1, and so on.
    for (int i = 0; i < parts.holders[k]->mesh->vertexCount(); ++i, ++at)
      EXPECT_EQ(merged.boneWeights()[at].bone[0], static_cast<int>(k));
  }
  for (int s = 0; s < 2; ++s) {
    const std::vector<uint32_t> tris = merged.GetTriangles(s);
    for (size_t t = 0; t < tris.size(); t += 3) {
      // Part 1's indices have to be moved by 300, part 2's by 500. An offset that makes a triangle
      // straddle two parts shows up here as mixed bones.
      const int bone = merged.boneWeights()[tris[t]].bone[0];
      EXPECT_EQ(merged.boneWeights()[tris[t + 1]].bone[0], bone);
      EXPECT_EQ(merged.boneWeights()[tris[t + 2]].bone[0], bone);
    }
  }
  // A part that turns takes its vertices along.
  parts.holders[2]->transform().SetLocalRotation(core::Euler({0.0f, 90.0f, 30.0f}));
  // The skin matrices have to be refreshed after the turn; the values read below come from them.
  smr.UpdateSkin();
  at = 0;
  for (size_t k = 0; k < 4; ++k) {
    const engine::Mesh& own = *parts.holders[k]->mesh;
    for (int i = 0; i < own.vertexCount(); ++i, ++at) {
      // The reference is the part's own mesh, which merging leaves in place, under its current
      // transform.
      const core::Vec3 expected = parts.holders[k]->transform().TransformPoint(own.vertices()[static_cast<size_t>(i)]);
      // The bone's matrix must undo the pose at merging and apply the present one, so a wrong bind
      // pose fails here even if the bone is right.
      const core::Vec3 drawn = core::Vec3(smr.skin()[k] * core::Vec4(merged.vertices()[at], 1.0f));
      ASSERT_LT(glm::length(drawn - expected), 1e-4f) << "part " << k << " vertex " << i;
    }
  }
}

TEST(MeshMerging, WheelMergerReplacesItsRenderersOnASecondCall) {
  Parts parts({100, 100, 100, 100});
  auto& merger = parts.owner->AddComponent<game::WheelMeshMerger>();
  const std::array<engine::Entity*, 4> wheels = {&parts.holders[0]->entity(), &parts.holders[1]->entity(),
                                                 &parts.holders[2]->entity(), &parts.holders[3]->entity()};
  merger.CombineWheelMeshes(wheels);
  // The second call follows without a frame in between and with the parts' renderers already off.
  // It must still find all four, replace the first merged renderer and rebuild the list, giving 4
  // entries and not 8.
  merger.CombineWheelMeshes(wheels);
  EXPECT_EQ(parts.owner->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).size(), 1u);
  EXPECT_EQ(merger.meshFilters.size(), 4u);
  EXPECT_TRUE(merger.smr);
}

TEST(MeshMerging, MeshesToSkinnedMeshWithAnEmptyListRemovesItself) {
  engine::TestWorld world;
  engine::Entity& e = world.Create("Scenery");
  // Nothing is added to its list, so there is nothing to merge.
  e.AddComponent<game::MeshesToSkinnedMesh>();
  // The component needs a frame to start and take itself off the entity.
  world.Advance(1);
  EXPECT_EQ(e.GetComponent<game::MeshesToSkinnedMesh>(), nullptr);
  EXPECT_TRUE(e.GetComponentsInChildren<engine::SkinnedMeshRenderer>(true).empty());
}

}  // namespace
