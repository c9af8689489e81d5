// Loading meshes and materials from the project's JSON formats.
#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <string_view>

#include "core/Log.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

namespace {

// What a mesh file holds, read either way below.
struct MeshFile {
  std::vector<float> vertices, normals, uv, colors;
  std::vector<std::vector<uint32_t>> submeshes;
};

// Mesh files are mostly long flat arrays of numbers, which a general JSON reader turns into a
// tree of values first. This narrow reader takes exactly the mesh format (its five keys,
// numbers, no escapes) straight into arrays, each number read as a double and then made a
// float as the general reader does, so both give the same mesh. Anything else - another key,
// a stray value, a syntax error - says no, and the general reader takes the file, with its
// messages.
class MeshFileReader {
 public:
  explicit MeshFileReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Read(MeshFile& out) {
    if (!Take('{')) return false;
    if (Take('}')) return AtEnd();
    do {
      std::string_view key;
      if (!Key(key) || !Take(':')) return false;
      bool ok = false;
      if (key == "vertices")
        ok = Numbers(out.vertices);
      else if (key == "normals")
        ok = Numbers(out.normals);
      else if (key == "uv")
        ok = Numbers(out.uv);
      else if (key == "colors")
        ok = Numbers(out.colors);
      else if (key == "submeshes")
        ok = Submeshes(out.submeshes);
      if (!ok) return false;
    } while (Take(','));
    return Take('}') && AtEnd();
  }

 private:
  void Skip() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }
  bool Take(char c) {
    Skip();
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }
  bool AtEnd() {
    Skip();
    return p_ == end_;
  }
  bool Key(std::string_view& key) {
    if (!Take('"')) return false;
    const char* start = p_;
    while (p_ < end_ && *p_ != '"') {
      if (*p_ == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    key = std::string_view(start, static_cast<size_t>(p_ - start));
    ++p_;
    return true;
  }
  template <class F>
  bool Array(F&& element) {
    if (!Take('[')) return false;
    if (Take(']')) return true;
    do {
      Skip();
      if (!element()) return false;
    } while (Take(','));
    return Take(']');
  }
  bool Numbers(std::vector<float>& out) {
    out.clear();
    return Array([&] {
      // JSON numbers only: from_chars would also take "inf" and "nan".
      if (p_ == end_ || (*p_ != '-' && (*p_ < '0' || *p_ > '9'))) return false;
      double v = 0.0;
      const auto [next, error] = std::from_chars(p_, end_, v);
      if (error != std::errc() || next == p_) return false;
      p_ = next;
      out.push_back(static_cast<float>(v));
      return true;
    });
  }
  bool Submeshes(std::vector<std::vector<uint32_t>>& out) {
    out.clear();
    return Array([&] {
      out.emplace_back();
      return Array([&] {
        uint64_t v = 0;
        const auto [next, error] = std::from_chars(p_, end_, v);
        // Only plain whole numbers: "1.0" or "1e2" are the general reader's to judge.
        if (error != std::errc() || next == p_ || (next < end_ && (*next == '.' || *next == 'e' || *next == 'E')) ||
            v > 0xFFFFFFFFull) {
          return false;
        }
        p_ = next;
        out.back().push_back(static_cast<uint32_t>(v));
        return true;
      });
    });
  }

  const char* p_;
  const char* end_;
};

// The general reader's way, with its messages for whatever the file has wrong, in the order
// the keys are checked: each array's numbers and size, then the submeshes.
bool FromJson(const Json& doc, const std::string& name, MeshFile& out) {
  auto numbers = [&](const char* key, size_t group, std::vector<float>& to) {
    if (!doc.contains(key)) return true;
    const Json& a = doc[key];
    if (!a.is_array() || a.size() % group != 0) {
      core::Log::Error(name + ": \"" + key + "\" must be a flat number array of " + std::to_string(group) + "s");
      return false;
    }
    for (const Json& v : a) {
      if (!v.is_number()) {
        core::Log::Error(name + ": \"" + key + "\" holds a non-number");
        return false;
      }
      to.push_back(v.get<float>());
    }
    return true;
  };
  if (!numbers("vertices", 3, out.vertices) || !numbers("normals", 3, out.normals) || !numbers("uv", 2, out.uv) ||
      !numbers("colors", 4, out.colors)) {
    return false;
  }
  const Json subs = doc.value("submeshes", Json::array());
  const bool nested =
      subs.is_array() && std::all_of(subs.begin(), subs.end(), [](const Json& s) { return s.is_array(); });
  if (!nested) {
    core::Log::Error(name + ": \"submeshes\" must be an array of index arrays");
    return false;
  }
  for (size_t i = 0; i < subs.size(); ++i) {
    out.submeshes.emplace_back();
    for (const Json& index : subs[i]) {
      // Not a whole number, or past any vertex list: the vertex check below names it.
      const bool whole = index.is_number_unsigned() && index.get<uint64_t>() <= 0xFFFFFFFFull;
      out.submeshes.back().push_back(whole ? index.get<uint32_t>() : 0xFFFFFFFFu);
    }
  }
  return true;
}

template <class V, int N>
bool Group(const std::vector<float>& flat, const char* key, const std::string& name, std::vector<V>& out) {
  if (flat.size() % N != 0) {
    core::Log::Error(name + ": \"" + key + "\" must be a flat number array of " + std::to_string(N) + "s");
    return false;
  }
  out.resize(flat.size() / N);
  for (size_t i = 0; i < out.size(); ++i) {
    for (int k = 0; k < N; ++k) reinterpret_cast<float*>(&out[i])[k] = flat[i * N + static_cast<size_t>(k)];
  }
  return true;
}

}  // namespace

std::shared_ptr<Mesh> AssetLoader<Mesh>::Load(const std::filesystem::path& file, const std::string& displayName) {
  std::optional<std::string> text = ReadTextFile(file, displayName);
  if (!text) return nullptr;
  MeshFile data;
  if (!MeshFileReader(*text).Read(data)) {
    data = {};
    std::optional<Json> doc = ReadJsonFile(file, displayName);
    if (!doc || !doc->is_object()) return nullptr;
    if (!FromJson(*doc, displayName, data)) return nullptr;
  }
  std::vector<core::Vec3> positions, normals;
  std::vector<core::Vec2> uv;
  std::vector<Color> colors;
  if (!Group<core::Vec3, 3>(data.vertices, "vertices", displayName, positions) ||
      !Group<core::Vec3, 3>(data.normals, "normals", displayName, normals) ||
      !Group<core::Vec2, 2>(data.uv, "uv", displayName, uv) ||
      !Group<Color, 4>(data.colors, "colors", displayName, colors)) {
    return nullptr;
  }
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
  for (size_t i = 0; i < data.submeshes.size(); ++i) {
    const std::vector<uint32_t>& tri = data.submeshes[i];
    for (uint32_t index : tri) {
      if (index >= positions.size()) {
        core::Log::Error(displayName + ": submesh " + std::to_string(i) + " has an index outside the vertices");
        return nullptr;
      }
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
  std::string shader = "Standard";
  if (auto it = doc->find("shader"); it != doc->end()) {
    if (it->is_string()) {
      shader = it->get<std::string>();
    } else {
      core::Log::Error(displayName + ": shader: expected a shader name, found " + detail::JsonKind(*it));
    }
  }
  auto m = std::make_shared<Material>(shader);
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
