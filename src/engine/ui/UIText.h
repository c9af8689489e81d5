#pragma once
// A text label drawn with the CJK font. Lines wrap at spaces and between any two
// Chinese, Japanese or Korean characters (never before closing punctuation such as
// "，。！"), so text with no spaces still wraps.
#include <string>
#include <vector>

#include "engine/data/Fields.h"
#include "engine/ui/Font.h"
#include "engine/ui/UIGraphic.h"

namespace engine {

enum class TextAlign {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

struct PlacedGlyph {
  core::Vec4 rect{0.0f};  // pixels relative to the rectangle's lower-left: x0, y0, x1, y1
  core::Vec4 uv{0.0f};
};

class UIText : public UIGraphic {
 public:
  UIText() { raycastTarget = false; }
  std::string text;
  int fontSize = 24;  // layout units; typical 18–48
  TextAlign alignment = TextAlign::UpperLeft;
  bool wrap = true;
  float lineSpacing = 1.0f;  // multiple of the font's line height

  template <class V>
  void Visit(V& v) {
    v("color", color);
    v("raycastTarget", raycastTarget);
    v("text", text);
    v("fontSize", fontSize);
    v("alignment", alignment);
    v("wrap", wrap);
    v("lineSpacing", lineSpacing);
  }

  void SetText(std::string value) { text = std::move(value); }
  // Text to show after the text itself (an IME composition); not part of `text`.
  std::string suffix;

  // Lays the text out for a rectangle of that pixel size at a pixel font size.
  const std::vector<PlacedGlyph>& Layout(float width, float height, int pixelSize);
  int lineCount() const { return lines_; }
  // Width of the widest laid-out line (pixels).
  float preferredWidth() const { return widest_; }

 private:
  std::vector<PlacedGlyph> glyphs_;
  std::string laidText_;
  float laidWidth_ = -1.0f, laidHeight_ = -1.0f;
  int laidSize_ = 0;
  TextAlign laidAlign_ = TextAlign::UpperLeft;
  bool laidWrap_ = true;
  float laidSpacing_ = 1.0f;
  unsigned laidGeneration_ = 0;
  int lines_ = 0;
  float widest_ = 0.0f;
};

// Whether a line may break before this character (after `previous`).
bool CanBreakBetween(uint32_t previous, uint32_t next);
bool IsCjk(uint32_t codepoint);

}  // namespace engine

VAROKETT_ENUM_NAMES(engine::TextAlign, {engine::TextAlign::UpperLeft, "UpperLeft"},
                    {engine::TextAlign::UpperCenter, "UpperCenter"}, {engine::TextAlign::UpperRight, "UpperRight"},
                    {engine::TextAlign::MiddleLeft, "MiddleLeft"}, {engine::TextAlign::MiddleCenter, "MiddleCenter"},
                    {engine::TextAlign::MiddleRight, "MiddleRight"}, {engine::TextAlign::LowerLeft, "LowerLeft"},
                    {engine::TextAlign::LowerCenter, "LowerCenter"}, {engine::TextAlign::LowerRight, "LowerRight"});
