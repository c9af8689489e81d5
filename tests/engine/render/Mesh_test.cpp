/*
 * Checks that a partial vertex write changes and marks just the vertices and streams it was given,
 * and that a write which does not fit changes nothing and logs a message. Both tests clear the
 * dirty state first, so what they read back comes from the writes alone.
 */
#include "engine/render/Mesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Log.h"

namespace engine {
namespace {

TEST(MeshWriteVertexRange, WritesAndMarksOnlyTheRangeAndWidensTheBounds) {
  auto mesh = Mesh::CreateSphere(1.0f, 16, 12);
  mesh->ClearDirty();
  const std::vector<core::Vec3> before = mesh->vertices();
  const std::vector<core::Vec3> positions = {{0, 3, 0}, {0.1f, 0.2f, 0.3f}};
  const std::vector<core::Vec3> normals = {{1, 0, 0}, {0, 0, 1}};
  mesh->WriteVertexRange(20, positions, normals);
  EXPECT_EQ(mesh->vertices()[20], positions[0]);
  EXPECT_EQ(mesh->vertices()[21], positions[1]);
  EXPECT_EQ(mesh->normals()[21], normals[1]);
  EXPECT_EQ(mesh->vertices()[19], before[19]);
  EXPECT_EQ(mesh->vertices()[22], before[22]);
  EXPECT_EQ(mesh->dirtyStreams(), unsigned(kStreamPositions | kStreamNormals));
  EXPECT_EQ(mesh->dirtyFirst(), 20);
  // The end is exclusive: two vertices written from 20 give 20 + 2 = 22.
  EXPECT_EQ(mesh->dirtyEnd(), 22);
  EXPECT_FLOAT_EQ(mesh->bounds().max().y, 3.0f);
  EXPECT_FLOAT_EQ(mesh->bounds().min().y, -1.0f);

  // Drops the normals flag left by the first write, which would hide whether this one sets it.
  mesh->ClearDirty();
  mesh->WriteVertexRange(0, std::vector<core::Vec3>{{0, 0, 0}});
  EXPECT_EQ(mesh->dirtyStreams(), unsigned(kStreamPositions)) << "no normals given: none marked";
}

TEST(MeshWriteVertexRange, RefusesARangeOutsideTheMesh) {
  core::LogCapture log;
  auto mesh = Mesh::CreateCube(1.0f);
  mesh->ClearDirty();
  const std::vector<core::Vec3> before = mesh->vertices();
  const std::vector<core::Vec3> two = {{9, 9, 9}, {9, 9, 9}};
  // Only the second entry falls past the end, yet the first must not be written either.
  mesh->WriteVertexRange(mesh->vertexCount() - 1, two);
  mesh->WriteVertexRange(-1, two);
  // The range fits here; two positions against one normal get it refused.
  mesh->WriteVertexRange(0, two, std::vector<core::Vec3>{{0, 1, 0}});
  EXPECT_EQ(mesh->vertices(), before);
  EXPECT_EQ(mesh->dirtyStreams(), 0u);
  EXPECT_EQ(log.Count("engine misuse: Mesh::WriteVertexRange: range outside the mesh or streams of different lengths"),
            3);
}

}  // namespace
}  // namespace engine
