/*
 * Turns PNG and JPEG bytes into textures whose pixels sit in memory, bottom row first, and reads,
 * writes and resizes those pixels. Loading from a file and decoding from memory both end in
 * DecodeRgba, which repairs the chunk run, checks the header and only then decodes. Pixel writes
 * touch just the byte array: the version and the dirty marks change when Apply or ApplyRegion is
 * called, so a caller does that after its last write. Resize calls Apply itself.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "core/Log.h"
#include "core/Misuse.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

// A PNG may hold image-data chunks of no bytes. The decoder copies "nothing" out of a buffer
// it has not made yet for a leading one, which is undefined; such chunks carry nothing, so
// they are left out before decoding. Anything that is not a well-formed chunk run is passed
// on as it is, for the decoder to refuse.
void DropEmptyImageChunks(std::vector<stbi_uc>& bytes) {
  static constexpr stbi_uc kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return;
  // `at` never passes the end of the bytes, so the unsigned subtraction in the loop condition
  // cannot wrap.
  size_t at = sizeof kSignature;
  while (bytes.size() - at >= 8) {  // a chunk's length and type; its checksum may be cut off
    // Chunk lengths are big-endian: bytes 0, 0, 1, 2 give 258.
    const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                 (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    const size_t left = bytes.size() - at;
    if (length == 0 && std::memcmp(&bytes[at + 4], "IDAT", 4) == 0) {
      // An empty chunk is 12 bytes: length, type and checksum, 4 each. `at` stays put after the
      // erase, since the following chunk slides into its place; a run of empty chunks goes one by
      // one.
      const size_t chunk = std::min<size_t>(left, 12);
      bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  bytes.begin() + static_cast<std::ptrdiff_t>(at + chunk));
    } else if (left < 12 || length > left - 12) {
      // Testing for 12 remaining bytes first keeps `left - 12` from wrapping to a huge number.
      return;
    } else {
      at += 12 + length;
    }
  }
}

// The picture in `bytes` as a texture, or empty with the reason in `whyNot`. The header is
// read first, so a picture claiming more than `maxSide` pixels on a side is never allocated.
// The flip is this thread's own setting: downloads decode on a worker while files load.
std::shared_ptr<Texture> DecodeRgba(std::vector<stbi_uc>& bytes, int maxSide, std::string& whyNot) {
  DropEmptyImageChunks(bytes);
  // The decoder takes its length as an int, so a longer buffer is offered only up to that limit.
  const int length = static_cast<int>(std::min<size_t>(bytes.size(), INT32_MAX));
  int w = 0, h = 0, n = 0;
  if (stbi_info_from_memory(bytes.data(), length, &w, &h, &n) == 0) {
    whyNot = std::string("not a readable picture: ") + stbi_failure_reason();
    return nullptr;
  }
  if (w > maxSide || h > maxSide) {
    whyNot = "the picture is " + std::to_string(w) + "x" + std::to_string(h) + " pixels, more than " +
             std::to_string(maxSide) + " on a side";
    return nullptr;
  }
  stbi_set_flip_vertically_on_load_thread(1);  // our rows run bottom-up
  // The final 4 asks for four channels whatever the picture holds (`n` receives its own count), so
  // the buffer has exactly the size of an RGBA8 texture's pixels.
  stbi_uc* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &n, 4);
  if (data == nullptr) {
    whyNot = std::string("not a readable picture: ") + stbi_failure_reason();
    return nullptr;
  }
  auto tex = std::make_shared<Texture>(w, h);
  std::memcpy(tex->pixels().data(), data, tex->pixels().size());
  stbi_image_free(data);
  return tex;
}

}  // namespace

// Sizes below 1 become 1, so there is at least one pixel and Wrap never divides by zero. A 3x2
// RGBA8 texture gets 24 zero bytes.
Texture::Texture(int width, int height, TextureFormat format)
    : width_(std::max(width, 1)), height_(std::max(height, 1)), format_(format) {
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(channels()), 0);
}

Texture::~Texture() { detail::ReleaseGpuTexture(gpu_); }

// The GPU handle is left out, because each texture releases its own on destruction. Version and
// dirty marks start at their defaults, so the copy counts as wholly changed.
Texture::Texture(const Texture& other)
    : name(other.name),
      filter(other.filter),
      wrap(other.wrap),
      mipmaps(other.mipmaps),
      width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      pixels_(other.pixels_) {}

std::shared_ptr<Texture> Texture::LoadFile(const std::string& path, std::string* whyNot) {
  auto fail = [&](const std::string& reason) {
    if (whyNot != nullptr) {
      *whyNot = reason;
    } else {
      core::Log::Warning("Texture not loaded: " + path + ": " + reason);
    }
    return nullptr;
  };
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("not a readable picture: it cannot be opened");
  // Stream-buffer iterators take the raw bytes; formatted reading would skip whitespace values.
  std::vector<stbi_uc> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string reason;
  auto tex = DecodeRgba(bytes, kMaxSide, reason);
  if (!tex) return fail(reason);
  tex->name = path;
  return tex;
}

std::shared_ptr<Texture> Texture::Decode(std::span<const uint8_t> bytes, int maxSide, std::string* whyNot) {
  auto fail = [&](const std::string& reason) {
    if (whyNot != nullptr) *whyNot = reason;
    return nullptr;
  };
  // A caller can lower the limit but not raise it: 100000 becomes 8192, and 0 becomes 1.
  maxSide = std::clamp(maxSide, 1, kMaxSide);
  if (bytes.empty()) return fail("no picture: nothing was received");
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("the picture is too long");
  // A copy is needed because dropping empty chunks edits the buffer in place.
  std::vector<stbi_uc> picture(bytes.begin(), bytes.end());
  std::string reason;
  auto tex = DecodeRgba(picture, maxSide, reason);
  if (!tex) return fail(reason);
  return tex;
}

std::shared_ptr<Texture> Texture::Load(std::string_view resourcePath) { return Resources::Load<Texture>(resourcePath); }

std::shared_ptr<Texture> AssetLoader<Texture>::Load(const std::filesystem::path& file, const std::string& displayName,
                                                    std::string* whyNot) {
  // Passing a reason string keeps LoadFile from logging, so the failure is reported once, through
  // `whyNot`, which must not be null.
  std::string reason;
  auto tex = Texture::LoadFile(file.string(), &reason);
  if (!tex) {
    *whyNot = displayName + ": " + reason;
    return nullptr;
  }
  tex->name = displayName;
  return tex;
}

std::shared_ptr<Texture> Texture::Solid(Color color, int size) {
  auto tex = std::make_shared<Texture>(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) tex->SetPixel(x, y, color);
  }
  tex->mipmaps = false;
  return tex;
}

int Texture::Wrap(int value, int size) const {
  if (wrap == TextureWrap::Clamp) return std::clamp(value, 0, size - 1);
  // The remainder takes the sign of `value`: for size 4, -1 gives -1, which becomes 3.
  const int m = value % size;
  return m < 0 ? m + size : m;
}

Color Texture::GetPixel(int x, int y) const {
  x = Wrap(x, width_);
  y = Wrap(y, height_);
  const size_t at =
      (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * static_cast<size_t>(channels());
  if (format_ == TextureFormat::R8) {
    // The single channel fills all four: byte 51 reads as 0.2 in each.
    const float v = pixels_[at] / 255.0f;
    return {v, v, v, v};
  }
  return Color::FromBytes(pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]);
}

void Texture::SetPixel(int x, int y, Color color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;  // writes outside are dropped
  const size_t at =
      (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * static_cast<size_t>(channels());
  if (format_ == TextureFormat::R8) {
    // A one-channel texture keeps only the colour's alpha.
    pixels_[at] = color.Byte(3);
    return;
  }
  for (int c = 0; c < 4; ++c) pixels_[at + static_cast<size_t>(c)] = color.Byte(c);
}

std::vector<Color> Texture::GetPixels() const {
  std::vector<Color> out;
  out.reserve(static_cast<size_t>(width_) * static_cast<size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) out.push_back(GetPixel(x, y));
  }
  return out;
}

void Texture::SetPixels(const std::vector<Color>& colors) {
  if (colors.size() != static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    core::ReportMisuse("Texture::SetPixels needs width*height colours");
    return;
  }
  size_t i = 0;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) SetPixel(x, y, colors[i++]);
  }
}

// Pixel centres lie at half steps, hence the 0.5. At width 4, u = 0.5 gives x = 1.5, an even mix
// of columns 1 and 2. At u = 0, x is -0.5 and floor gives column -1, which Wrap turns into 3
// (Repeat) or 0 (Clamp).
Color Texture::GetPixelBilinear(float u, float v) const {
  const float x = u * static_cast<float>(width_) - 0.5f;
  const float y = v * static_cast<float>(height_) - 0.5f;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  const Color bottom = core::Lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), fx);
  const Color top = core::Lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), fx);
  return core::Lerp(bottom, top, fy);
}

void Texture::Resize(int width, int height) {
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  pixels_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * static_cast<size_t>(channels()), 0);
  // An earlier rectangle refers to the old size, so it is dropped before everything is marked.
  dirtyW = 0;
  Apply();
}

void Texture::ApplyRegion(int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  if (dirtyW == 0) {
    dirtyX = x, dirtyY = y, dirtyW = w, dirtyH = h;
  } else {
    // Far edges are worked out before the origin moves. Merging (2, 2, 4, 4) with (10, 0, 2, 3)
    // gives edges 12 and 6, so the mark becomes (2, 0, 10, 6), including unchanged pixels between
    // them.
    const int x1 = std::max(dirtyX + dirtyW, x + w), y1 = std::max(dirtyY + dirtyH, y + h);
    dirtyX = std::min(dirtyX, x);
    dirtyY = std::min(dirtyY, y);
    dirtyW = x1 - dirtyX;
    dirtyH = y1 - dirtyY;
  }
  ++version_;
}

}  // namespace engine
