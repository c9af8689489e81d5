#pragma once
// A 2D texture kept in memory (pixel read/write) and uploaded on use after Apply().
// Pixel (0, 0) is the lower-left corner.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Resources.h"
#include "engine/render/Color.h"
#include "engine/render/GpuHandle.h"

namespace engine {

enum class TextureFormat { RGBA8, R8 };
enum class TextureFilter { Point, Bilinear };
enum class TextureWrap { Repeat, Clamp };

class Texture {
 public:
  Texture(int width, int height, TextureFormat format = TextureFormat::RGBA8);
  ~Texture();
  Texture(const Texture& other);
  Texture& operator=(const Texture&) = delete;

  // Pictures larger than this on a side are refused before their pixels are read.
  static constexpr int kMaxSide = 8192;

  // Loads a PNG or JPEG from a file path; empty on failure, with the reason in `whyNot`
  // (or, without one, logged as a warning).
  static std::shared_ptr<Texture> LoadFile(const std::string& path, std::string* whyNot = nullptr);
  // Decodes a PNG or JPEG held in memory (a download); empty on failure with the reason in
  // `whyNot`. A picture over `maxSide` pixels on a side is refused from its header. Safe
  // on any thread: a worker may decode while the frame runs.
  static std::shared_ptr<Texture> Decode(std::span<const uint8_t> bytes, int maxSide, std::string* whyNot);
  // Loads by resource path under the asset folder ("Textures/Digits/0" for Textures/Digits/0.png).
  static std::shared_ptr<Texture> Load(std::string_view resourcePath);
  // A size×size texture of one colour.
  static std::shared_ptr<Texture> Solid(Color color, int size = 4);

  int width() const { return width_; }
  int height() const { return height_; }
  TextureFormat format() const { return format_; }
  int channels() const { return format_ == TextureFormat::RGBA8 ? 4 : 1; }
  std::string name;

  // Outside the texture, Clamp wrapping reads the edge and Repeat wraps around.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
  std::vector<Color> GetPixels() const;
  void SetPixels(const std::vector<Color>& colors);
  // Bilinear read at texture coordinates (u, v) in [0, 1].
  Color GetPixelBilinear(float u, float v) const;
  // Resizes and clears to transparent black.
  void Resize(int width, int height);

  // Raw bytes, rows from the bottom up. After writing through pixels(), call Apply().
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  std::vector<uint8_t>& pixels() { return pixels_; }
  // Sends the current pixels to the GPU at the next draw that uses the texture.
  void Apply() {
    ++version_;
    wholeDirty = true;
  }
  // Marks only a rectangle as changed (glyph atlas growth); merged with earlier marks.
  void ApplyRegion(int x, int y, int w, int h);
  unsigned version() const { return version_; }
  // Changed since the last upload: everything, or the region (dirtyW > 0).
  bool wholeDirty = true;
  int dirtyX = 0, dirtyY = 0, dirtyW = 0, dirtyH = 0;

  TextureFilter filter = TextureFilter::Bilinear;
  TextureWrap wrap = TextureWrap::Repeat;
  bool mipmaps = true;
  GpuHandle& gpu() const { return gpu_; }

 private:
  int Wrap(int value, int size) const;
  int width_;
  int height_;
  TextureFormat format_;
  std::vector<uint8_t> pixels_;
  unsigned version_ = 1;
  mutable GpuHandle gpu_;
};

template <>
struct AssetLoader<Texture> {
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 2> kExtensions = {".png", ".jpg"};
  static std::shared_ptr<Texture> Load(const std::filesystem::path& file, const std::string& displayName,
                                       std::string* whyNot);
};

}  // namespace engine
