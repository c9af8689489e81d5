// Loading meshes and materials from the project's JSON formats.
#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

namespace {

template <class V, int N>
std::vector<V> Flat(const Json& doc, const char* key, const std::string& name, bool& ok) {
  std::vector<V> out;
  if (!doc.contains(key)) return out;
  const Json& a = doc[key];
  if (!a.is_array() || a.size() % N != 0) {
    core::Log::Error(name + ": \"" + key + "\" must be a flat number array of " + std::to_string(N) + "s");
    ok = false;
    return out;
  }
  for (size_t i = 0; i < a.size(); i += N) {
    V v{};
    for (int k = 0; k < N; ++k) {
      if (!a[i + static_cast<size_t>(k)].is_number()) {
        core::Log::Error(name + ": \"" + key + "\" holds a non-number");
        ok = false;
        return {};
      }
      reinterpret_cast<float*>(&v)[k] = a[i + static_cast<size_t>(k)].get<float>();
    }
    out.push_back(v);
  }
  return out;
}

}  // namespace

std::shared_ptr<Mesh> AssetLoader<Mesh>::Load(const std::filesystem::path& file, const std::string& displayName) {
  std::optional<Json> doc = ReadJsonFile(file, displayName);
  if (!doc || !doc->is_object()) return nullptr;
  bool ok = true;
  auto positions = Flat<core::Vec3, 3>(*doc, "vertices", displayName, ok);
  auto normals = Flat<core::Vec3, 3>(*doc, "normals", displayName, ok);
  auto uv = Flat<core::Vec2, 2>(*doc, "uv", displayName, ok);
  auto colors = Flat<Color, 4>(*doc, "colors", displayName, ok);
  if (!ok) return nullptr;
  auto mesh = std::make_shared<Mesh>(displayName);
  mesh->SetVertices(positions);
  auto sized = [&](size_t n, const char* what) {
    if (n != 0 && n != positions.size()) {
      core::Log::Error(displayName + ": \"" + what + "\" does not match the vertex count");
      return false;
    }
    return n != 0;
  };
  if (sized(uv.size(), "uv")) mesh->SetUv(uv);
  if (sized(colors.size(), "colors")) mesh->SetColors(colors);
  const Json subs = doc->value("submeshes", Json::array());
  for (size_t i = 0; i < subs.size(); ++i) {
    std::vector<uint32_t> tri;
    for (const Json& index : subs[i]) {
      if (!index.is_number_unsigned() || index.get<uint32_t>() >= positions.size()) {
        core::Log::Error(displayName + ": submesh " + std::to_string(i) + " has an index outside the vertices");
        return nullptr;
      }
      tri.push_back(index.get<uint32_t>());
    }
    if (tri.size() % 3 != 0) {
      core::Log::Error(displayName + ": submesh " + std::to_string(i) + " is not whole triangles");
      return nullptr;
    }
    mesh->SetTriangles(tri, static_cast<int>(i));
  }
  if (sized(normals.size(), "normals")) {
    mesh->SetNormals(normals);
  } else {
    mesh->RecalculateNormals();
  }
  mesh->RecalculateTangents();
  // An authored shape keeps its form (dents move it a little): far views may draw it coarser.
  mesh->AllowDetailLevels();
  return mesh;
}

std::shared_ptr<Material> AssetLoader<Material>::Load(const std::filesystem::path& file,
                                                      const std::string& displayName) {
  std::optional<Json> doc = ReadJsonFile(file, displayName);
  if (!doc || !doc->is_object()) return nullptr;
  auto m = std::make_shared<Material>(doc->value("shader", std::string("Standard")));
  m->name = displayName;
  ReadContext ctx(displayName);
  const Json colorsList = doc->value("colors", Json::object());  // named: items() must not outlive it
  for (const auto& [key, value] : colorsList.items()) {
    Color c;
    ctx.Push(key);
    if (ReadValue(c, value, ctx)) m->SetColor(key, c);
    ctx.Pop();
  }
  const Json floatsList = doc->value("floats", Json::object());  // named: items() must not outlive it
  for (const auto& [key, value] : floatsList.items()) {
    if (value.is_number()) {
      m->SetFloat(key, value.get<float>());
    } else {
      core::Log::Error(displayName + ": float property " + key + " is not a number");
    }
  }
  const Json texturesList = doc->value("textures", Json::object());  // named: items() must not outlive it
  for (const auto& [key, value] : texturesList.items()) {
    if (!value.is_string()) continue;
    if (auto tex = Resources::Load<Texture>(value.get<std::string>())) m->SetTexture(key, tex);
  }
  if (doc->contains("renderQueue") && (*doc)["renderQueue"].is_number_integer())
    m->renderQueue = (*doc)["renderQueue"].get<int>();
  return m;
}

}  // namespace engine
