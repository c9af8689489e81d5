/*
 * Holds the loaded customization asset, looks up its lists with fallbacks for bad indices, and
 * paints race numbers onto decals. InitializeFromDefault has to load the asset before the lookups
 * have data, and OnQuit releases it. GetAITexture copies the blank decal and calls ApplyAINumber
 * once per digit, which writes each digit twice: upright, and turned by half a circle.
 */
#include "data/CarCustomization.h"

#include "core/Log.h"
#include "core/Random.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"

namespace game {

namespace {
// The result points into the list itself, so it stays valid only while the asset is loaded and the
// list is not resized. An empty list has no entry 0 to fall back on, which is why it is handled
// before the range check.
template <class T>
const T* EntryOrFirst(const std::vector<T>& list, int i, const char* what) {
  if (list.empty()) {
    core::Log::Error(std::string("The customization data has no ") + what);
    return nullptr;
  }
  if (i < 0 || i >= static_cast<int>(list.size())) {
    core::Log::Error(std::string("No ") + what + " entry " + std::to_string(i) + "; using entry 0");
    return &list.front();
  }
  return &list[static_cast<size_t>(i)];
}

// Writes only inside the texture: a number placed near an edge is cut off rather than
// wrapped around onto the far side.
void PutPixel(engine::Texture& tex, int x, int y, engine::Color c) {
  if (x < 0 || y < 0 || x >= tex.width() || y >= tex.height()) return;
  tex.SetPixel(x, y, c);
}
}  // namespace

CarCustomization* CarCustomization::I() { return instance_.Get(); }

void CarCustomization::InitializeFromDefault() {
  CarCustomization* loaded = instance_.Reload(kResourcePath);
  if (Utility* shell = Utility::Existing()) shell->onQuit.Add(&CarCustomization::OnQuit);
  if (loaded != nullptr && loaded->sponsorTexturePlayer) loaded->sponsorTexturePlayer->Apply();
}

void CarCustomization::OnQuit() { instance_.Unload(); }

const ColorOption* CarCustomization::Color(int i) const { return EntryOrFirst(colors, i, "colour"); }
const WheelOption* CarCustomization::Wheel(int i) const { return EntryOrFirst(wheels, i, "wheel"); }
const Upgrade* CarCustomization::Level(int i) const { return EntryOrFirst(upgrades, i, "upgrade level"); }

engine::Color CarCustomization::ColorAt(int i) const {
  const ColorOption* c = Color(i);
  return c != nullptr ? c->color : engine::Color::White();
}

engine::Color CarCustomization::GetRandomColor() const {
  // ColorAt(0) on an empty list logs the missing data and yields white.
  if (colors.empty()) return ColorAt(0);
  return colors[static_cast<size_t>(core::Random::Range(0, static_cast<int>(colors.size())))].color;
}

int CarCustomization::GetColorIndex(engine::Color c) const {
  for (size_t i = 0; i < colors.size(); ++i) {
    if (colors[i].color == c) return static_cast<int>(i);
  }
  core::Log::Error("Couldn't find Color");
  return 0;
}

std::shared_ptr<engine::Texture> CarCustomization::GetAITexture(int d1, int d2, int d3) const {
  if (!sponsorTextureOriginal) {
    core::Log::Error("The customization data has no blank decal texture");
    return nullptr;
  }
  // Painting goes on a copy, so the blank decal stays blank for the next opponent.
  auto tex = std::make_shared<engine::Texture>(*sponsorTextureOriginal);
  tex->name = "RaceNumber" + std::to_string(d1) + std::to_string(d2) + std::to_string(d3);
  ApplyAINumber(0, d1, tex.get());
  ApplyAINumber(1, d2, tex.get());
  ApplyAINumber(2, d3, tex.get());
  tex->Apply();
  return tex;
}

engine::Texture* CarCustomization::ApplyAINumber(int slot, int digit, engine::Texture* tex) const {
  if (tex == nullptr) return tex;
  const int w = digitTexWidth;
  const int h = digitTexHeight;
  // The digit is range-checked before it indexes the list. An image smaller than a cell is
  // refused, because the loops read a full w by h block; of a larger one only that block is used.
  const engine::Texture* d = digit >= 0 && digit < static_cast<int>(digits.size()) ? digits[digit].get() : nullptr;
  if (d == nullptr || d->width() < w || d->height() < h) {
    core::Log::Error("No " + std::to_string(w) + "x" + std::to_string(h) + " image for digit " + std::to_string(digit));
    return tex;
  }
  const int W = tex->width();
  const int H = tex->height();
  // With the default coordinates and cell size, a 512x512 decal gives left = 215, bottom = 512 -
  // 496 = 16 and flippedTop = 512 + 64 - 245 = 331. The upright digits then fill rows 16 to 79 and
  // the turned ones rows 331 down to 268.
  const int left = static_cast<int>(numberCoords.x * static_cast<float>(W));
  const int bottom = H - static_cast<int>(numberCoords.y * static_cast<float>(H));
  const int flippedTop = H + h - static_cast<int>(numberCoordsFlipped.y * static_cast<float>(H));
  for (int k = 0; k < h; ++k) {
    for (int j = 0; j < w; ++j) {
      PutPixel(*tex, left + slot * w + j, bottom + k, d->GetPixel(j, k));
      // The half turn comes from reading the columns backwards, writing the rows downwards and
      // reversing the slot order. In the 512 example slot 0 starts at column 215 upright but at
      // 279 here, where slot 2 takes 215.
      PutPixel(*tex, left + w * (2 - slot) + j, flippedTop - k, d->GetPixel(w - 1 - j, k));
    }
  }
  tex->Apply();
  return tex;
}

void CarCustomization::ApplyPlayerNumber(int, int) const {
  if (sponsorTexturePlayer) sponsorTexturePlayer->Apply();
}

}  // namespace game
