/*
 * Keeps a material's shader choice and its named colour, float and texture values. Each value type
 * has its own list, written through Put and read through Get, so a setter creates a property on
 * first use and a getter falls back when the name is absent. Choosing a shader also resets the
 * draw queue.
 */
#include "engine/render/Material.h"

#include "core/Log.h"

namespace engine {

namespace {

// Overwrites the entry of this name or appends one, so a name occurs at most once per list.
template <class P, class V>
void Put(std::vector<Material::Property<P>>& list, std::string_view name, V&& value) {
  for (auto& p : list) {
    if (p.name == name) {
      p.value = std::forward<V>(value);
      return;
    }
  }
  list.push_back({std::string(name), std::forward<V>(value)});
}

// The pointer aims into the list, and a later Put that appends may move the entries, so the
// getters copy the value at once.
template <class P>
const P* Get(const std::vector<Material::Property<P>>& list, std::string_view name) {
  for (const auto& p : list) {
    if (p.name == name) return &p.value;
  }
  return nullptr;
}

}  // namespace

Material::Material(std::string_view shaderName) { SetShader(shaderName); }

void Material::SetShader(std::string_view shaderName) {
  struct Entry {
    std::string_view name;
    ShaderKind kind;
  };
  static constexpr Entry kShaders[] = {{"Standard", ShaderKind::Standard},
                                       {"Transparent/Diffuse", ShaderKind::TransparentDiffuse},
                                       {"Unlit", ShaderKind::Unlit},
                                       {"Particles", ShaderKind::Particles},
                                       {"UI", ShaderKind::UI}};
  shader_ = ShaderKind::Standard;
  shaderName_ = "Standard";
  bool found = false;
  for (const auto& e : kShaders) {
    if (e.name == shaderName) {
      shader_ = e.kind;
      shaderName_ = std::string(e.name);
      found = true;
    }
  }
  if (!found) core::Log::Warning("Unknown shader \"" + std::string(shaderName) + "\"; using Standard");
  // This replaces a queue set earlier, so a custom renderQueue has to be assigned after SetShader.
  renderQueue = transparent() ? 3000 : 2000;
}

void Material::SetColor(std::string_view property, Color value) { Put(colors_, property, value); }
Color Material::GetColor(std::string_view property, Color fallback) const {
  const Color* c = Get(colors_, property);
  return c ? *c : fallback;
}
void Material::SetFloat(std::string_view property, float value) { Put(floats_, property, value); }
float Material::GetFloat(std::string_view property, float fallback) const {
  const float* f = Get(floats_, property);
  return f ? *f : fallback;
}
void Material::SetTexture(std::string_view property, std::shared_ptr<Texture> texture) {
  Put(textures_, property, std::move(texture));
}
std::shared_ptr<Texture> Material::GetTexture(std::string_view property) const {
  const auto* t = Get(textures_, property);
  return t ? *t : nullptr;
}
bool Material::HasProperty(std::string_view property) const {
  // A texture stored as null still counts, because Get returns the address of its entry.
  return Get(colors_, property) || Get(floats_, property) || Get(textures_, property);
}

}  // namespace engine
