// Prepares the vertex groups of deformable meshes, stored beside each mesh so that cars
// need not group their vertices when they are created:
//   deformgroups ASSETS_DIR MESH...   (resource paths, e.g. Meshes/Cars/SedanBody)
// writes ASSETS_DIR/MESH.groups.json for each.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "damage/DeformGroups.h"
#include "engine/data/Resources.h"
#include "engine/render/Mesh.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s ASSETS_DIR MESH...\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  engine::Resources::SetRoot(root);
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    auto mesh = engine::Resources::Load<engine::Mesh>(path);
    if (!mesh) return 1;
    const game::DeformGroups groups = game::GroupVertices(mesh->vertices());
    const nlohmann::json doc = {{"vertexCount", groups.vertexCount},
                                {"positionsHash", groups.positionsHash},
                                {"groupStarts", groups.groupStarts},
                                {"vertIndices", groups.vertIndices}};
    const std::filesystem::path file = root / (path + ".groups.json");
    std::ofstream out(file, std::ios::binary);
    out << doc.dump() << "\n";
    if (!out) {
      std::fprintf(stderr, "deformgroups: cannot write %s\n", file.c_str());
      return 1;
    }
  }
  std::printf("deformgroups: prepared %d meshes\n", argc - 2);
  return 0;
}
