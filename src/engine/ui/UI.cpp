// UI components: canvas scaling, rectangle layout, controls and text layout.
#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIFadeGroup.h"
#include "engine/ui/UIFocusGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UIToggle.h"

namespace engine {

VAROKETT_COMPONENT(engine::UICanvas);
VAROKETT_COMPONENT(engine::UIRect);
VAROKETT_COMPONENT(engine::UIImage);
VAROKETT_COMPONENT(engine::UIText);
VAROKETT_COMPONENT(engine::UIButton);
VAROKETT_COMPONENT(engine::UIToggle);
VAROKETT_COMPONENT(engine::UISlider);
VAROKETT_COMPONENT(engine::UIInputField);
VAROKETT_COMPONENT(engine::UIFadeGroup);
VAROKETT_COMPONENT(engine::UIFocusGroup);

// ---- canvas and rectangles ------------------------------------------------------

float UICanvas::ScaleFactor(float w, float h) const {
  // Both sides are held to at least 1, so a zero reference or a minimised window never reaches the
  // division or the logarithm as zero.
  const float rw = std::max(referenceResolution.x, 1.0f), rh = std::max(referenceResolution.y, 1.0f);
  const float logW = std::log2(std::max(w, 1.0f) / rw), logH = std::log2(std::max(h, 1.0f) / rh);
  const float t = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // Blends the exponents, not the ratios. With a 1280x720 reference and a match of 0.5, a 2560x360
  // screen gives logs 1 and -1, which cancel to a scale of 1, where averaging the ratios 2 and 0.5
  // would give 1.25.
  return std::exp2(logW + (logH - logW) * t);
}

float UICanvas::scaleFactor() const {
  return ScaleFactor(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
}

void UICanvas::OnEnable() { scene().GetOrAddSystem<UISystem>().Add(this); }
void UICanvas::OnDisable() {
  // Looks the system up without adding it, since creating one just to remove a canvas from it
  // would be pointless.
  if (auto* ui = scene().GetSystem<UISystem>()) ui->Remove(this);
}

// With the anchors on the parent's corners, sizeDelta is what the margins take away and the
// centred pivot moves by half their difference. Left 10 and right 30 give a width delta of -40 and
// an offset of -10, so in a parent 200 wide at scale 1 the rectangle runs from 10 to 170.
void UIRect::Stretch(float left, float bottom, float right, float top) {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  pivot = {0.5f, 0.5f};
  sizeDelta = {-(left + right), -(bottom + top)};
  anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

// Both anchors meet in one point, so their span is zero and sizeDelta becomes the whole size,
// whatever the parent measures.
void UIRect::Place(core::Vec2 anchor, core::Vec2 position, core::Vec2 size, core::Vec2 pivotAt) {
  anchorMin = anchorMax = anchor;
  pivot = pivotAt;
  anchoredPosition = position;
  sizeDelta = size;
}

// Anchors are fractions of the parent's pixels and are not scaled; only sizeDelta and
// anchoredPosition are layout units. For a parent 1280 wide at scale 2, with anchors and pivot at
// 1, position -20 and width 100, the pivot lands at 1240 and the rectangle spans 1040 to 1240.
core::Rect UIRect::Compute(const core::Rect& parent, float scale) const {
  const core::Vec2 pmin(parent.x, parent.y), psize(parent.width, parent.height);
  const core::Vec2 a0 = pmin + psize * anchorMin;
  const core::Vec2 a1 = pmin + psize * anchorMax;
  const core::Vec2 size = (a1 - a0) + sizeDelta * scale;
  const core::Vec2 pivotAt = a0 + (a1 - a0) * pivot + anchoredPosition * scale;
  const core::Vec2 min = pivotAt - size * pivot;
  return {min.x, min.y, size.x, size.y};
}

// ---- button -----------------------------------------------------------------

void UIButton::OnCreate() {
  if (!targetGraphic) targetGraphic = GetComponent<UIGraphic>();
}

bool UIButton::IsInteractable() const { return interactable && UISystem::GroupsAbove(entity()).interactable; }

void UIButton::OnPointerDown(const PointerEvent&) {
  // Counts presses because several pointers can hold the button at once. A press while it is not
  // interactable is not counted, and OnPointerUp stops at zero, so the unmatched release does no
  // harm.
  if (IsInteractable()) ++pressed_;
}

void UIButton::OnPointerClick(const PointerEvent&) {
  if (!IsInteractable()) return;
  // The keys go on from the button the pointer used, so the ring never lags behind.
  if (auto* ui = scene().GetSystem<UISystem>()) ui->FocusButton(this);
  // Comes last, after the focus has moved, so listeners already find this button focused and may
  // move the focus elsewhere themselves.
  onClick.Invoke();
}

// Picks the tint anew each frame from the current state, in the order disabled, pressed, hovered,
// normal. A change in a fade group above therefore shows without any notification, and a tint set
// on the graphic by other code is overwritten.
void UIButton::OnAfterFrame() {
  UIGraphic* g = targetGraphic.get();
  if (g == nullptr) return;
  if (!IsInteractable()) {
    g->stateTint = disabledColor;
  } else if (isPressed()) {
    g->stateTint = pressedColor;
  } else if (isHovered()) {
    g->stateTint = highlightedColor;
  } else {
    g->stateTint = normalColor;
  }
}

void UIButton::OnDisable() {
  // Drops the counts so that the button does not come back pressed or hovered if the matching up
  // or exit events never arrive. Late ones are harmless, as both counters stop at zero.
  pressed_ = hovered_ = 0;
  if (UIGraphic* g = targetGraphic.get()) g->stateTint = normalColor;
}

// ---- keyboard and gamepad focus -------------------------------------------------

void UIFocusGroup::OnEnable() { scene().GetOrAddSystem<UISystem>().AddFocusGroup(this); }
void UIFocusGroup::OnDisable() {
  if (auto* ui = scene().GetSystem<UISystem>()) ui->RemoveFocusGroup(this);
}

// ---- toggle -------------------------------------------------------------------

void UIToggle::SetIsOn(bool on, bool notify) {
  // Setting the present state again raises no event, so a listener that writes the same value back
  // does not loop.
  if (isOn == on) return;
  isOn = on;
  if (notify) onValueChanged.Invoke();
}

void UIToggle::OnPointerClick(const PointerEvent&) {
  if (interactable && UISystem::GroupsAbove(entity()).interactable) SetIsOn(!isOn);
}

void UIToggle::OnAfterFrame() {
  // Follows isOn every frame, so writing the field directly also updates the check mark, though
  // without onValueChanged.
  if (UIGraphic* g = checkGraphic.get()) g->SetEnabled(isOn);
}

// ---- slider -------------------------------------------------------------------

void UISlider::SetValue(float v, bool notify) {
  // The bounds are sorted because minValue may exceed maxValue and std::clamp requires its lower
  // bound to be no greater than its upper one.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  v = std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  if (v == value) return;
  value = v;
  if (notify) onValueChanged.Invoke();
}

float UISlider::normalizedValue() const {
  // An empty range would divide by zero below; it reads as the start of the slider.
  if (maxValue == minValue) return 0.0f;
  return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void UISlider::SetNormalizedValue(float t, bool notify) { SetValue(minValue + (maxValue - minValue) * t, notify); }

// Turns a screen position into a fraction along the control, using the rectangle of the last
// layout. With RightToLeft, x 150 on a rectangle from 100 to 300 gives 0.25, flipped to 0.75; on a
// range of 0 to 10 that is 7.5, or 8 with wholeNumbers.
void UISlider::DragTo(core::Vec2 screen) {
  if (!interactable || !UISystem::GroupsAbove(entity()).interactable) return;
  const UIRect* r = GetComponent<UIRect>();
  if (r == nullptr) return;
  const core::Rect& rect = r->screenRect();
  float t = 0.0f;
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  if (horizontal) {
    t = rect.width > 0 ? (screen.x - rect.x) / rect.width : 0.0f;
  } else {
    t = rect.height > 0 ? (screen.y - rect.y) / rect.height : 0.0f;
  }
  // Screen x grows rightwards and y upwards, so the two directions that run against an axis count
  // from its far end.
  if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) t = 1.0f - t;
  SetNormalizedValue(std::clamp(t, 0.0f, 1.0f));
}

// Moves the fill and handle through their anchors, along the slider's axis only, so they follow
// the track's size and keep their own layout across it. At 0.3 the fill spans 0 to 0.3, or 0.7 to
// 1 when reversed, with the handle at 0.7.
void UISlider::OnAfterFrame() {
  const float t = normalizedValue();
  const bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
  const bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
  const int axis = horizontal ? 0 : 1;
  if (UIRect* fill = fillRect.get()) {
    fill->anchorMin[axis] = reversed ? 1.0f - t : 0.0f;
    fill->anchorMax[axis] = reversed ? 1.0f : t;
  }
  if (UIRect* handle = handleRect.get()) {
    const float at = reversed ? 1.0f - t : t;
    handle->anchorMin[axis] = handle->anchorMax[axis] = at;
  }
}

// ---- input field --------------------------------------------------------------

void UIInputField::Focus() {
  // A second call while focused does nothing, so clicking the field again does not restart text
  // input.
  if (focused_ || !interactable) return;
  focused_ = true;
  focusedFrame_ = clock().frameCount;
  auto& ui = scene().GetOrAddSystem<UISystem>();
  ui.SetFocus(this);
  core::Vec4 area(0.0f);
  if (const UIRect* r = GetComponent<UIRect>()) {
    area = {r->screenRect().x, r->screenRect().y, r->screenRect().width, r->screenRect().height};
  }
  scene().GetOrAddSystem<Input>().StartTextInput(area);
}

void UIInputField::Unfocus() {
  if (!focused_) return;
  // Cleared before anything else is called, so a nested Unfocus, for instance from an onEndEdit
  // listener, returns at once and the event fires once per edit.
  focused_ = false;
  // Gives up the focus only if this field still holds it; otherwise it would take it from a field
  // that has since become focused.
  if (auto* ui = scene().GetSystem<UISystem>(); ui && ui->focused() == this) ui->SetFocus(nullptr);
  if (auto* in = scene().GetSystem<Input>()) in->StopTextInput();
  onEndEdit.Invoke();
}

void UIInputField::SetText(std::string value) {
  // The limit counts whole characters, not bytes, and the excess is cut from the end before the
  // comparison below. With a limit of 3, setting "abcd" over "abc" therefore changes nothing and
  // fires no event.
  if (characterLimit > 0) {
    while (Utf8Length(value) > static_cast<size_t>(characterLimit)) PopUtf8(value);
  }
  if (value == text) return;
  text = std::move(value);
  onValueChanged.Invoke();
}

void UIInputField::OnPointerClick(const PointerEvent&) {
  if (UISystem::GroupsAbove(entity()).interactable) Focus();
}

void UIInputField::OnFrame() {
  if (!focused_) return;
  Input* in = scene().GetSystem<Input>();
  if (in == nullptr) return;
  // Edits a copy and hands it to SetText once, so several characters typed in one frame raise a
  // single onValueChanged.
  std::string next = text;
  for (uint32_t cp : DecodeUtf8(in->inputString())) {
    if (cp < 0x20 || cp == 0x7F) continue;  // control characters are keys, not text
    if (characterLimit > 0 && Utf8Length(next) >= static_cast<size_t>(characterLimit)) break;
    AppendUtf8(next, cp);
  }
  // While the IME composes, Backspace and Return act on the composition, so neither may touch the
  // committed text or end the edit.
  if (in->GetKeyDown(Key::Backspace) && in->compositionString().empty()) PopUtf8(next);
  // Stored before Return is handled, so onValueChanged comes before onEndEdit and the latter's
  // listeners see the final text.
  SetText(std::move(next));
  if (in->GetKeyDown(Key::Return) && in->compositionString().empty()) Unfocus();
}

void UIInputField::OnAfterFrame() {
  const Input* in = scene().GetSystem<Input>();
  const std::string& composing = focused_ && in ? in->compositionString() : std::string();
  if (UIText* t = textComponent.get()) {
    // The field owns what its text component shows: both parts are rewritten every frame, and the
    // composition goes into suffix so that it never enters the stored text.
    t->text = text;
    t->suffix = composing;
  }
  if (UIText* p = placeholder.get()) p->SetEnabled(text.empty() && composing.empty() && !focused_);
}

void UIInputField::OnDisable() { Unfocus(); }

// ---- text layout --------------------------------------------------------------

bool IsCjk(uint32_t c) {
  // The ranges take in kana, Hangul, CJK punctuation and full-width forms as well as ideographs,
  // including those beyond the 16-bit range.
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

namespace {
bool ClosesLine(uint32_t c) {
  // Punctuation that must not start a line.
  static constexpr uint32_t kClosers[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF01, 0xFF1F, 0xFF1A, 0xFF1B,
                                          0xFF09, 0x300D, 0x300F, 0x3011, 0x2026, 0x201D, 0x2019, '!',
                                          '?',    ',',    '.',    ':',    ';',    ')',    ']',    '}'};
  return std::find(std::begin(kClosers), std::end(kClosers), c) != std::end(kClosers);
}
// Opening brackets and quotes must not be left at the end of a line, apart from what they open.
bool OpensLine(uint32_t c) {
  static constexpr uint32_t kOpeners[] = {0xFF08, 0x300C, 0x300E, 0x3010, 0x201C, 0x2018, '(', '[', '{'};
  return std::find(std::begin(kOpeners), std::end(kOpeners), c) != std::end(kOpeners);
}
}  // namespace

bool CanBreakBetween(uint32_t previous, uint32_t next) {
  // The bans come first and win over the permissions below: no break is allowed before a closing
  // mark even after a space or an ideograph. Between two Latin letters there is no break, between
  // an ideograph and a letter there is.
  if (ClosesLine(next) || OpensLine(previous)) return false;
  if (previous == ' ') return true;
  return IsCjk(previous) || IsCjk(next);
}

// Breaks the text into lines, then places each glyph in pixels relative to the box's lower left
// corner, y upwards. The result is kept and returned by reference, so it holds only until the next
// call that lays out anew.
const std::vector<PlacedGlyph>& UIText::Layout(float width, float height, int pixelSize) {
  Font* font = Font::Default().get();
  const std::string full = text + suffix;
  if (font == nullptr) {
    glyphs_.clear();
    return glyphs_;
  }
  // Every input of the layout must be compared here, or a change to it would go unseen. The font's
  // generation is one of them because the stored glyphs carry atlas coordinates, which are stale
  // once the atlas starts over.
  if (full == laidText_ && width == laidWidth_ && height == laidHeight_ && pixelSize == laidSize_ &&
      alignment == laidAlign_ && wrap == laidWrap_ && lineSpacing == laidSpacing_ &&
      font->generation() == laidGeneration_) {
    return glyphs_;
  }
  laidText_ = full;
  laidWidth_ = width, laidHeight_ = height, laidSize_ = pixelSize, laidAlign_ = alignment, laidWrap_ = wrap;
  laidSpacing_ = lineSpacing;
  glyphs_.clear();
  const std::vector<uint32_t> cps = DecodeUtf8(full);
  // Rasterise first: a full atlas starts over while glyphs are fetched, not in between.
  for (uint32_t cp : cps) font->GetGlyph(cp, pixelSize);
  // Read after the loop, so a restart caused by this very text is already counted.
  laidGeneration_ = font->generation();

  struct Line {
    size_t begin, end;  // code point range
    float width;
  };
  std::vector<Line> lines;
  size_t lineStart = 0, lastBreak = std::string::npos;
  float pen = 0.0f, widthAtBreak = 0.0f;
  auto advance = [&](uint32_t cp) { return font->GetGlyph(cp, pixelSize).advance; };
  for (size_t i = 0; i < cps.size(); ++i) {
    const uint32_t cp = cps[i];
    if (cp == '\n') {
      lines.push_back({lineStart, i, pen});
      lineStart = i + 1;
      pen = 0.0f;
      lastBreak = std::string::npos;
      continue;
    }
    if (i > lineStart && CanBreakBetween(cps[i - 1], cp)) {
      // A break at i means that the next line starts with i; the width kept is that of everything
      // before it.
      lastBreak = i;
      widthAtBreak = pen;
    }
    const float a = advance(cp);
    // Spaces may run past the edge, as they are trimmed later. A line's first character is always
    // accepted, so a box narrower than one glyph still makes progress, one character per line.
    if (wrap && width > 0.0f && pen + a > width && i > lineStart && cp != ' ') {
      // Without a break point the word is split right here. With advances of 10 and a width of 50,
      // "ab cdef" overflows at "e" and breaks at index 3: the first line is "ab ", and "cd"
      // carries over with the pen at 20 before "e" is added.
      size_t at = lastBreak != std::string::npos ? lastBreak : i;
      const float w = lastBreak != std::string::npos ? widthAtBreak : pen;
      lines.push_back({lineStart, at, w});
      // Spaces at a break vanish.
      while (at < cps.size() && cps[at] == ' ') ++at;
      lineStart = at;
      pen = 0.0f;
      // Characters between the break and i were measured on the old line, so their advances start
      // the new one.
      for (size_t k = lineStart; k < i; ++k) pen += advance(cps[k]);
      lastBreak = std::string::npos;
      if (lineStart > i) continue;
    }
    pen += a;
  }
  // The last line is added even when empty, so an empty text counts as one line and a trailing
  // newline adds another.
  lines.push_back({lineStart, cps.size(), pen});

  const float lineHeight = font->LineHeight(pixelSize) * lineSpacing;
  const float ascender = font->Ascender(pixelSize);
  const float total = lineHeight * static_cast<float>(lines.size());
  // The alignment's value runs row by row through a 3x3 grid: 5 gives column 2 and row 1, which is
  // right-aligned and vertically centred.
  const int column = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
  float top = height;  // upper
  // The top of the text block, with y upwards: a block of 40 in a height of 100 starts at 70 when
  // centred and at 40 when at the bottom.
  if (row == 1) top = height * 0.5f + total * 0.5f;
  if (row == 2) top = total;
  lines_ = static_cast<int>(lines.size());
  widest_ = 0.0f;
  for (size_t li = 0; li < lines.size(); ++li) {
    const Line& line = lines[li];
    float lineWidth = 0.0f;
    size_t end = line.end;
    while (end > line.begin && cps[end - 1] == ' ') --end;  // trailing spaces do not count for alignment
    for (size_t k = line.begin; k < end; ++k) lineWidth += advance(cps[k]);
    widest_ = std::max(widest_, lineWidth);
    float x = 0.0f;
    if (column == 1) x = (width - lineWidth) * 0.5f;
    if (column == 2) x = width - lineWidth;
    const float baseline = top - ascender - lineHeight * static_cast<float>(li);
    for (size_t k = line.begin; k < end; ++k) {
      const Glyph& g = font->GetGlyph(cps[k], pixelSize);
      // Characters without a bitmap, such as spaces, make no quad but still move the pen.
      if (g.width > 0 && g.height > 0) {
        // Only the quad is snapped to whole pixels, which keeps the bitmap sharp. The pen x keeps
        // its fraction, so rounding errors do not add up along the line.
        const float x0 = std::round(x + static_cast<float>(g.bearingX));
        const float y1 = std::round(baseline + static_cast<float>(g.bearingY));
        glyphs_.push_back({{x0, y1 - static_cast<float>(g.height), x0 + static_cast<float>(g.width), y1}, g.uv});
      }
      x += g.advance;
    }
  }
  return glyphs_;
}

}  // namespace engine
