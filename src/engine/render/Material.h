#pragma once
// A shader plus named colour, float and texture properties. Shaders:
//   "Standard"             lit opaque; also the car paint: _Color0 (base paint), _Color1
//                          (highlight where the surface faces the eye), _Color2 (shade at
//                          grazing angles), _DecalTex2 tinted by _DecalColor1, _Damage (0..1 grime)
//   "Transparent/Diffuse"  lit, see-through by _Color's alpha (and _MainTex alpha); _DecalTex2
//                          tinted by _DecalColor1 drawn over it, opaque where the decal is
//   "Unlit"                _Color × _MainTex, no lighting
//   "Particles"            vertex colour × _MainTex, alpha blended, camera-facing quads
// Common: _Color (tint), _MainTex, _Glossiness (0..1 highlight sharpness and strength),
// _TwoSided (1: both sides drawn, the back lit as seen, for shells the eye may be inside).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Resources.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace engine {

enum class ShaderKind { Standard, TransparentDiffuse, Unlit, Particles, UI };

class Material {
 public:
  explicit Material(std::string_view shaderName = "Standard");
  Material(const Material&) = default;

  std::string name = "Material";
  const std::string& shaderName() const { return shaderName_; }
  // Unknown names log a warning and use "Standard".
  void SetShader(std::string_view shaderName);
  ShaderKind shader() const { return shader_; }
  bool transparent() const {
    return shader_ == ShaderKind::TransparentDiffuse || shader_ == ShaderKind::Particles || shader_ == ShaderKind::UI;
  }

  void SetColor(std::string_view property, Color value);
  // The property's value, or `fallback` when the material has none.
  Color GetColor(std::string_view property, Color fallback = Color::White()) const;
  void SetFloat(std::string_view property, float value);
  float GetFloat(std::string_view property, float fallback = 0.0f) const;
  void SetTexture(std::string_view property, std::shared_ptr<Texture> texture);
  std::shared_ptr<Texture> GetTexture(std::string_view property) const;
  bool HasProperty(std::string_view property) const;

  // The main tint, "_Color".
  Color color() const { return GetColor("_Color"); }
  void SetColor(Color value) { SetColor("_Color", value); }
  std::shared_ptr<Texture> mainTexture() const { return GetTexture("_MainTex"); }
  void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }

  // Later queues draw later; transparent shaders default to 3000, opaque to 2000.
  int renderQueue = 2000;

  template <class P>
  struct Property {
    std::string name;
    P value;
  };
  const std::vector<Property<Color>>& colors() const { return colors_; }
  const std::vector<Property<float>>& floats() const { return floats_; }
  const std::vector<Property<std::shared_ptr<Texture>>>& textures() const { return textures_; }

 private:
  std::string shaderName_;
  ShaderKind shader_ = ShaderKind::Standard;
  std::vector<Property<Color>> colors_;
  std::vector<Property<float>> floats_;
  std::vector<Property<std::shared_ptr<Texture>>> textures_;
};

// Materials load from JSON: {"shader": "Standard", "colors": {"_Color": [r, g, b, a]},
// "floats": {"_Glossiness": 0.5}, "textures": {"_MainTex": "Textures/Road"}}.

template <>
struct AssetLoader<Material> {
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 2> kExtensions = {".mat.json", ".json"};
  static std::shared_ptr<Material> Load(const std::filesystem::path& file, const std::string& displayName);
};

}  // namespace engine
