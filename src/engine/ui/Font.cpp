/*
 * Renders glyphs with FreeType on first use and packs them into one single-channel atlas, which
 * text is then drawn from. GetGlyph ties it together: it checks the cache, sets the face's size,
 * renders, asks Pack for room, copies the pixels and stores the record. When the atlas is full,
 * Reset empties it and raises generation_, after which texture coordinates taken earlier no longer
 * hold. The UTF-8 helpers turn text into the codepoints GetGlyph takes and edit strings by whole
 * characters.
 */
#include "engine/ui/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

#include "core/Log.h"

namespace engine {

struct Font::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

namespace {
constexpr int kAtlasSize = 1024;
}

std::shared_ptr<Font> Font::Default() {
  // Loaded on the first call and kept for the whole run. A failed load is kept too, so later calls
  // return null without another try.
  static std::shared_ptr<Font> font = Load(kDefaultPath);
  return font;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
  auto font = std::shared_ptr<Font>(new Font());
  font->impl_ = std::make_unique<Impl>();
  if (FT_Init_FreeType(&font->impl_->library) != 0) {
    core::Log::Error("FreeType did not start");
    return nullptr;
  }
  if (FT_New_Face(font->impl_->library, path.c_str(), 0, &font->impl_->face) != 0) {
    core::Log::Error("Font not loaded: " + path);
    return nullptr;
  }
  font->atlas_ = std::make_shared<Texture>(kAtlasSize, kAtlasSize, TextureFormat::R8);
  // Smaller mip levels would blend neighbouring glyphs, which lie just one pixel apart.
  font->atlas_->mipmaps = false;
  font->atlas_->wrap = TextureWrap::Clamp;
  font->atlas_->name = "Font atlas";
  return font;
}

// The face goes first, since closing the library frees its faces as well. Either handle may be
// null after a failed Load.
Font::~Font() {
  if (impl_) {
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
  }
}

void Font::SetSize(int pixelSize) {
  // The face holds one size at a time, so each metric or glyph read must set its own size first.
  if (pixelSize == currentSize_) return;
  FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
  currentSize_ = pixelSize;
}

float Font::Ascender(int pixelSize) {
  SetSize(pixelSize);
  // FreeType gives these metrics in 64ths of a pixel: 1216 is 19 pixels.
  return static_cast<float>(impl_->face->size->metrics.ascender) / 64.0f;
}

float Font::LineHeight(int pixelSize) {
  SetSize(pixelSize);
  return static_cast<float>(impl_->face->size->metrics.height) / 64.0f;
}

// Glyph references handed out before this are dead, and their places in the atlas will be reused.
void Font::Reset() {
  glyphs_.clear();
  std::fill(atlas_->pixels().begin(), atlas_->pixels().end(), 0);
  atlas_->Apply();
  shelfX_ = shelfY_ = 1;
  shelfH_ = 0;
  ++generation_;
  core::Log::Info("Glyph atlas full; starting it again");
}

// Fills shelves from left to right, each as tall as its tallest glyph, with a pixel between
// neighbours. At shelfX_ 1000 a glyph 30 wide would reach 1031, past 1024, so a new shelf starts;
// with shelfY_ 1 and shelfH_ 20 it lies at 22. False means no room is left, or the glyph would not
// fit even an empty atlas.
bool Font::Pack(int w, int h, int& x, int& y) {
  if (w + 2 > kAtlasSize || h + 2 > kAtlasSize) return false;
  if (shelfX_ + w + 1 > kAtlasSize) {
    shelfX_ = 1;
    shelfY_ += shelfH_ + 1;
    shelfH_ = 0;
  }
  if (shelfY_ + h + 1 > kAtlasSize) return false;
  x = shelfX_;
  y = shelfY_;
  shelfX_ += w + 1;
  shelfH_ = std::max(shelfH_, h);
  return true;
}

const Glyph& Font::GetGlyph(uint32_t codepoint, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 256);
  // Size in the high half, codepoint in the low, so each size of a character has its own entry.
  const uint64_t key = (static_cast<uint64_t>(pixelSize) << 32) | codepoint;
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  SetSize(pixelSize);
  Glyph g;
  // On failure the default record is cached, so the load is not repeated.
  if (FT_Load_Char(impl_->face, codepoint, FT_LOAD_RENDER) == 0) {
    const FT_GlyphSlot slot = impl_->face->glyph;
    const FT_Bitmap& bmp = slot->bitmap;
    g.width = static_cast<int>(bmp.width);
    g.height = static_cast<int>(bmp.rows);
    g.bearingX = slot->bitmap_left;
    g.bearingY = slot->bitmap_top;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.valid = true;
    int x = 0, y = 0;
    // A space has no pixels: it stays valid with its advance and takes no atlas room.
    if (g.width > 0 && g.height > 0) {
      if (!Pack(g.width, g.height, x, y)) {
        Reset();
        // Just after a reset only a glyph too large for the atlas fails; an empty record is stored
        // for it.
        if (!Pack(g.width, g.height, x, y)) return glyphs_[key] = Glyph{};
      }
      // Atlas rows run bottom-up; FreeType rows top-down.
      auto& px = atlas_->pixels();
      for (int row = 0; row < g.height; ++row) {
        const uint8_t* src = bmp.buffer + static_cast<ptrdiff_t>(row) * bmp.pitch;
        // The top row of the bitmap goes to atlas row y + height - 1. Source rows step by pitch,
        // which may be wider than the glyph.
        uint8_t* dst = px.data() + static_cast<size_t>(y + g.height - 1 - row) * kAtlasSize + static_cast<size_t>(x);
        std::memcpy(dst, src, static_cast<size_t>(g.width));
      }
      atlas_->ApplyRegion(x, y, g.width, g.height);
      const float s = 1.0f / static_cast<float>(kAtlasSize);
      g.uv = {static_cast<float>(x) * s, static_cast<float>(y) * s, static_cast<float>(x + g.width) * s,
              static_cast<float>(y + g.height) * s};
    }
  }
  return glyphs_[key] = g;
}

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits tell how many bytes follow: 0xE4 >> 4 is 14, so two. A stray
    // continuation byte gives -1.
    const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits. For E4 BD A0 the mask is 0x0F, leaving 4; the next two
    // bytes make it 0x13D, then 0x4F60.
    uint32_t cp = extra == 0 ? c : c & (0x3Fu >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= text.size()) {
        ok = false;
        break;
      }
      const auto cc = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Skips just one byte, so a good character right after a cut-off one is still read.
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// The reverse of DecodeUtf8: 0x4F60 is below 0x10000 and becomes E4 BD A0.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Steps back over continuation bytes to the lead byte, so a character of several bytes is removed
// whole.
void PopUtf8(std::string& text) {
  if (text.empty()) return;
  size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  text.erase(i);
}

size_t Utf8Length(std::string_view text) {
  size_t n = 0;
  // Counts the bytes that begin a character, so a three-byte character adds 1.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

}  // namespace engine
