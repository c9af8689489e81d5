#pragma once
// The customization options data asset ("DataAssets/CarCustomization"): the paint list,
// the wheel list, the upgrade levels and the textures race numbers are painted from.
// Loaded once by the application shell before the car catalogue.
#include <memory>
#include <string>
#include <vector>

#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/render/Color.h"
#include "engine/render/Texture.h"

namespace game {

struct ColorOption {
  engine::Color color;                       // the paint (RGBA)
  int unlockPrice = 0;                       // coins to unlock it in the paint screen, typical 0-2000
  engine::AssetRef<engine::Texture> sprite;  // swatch shown by the screens (may be null)

  template <class V>
  void Visit(V& v) {
    v("color", color);
    v("unlockPrice", unlockPrice);
    v("sprite", sprite);
  }
};

struct WheelOption {
  engine::AssetRef<engine::EntityTemplate> wheelTemplate;  // wheel model built at radius 1, scaled to the wheel
  int unlockPrice = 0;                                     // coins to unlock it, typical 0-3000
  engine::AssetRef<engine::Texture> image;                 // picture for the wheel screen (may be null)

  template <class V>
  void Visit(V& v) {
    v("template", wheelTemplate);
    v("unlockPrice", unlockPrice);
    v("image", image);
  }
};

// One upgrade level; level 0 is the stock car.
struct Upgrade {
  float topSpeedMultiplier = 1.0f;                   // multiplies maxspeed (ratio), typical 1-1.2
  float accelerationMultiplier = 1.0f;               // multiplies engineTorque (ratio), typical 1-1.4
  float tractionMultiplier = 1.0f;                   // multiplies tractionHelperStrength (ratio), typical 1-1.3
  float steerHelperMultiplier = 1.0f;                // multiplies steerHelperAngularVelStrength (ratio), typical 1-1.3
  float wheightMultiplier = 1.0f;                    // multiplies the body mass (ratio), typical 0.9-1
  int cost = 100;                                    // coins to buy the level, typical 100-5000
  engine::AssetRef<engine::EntityTemplate> chassis;  // chassis model of this level

  template <class V>
  void Visit(V& v) {
    v("topSpeedMultiplier", topSpeedMultiplier);
    v("accelerationMultiplier", accelerationMultiplier);
    v("tractionMultiplier", tractionMultiplier);
    v("steerHelperMultiplier", steerHelperMultiplier);
    v("wheightMultiplier", wheightMultiplier);
    v("cost", cost);
    v("chassis", chassis);
  }
};

class CarCustomization {
 public:
  static constexpr const char* kResourcePath = "DataAssets/CarCustomization";

  std::vector<ColorOption> colors;  // paint list; entry 0 is every slot's default and the skid colour
  std::vector<WheelOption> wheels;  // wheel list; entry 0 is the default wheel
  engine::AssetRef<engine::Texture> sponsorTextureOriginal;  // blank decal copied for each opponent's number
  engine::AssetRef<engine::Texture> sponsorTexturePlayer;    // the player's decal
  std::vector<engine::AssetRef<engine::Texture>> digits;     // one image per digit value 0..9
  core::Vec2 numberCoords{0.42f, 0.97f};         // upright number's corner as fractions of the decal's width, height
  core::Vec2 numberCoordsFlipped{0.42f, 0.48f};  // rotated copy's position (only y is used)
  int digitTexWidth = 32;                        // width of one digit cell (px), typical 32
  int digitTexHeight = 64;                       // height of one digit cell (px), typical 64
  std::vector<Upgrade> upgrades;                 // index = level; level 0 is the stock car

  template <class V>
  void Visit(V& v) {
    v("colors", colors);
    v("wheels", wheels);
    v("sponsorTextureOriginal", sponsorTextureOriginal);
    v("sponsorTexturePlayer", sponsorTexturePlayer);
    v("digits", digits);
    v("numberCoords", numberCoords);
    v("numberCoordsFlipped", numberCoordsFlipped);
    v("digitTexWidth", digitTexWidth);
    v("digitTexHeight", digitTexHeight);
    v("upgrades", upgrades);
  }

  // The loaded asset; when none is held, the first loaded asset of this type.
  static CarCustomization* I();
  // Loads the asset (unloading a held one first); adds OnQuit to the shell's quit event
  // when the shell exists; uploads the player's decal again.
  static void InitializeFromDefault();
  // Unloads the asset, as the catalogue does at quit.
  static void OnQuit();

  // Entry i, or entry 0 (with the error logged) when i is outside the list; null when empty.
  const ColorOption* Color(int i) const;
  const WheelOption* Wheel(int i) const;
  const Upgrade* Level(int i) const;
  // Colour i's value, colour 0's when i is outside the list, white when there are none.
  engine::Color ColorAt(int i) const;

  engine::Color GetRandomColor() const;
  // The first entry equal to c; 0 with "Couldn't find Color" logged when none is.
  int GetColorIndex(engine::Color c) const;

  // A copy of the blank decal with the three digits painted on both sides.
  std::shared_ptr<engine::Texture> GetAITexture(int d1, int d2, int d3) const;
  // Paints digit n into number slot i of tex (upright and rotated copies); returns tex.
  engine::Texture* ApplyAINumber(int slot, int digit, engine::Texture* tex) const;
  // Uploads the player's decal again (the race number screen calls it per changed digit).
  void ApplyPlayerNumber(int slot, int digit) const;

 private:
  static inline engine::LoadedAsset<CarCustomization> instance_;
};

}  // namespace game
