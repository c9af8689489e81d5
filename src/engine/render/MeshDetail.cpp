#include "engine/render/MeshDetail.h"

#include <meshoptimizer.h>

#include <algorithm>

namespace engine {
namespace {

// Each level aims at this share of the triangles of the one before it.
constexpr float kLevelShare = 0.5f;
// A level that keeps more than this share of the one before is not worth its memory.
constexpr float kWorthwhileShare = 0.8f;
constexpr int kMaxLevels = 4;
// The largest stray any level may have, as a share of the mesh's size.
constexpr float kMaxRelativeError = 0.05f;

// One submesh simplified towards `target` indices; its stray (relative) goes to `error`.
std::vector<uint32_t> Simplify(const Mesh& mesh, const std::vector<uint32_t>& source, size_t target, float& error) {
  std::vector<uint32_t> out(source.size());
  float stray = 0.0f;
  // Borders stay put: a submesh meets the next one there, and they must not part.
  const size_t n =
      meshopt_simplify(out.data(), source.data(), source.size(), &mesh.vertices()[0].x, mesh.vertices().size(),
                       sizeof(core::Vec3), target, kMaxRelativeError, meshopt_SimplifyLockBorder, &stray);
  out.resize(n);
  error = std::max(error, stray);
  return out;
}

}  // namespace

void EnsureDetailLevels(Mesh& mesh) {
  if (!mesh.detailOpen()) return;
  const size_t triangles = mesh.indices().size() / 3;
  if (triangles < static_cast<size_t>(kDetailMinTriangles) || mesh.vertexCount() == 0) {
    mesh.SetDetailLevels({}, {});
    return;
  }
  const float scale = meshopt_simplifyScale(&mesh.vertices()[0].x, mesh.vertices().size(), sizeof(core::Vec3));
  std::vector<std::vector<uint32_t>> full(static_cast<size_t>(mesh.subMeshCount()));
  for (int i = 0; i < mesh.subMeshCount(); ++i) full[static_cast<size_t>(i)] = mesh.GetTriangles(i);
  const auto base = static_cast<uint32_t>(mesh.indices().size());
  size_t previousCount = mesh.indices().size();
  float share = 1.0f;
  std::vector<DetailLevel> levels;
  std::vector<uint32_t> indices;
  for (int level = 0; level < kMaxLevels; ++level) {
    share *= kLevelShare;
    DetailLevel d;
    const size_t levelStart = indices.size();
    d.whole.indexStart = base + static_cast<uint32_t>(levelStart);
    float error = 0.0f;
    // Every level is made from the full mesh, so its measured stray is against the full surface.
    for (const std::vector<uint32_t>& sub : full) {
      const size_t target = static_cast<size_t>(static_cast<float>(sub.size() / 3) * share) * 3;
      const std::vector<uint32_t> coarse = sub.size() >= 3 ? Simplify(mesh, sub, target, error) : sub;
      d.subMeshes.push_back({base + static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(coarse.size())});
      indices.insert(indices.end(), coarse.begin(), coarse.end());
    }
    const size_t count = indices.size() - levelStart;
    if (static_cast<float>(count) > static_cast<float>(previousCount) * kWorthwhileShare) {
      indices.resize(levelStart);  // the error bound stops it: coarser is not to be had
      break;
    }
    d.whole.indexCount = static_cast<uint32_t>(count);
    d.error = error * scale;
    levels.push_back(std::move(d));
    previousCount = count;
  }
  mesh.SetDetailLevels(std::move(levels), std::move(indices));
}

int ChooseDetailLevel(const Mesh& mesh, float scale, float pixelsPerMetre) {
  const std::vector<DetailLevel>& levels = mesh.detailLevels();
  for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i) {
    if (levels[static_cast<size_t>(i)].error * scale * pixelsPerMetre <= kDetailMaxScreenError) return i;
  }
  return -1;
}

}  // namespace engine
