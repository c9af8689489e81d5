#pragma once
// A FreeType font with a glyph atlas filled on demand: any character (Chinese included) is
// rasterised the first time a size of it is drawn. The atlas is one 1024×1024 8-bit
// texture; when it fills up it starts again empty and every text lays itself out anew.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Texture.h"

namespace engine {

struct Glyph {
  int width = 0, height = 0;  // bitmap size (pixels)
  int bearingX = 0;           // pen to the bitmap's left edge
  int bearingY = 0;           // baseline to the bitmap's top edge
  float advance = 0.0f;       // pen movement (pixels)
  core::Vec4 uv{0.0f};        // atlas rectangle: u0, v0, u1, v1
  bool valid = false;
};

class Font {
 public:
  static constexpr const char* kDefaultPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

  // The shared CJK font; null (with an error logged once) when it cannot be opened.
  static std::shared_ptr<Font> Default();
  static std::shared_ptr<Font> Load(const std::string& path);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const Glyph& GetGlyph(uint32_t codepoint, int pixelSize);
  float Ascender(int pixelSize);
  float LineHeight(int pixelSize);
  const std::shared_ptr<Texture>& atlas() const { return atlas_; }
  // Bumped each time the atlas starts over; laid-out texts compare it to know.
  unsigned generation() const { return generation_; }

 private:
  Font() = default;
  void SetSize(int pixelSize);
  bool Pack(int w, int h, int& x, int& y);
  void Reset();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Texture> atlas_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  int currentSize_ = 0;
  int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
  unsigned generation_ = 1;
};

// UTF-8 to code points; a bad byte reads as U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);
void AppendUtf8(std::string& out, uint32_t codepoint);
// Removes the last whole character of a UTF-8 string.
void PopUtf8(std::string& text);
size_t Utf8Length(std::string_view text);

}  // namespace engine
