/*
 * Drives the UI through injected mouse, touch, key and gamepad input, then checks what buttons,
 * focus, sliders and text fields did with it. The interaction tests build a canvas with panels,
 * give the new components a frame, inject input and advance again, because input takes effect when
 * frames run. Layout, canvas scale, line breaking and UTF-8 are checked by direct calls, mostly
 * without a frame. The render tests draw into an image and read its pixels, and the last test
 * builds a working button from scene data.
 */
#include <gtest/gtest.h>

#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/render/RenderFixture.h"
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

namespace {

// A canvas at 1280×720 reference size on the default 1280×720 headless screen.
struct UiWorld {
  engine::TestWorld world;
  // Its initialiser calls MakeCanvas, which uses world. Members are initialised in the order they
  // are declared, so world has to stay above it.
  engine::Entity& canvas = MakeCanvas();

  engine::Entity& MakeCanvas() {
    auto& e = world.Create("Canvas");
    e.AddComponent<engine::UICanvas>();
    return e;
  }
  // Places the panel by its centre, measured from the parent's lower corner; without a parent it
  // goes on the canvas. The image is what gives the panel a surface that pointer hits can land on.
  engine::Entity& Panel(const char* name, core::Vec2 centre, core::Vec2 size, engine::Entity* parent = nullptr) {
    auto& e = world.Create(name, &(parent ? *parent : canvas).transform());
    auto& r = e.AddComponent<engine::UIRect>();
    r.Place({0, 0}, centre, size);
    e.AddComponent<engine::UIImage>();
    return e;
  }
  // The handler keeps a reference to the caller's counter, so the counter must exist for as long
  // as the button can be clicked.
  engine::UIButton& Button(const char* name, core::Vec2 centre, int& clicks) {
    auto& b = Panel(name, centre, {200, 80}).AddComponent<engine::UIButton>();
    b.onClick.Add([&clicks] { ++clicks; });
    return b;
  }
  engine::Input& input() { return world.scene().GetOrAddSystem<engine::Input>(); }
  // The click is only queued here; the frames that follow deliver the press and the release and
  // let the handler run.
  void Click(core::Vec2 at) {
    input().InjectClick(at);
    world.Advance(3);
  }
};

}  // namespace

TEST(UI, ClickFiresTheButtonOnceAndACoveredButtonNever) {
  UiWorld ui;
  int open = 0, covered = 0;
  ui.Button("Open", {300, 300}, open);
  ui.Button("Covered", {800, 300}, covered);
  // Spans 650 to 950 by 200 to 400, which takes in the whole button below it (700 to 900 by 260 to
  // 340). It has no click handler, yet it still keeps the hit from going through.
  ui.Panel("Cover", {800, 300}, {300, 200});  // later sibling: drawn on top, takes the hit
  ui.world.Advance(1);
  ui.Click({300, 300});
  EXPECT_EQ(open, 1);
  ui.Click({800, 300});
  EXPECT_EQ(covered, 0);
  ui.Click({20, 700});  // empty space
  EXPECT_EQ(open, 1);
}

TEST(UI, PressAndReleaseOffTheButtonIsNoClick) {
  UiWorld ui;
  int clicks = 0;
  auto& b = ui.Button("B", {300, 300}, clicks);
  ui.world.Advance(1);
  ui.input().InjectMouseMove({300, 300});
  ui.input().InjectMouseButton(0, true);
  ui.world.Advance(1);
  EXPECT_TRUE(b.isPressed());
  // The pointer leaves and the button is released before the next frame. The press must end
  // without a click, because the release is not over the button that was pressed.
  ui.input().InjectMouseMove({900, 600});
  ui.input().InjectMouseButton(0, false);
  ui.world.Advance(1);
  EXPECT_FALSE(b.isPressed());
  EXPECT_EQ(clicks, 0);
}

TEST(UI, TouchesRouteLikeTheMouseAndTwoFingersPressTwoButtons) {
  UiWorld ui;
  int left = 0, right = 0;
  auto& a = ui.Button("Gas", {300, 300}, left);
  auto& b = ui.Button("Brake", {900, 300}, right);
  ui.world.Advance(1);
  // Each finger has its own id, and with it its own pressed button. Lifting finger 1 clicks Gas,
  // while finger 2 goes on holding Brake, which counts no click until it is lifted.
  ui.input().InjectTouch(1, engine::TouchPhase::Began, {300, 300});
  ui.input().InjectTouch(2, engine::TouchPhase::Began, {900, 300});
  ui.world.Advance(1);
  EXPECT_TRUE(a.isPressed());
  EXPECT_TRUE(b.isPressed());
  ui.input().InjectTouch(1, engine::TouchPhase::Ended, {300, 300});
  ui.world.Advance(1);
  EXPECT_FALSE(a.isPressed());
  EXPECT_TRUE(b.isPressed());
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 0);
}

// The window pumps its events once a frame: a quick click or tap lands down and up in the
// same pump, and must still press the button.
TEST(UI, AClickOrTapShorterThanAFrameStillClicks) {
  UiWorld ui;
  int clicks = 0;
  ui.Button("Pause", {300, 300}, clicks);
  ui.world.Advance(1);
  ui.input().InjectMouseMove({300, 300});
  ui.input().InjectMouseButton(0, true);
  ui.input().InjectMouseButton(0, false);
  // Press and release are both waiting when the first frame begins. Looking only at the final
  // button state would show nothing pressed and lose the click.
  ui.world.Advance(2);
  EXPECT_EQ(clicks, 1);
  ui.input().InjectMouseMove({900, 600});  // off the button, so the tap below is a real finger's
  ui.input().InjectTouch(2, engine::TouchPhase::Began, {300, 300});
  ui.input().InjectTouch(2, engine::TouchPhase::Ended, {300, 300});
  ui.world.Advance(2);
  EXPECT_EQ(clicks, 2);
}

// A menu of three buttons in a column and one to the right of the middle, worked from the
// keys and a pad: arrows, d-pad and stick move the focus by direction, Enter and A press.
TEST(UI, AFocusGroupIsWorkedWithArrowsStickAndEnterOrA) {
  UiWorld ui;
  auto& menu = ui.world.Create("Menu", &ui.canvas.transform());
  menu.AddComponent<engine::UIRect>().Stretch();
  int top = 0, middle = 0, bottom = 0, side = 0;
  // Unlike UiWorld::Button, this puts the button under the menu, which is what makes it part of
  // the focus group.
  auto button = [&](const char* name, core::Vec2 centre, int& clicks) -> engine::UIButton& {
    auto& b = ui.Panel(name, centre, {200, 80}, &menu).AddComponent<engine::UIButton>();
    b.onClick.Add([&clicks] { ++clicks; });
    return b;
  };
  // Y grows upwards, so the button at 600 is the top one of the column.
  engine::UIButton& bTop = button("Top", {400, 600}, top);
  engine::UIButton& bMiddle = button("Middle", {400, 450}, middle);
  engine::UIButton& bBottom = button("Bottom", {400, 300}, bottom);
  // Slightly lower than Middle (440 against 450), so moving right and back does not depend on an
  // exact row. From here Middle is 10 off in height, Top 160 and Bottom 140.
  engine::UIButton& bSide = button("Side", {800, 440}, side);
  int outside = 0;
  // Lies straight below Bottom on the canvas, where pressing down would reach it if focus were not
  // kept to the menu's buttons.
  ui.Button("NotInTheMenu", {400, 100}, outside);
  auto& group = menu.AddComponent<engine::UIFocusGroup>();
  int backs = 0;
  group.onBack.Add([&backs] { ++backs; });
  engine::Input& in = ui.input();
  engine::UISystem& sys = ui.world.scene().GetOrAddSystem<engine::UISystem>();
  in.InjectGamepad(0, true);
  ui.world.Advance(1);
  EXPECT_EQ(sys.focusGroup(), &group);
  EXPECT_EQ(sys.focusedButton(), &bTop) << "starts top left without a first focus";

  using engine::GamepadAxis;
  using engine::GamepadButton;
  using engine::Key;
  // Down and up arrive in the same frame, like the short click above; the key must still count as
  // one press.
  auto key = [&](Key k) {
    in.InjectKey(k, true);
    in.InjectKey(k, false);
    ui.world.Advance(2);
  };
  auto pad = [&](GamepadButton b) {
    in.InjectGamepadButton(0, b, true);
    in.InjectGamepadButton(0, b, false);
    ui.world.Advance(2);
  };
  key(Key::DownArrow);
  EXPECT_EQ(sys.focusedButton(), &bMiddle);
  key(Key::RightArrow);
  EXPECT_EQ(sys.focusedButton(), &bSide);
  key(Key::RightArrow);
  EXPECT_EQ(sys.focusedButton(), &bSide) << "nothing further that way";
  key(Key::LeftArrow);
  EXPECT_EQ(sys.focusedButton(), &bMiddle);
  pad(GamepadButton::DpadDown);
  EXPECT_EQ(sys.focusedButton(), &bBottom);
  key(Key::DownArrow);
  EXPECT_EQ(sys.focusedButton(), &bBottom) << "the button outside the group is never focused";
  // The stick moves once per push, however long it is held.
  in.InjectGamepadAxis(0, GamepadAxis::LeftY, 0.9f);
  // One push over five frames moves from Bottom to Middle. If a held stick repeated, the focus
  // would have gone on to Top.
  ui.world.Advance(5);
  EXPECT_EQ(sys.focusedButton(), &bMiddle);
  in.InjectGamepadAxis(0, GamepadAxis::LeftY, 0.0f);
  // The stick needs a frame at rest before another push counts, so this frame cannot be left out.
  ui.world.Advance(1);
  in.InjectGamepadAxis(0, GamepadAxis::LeftY, 0.9f);
  ui.world.Advance(1);
  EXPECT_EQ(sys.focusedButton(), &bTop);
  // Back to rest, so the stick plays no part in the key presses that follow.
  in.InjectGamepadAxis(0, GamepadAxis::LeftY, 0.0f);
  key(Key::Return);
  EXPECT_EQ(top, 1);
  pad(GamepadButton::A);
  EXPECT_EQ(top, 2);
  // Enter and A went to the focused button alone; moving the focus over the others pressed none of
  // them.
  EXPECT_EQ(middle + bottom + side + outside, 0);
  key(Key::Escape);
  EXPECT_EQ(backs, 1);
  EXPECT_FALSE(in.backPressed()) << "the group took the back press";
  pad(GamepadButton::Start);
  pad(GamepadButton::B);
  // Escape gave the first, and Start and B each count as a back press as well.
  EXPECT_EQ(backs, 3);

  // A button that cannot be used is passed over; a hidden group takes no keys.
  bMiddle.interactable = false;
  key(Key::DownArrow);
  // Middle at 450 is skipped and the focus lands on Bottom at 300 in a single press.
  EXPECT_EQ(sys.focusedButton(), &bBottom);
  menu.SetActive(false);
  ui.world.Advance(1);
  EXPECT_EQ(sys.focusGroup(), nullptr);
  // Bottom had the focus when the menu was hidden; Enter must not reach it now.
  key(Key::Return);
  EXPECT_EQ(bottom, 0);
  // Shown again, it starts over on its first focus.
  group.firstFocus = engine::Ref<engine::UIButton>(&bSide);
  menu.SetActive(true);
  ui.world.Advance(1);
  // Neither the earlier focus on Bottom nor the top left default is used once a first focus is
  // set.
  EXPECT_EQ(sys.focusedButton(), &bSide);
  // A click moves the focus to the clicked button; a click outside the group leaves it.
  ui.Click({400, 600});
  EXPECT_EQ(sys.focusedButton(), &bTop);
  ui.Click({400, 100});
  // The focus group does not hold back the mouse: the button outside it still takes its click.
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(sys.focusedButton(), &bTop);
}

TEST(UI, FadeGroupsStopClicksAndRaycasts) {
  UiWorld ui;
  int clicks = 0;
  auto& b = ui.Button("B", {300, 300}, clicks);
  // Sits on the canvas, so it governs the button underneath without being on it.
  auto& group = ui.canvas.AddComponent<engine::UIFadeGroup>();
  ui.world.Advance(1);
  group.interactable = false;
  ui.Click({300, 300});
  EXPECT_EQ(clicks, 0);
  // The button's own flag is still true; the answer also takes in the groups above it.
  EXPECT_FALSE(b.IsInteractable());
  group.interactable = true;
  // With this off the ray passes through everything in the group, so even the button's image gives
  // no hit.
  group.blocksRaycasts = false;
  ui.world.Advance(1);
  EXPECT_EQ(ui.world.scene().GetSystem<engine::UISystem>()->Raycast({300, 300}), nullptr);
  group.blocksRaycasts = true;
  ui.Click({300, 300});
  EXPECT_EQ(clicks, 1);
  // The group allows input again, so this time the button's own flag is what stops the click, and
  // the count stays at 1.
  b.interactable = false;
  ui.Click({300, 300});
  EXPECT_EQ(clicks, 1);
}

TEST(UI, RectanglesFollowAnchorsPivotAndCanvasScale) {
  // Each row gives a rectangle's settings and the result in pixels. The anchors pick points in the
  // parent; position and size are multiplied by the scale of 2. In the first row the anchor is at
  // (500, 250), the size becomes 200×100, and the middle pivot takes off half of it, giving (400,
  // 200).
  struct Case {
    core::Vec2 anchorMin, anchorMax, pivot, position, size;
    core::Rect expected;  // in a 1000×500 parent at scale 2
  };
  const Case cases[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {400, 200, 200, 100}},
      {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {20, 40, 200, 100}},
      {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {100, 50}, {800, 400, 200, 100}},
      {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {20, 40, 960, 420}},
      {{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 30}, {0, 0, 1000, 60}},
  };
  engine::TestWorld w;
  auto& r = w.Create().AddComponent<engine::UIRect>();
  for (const Case& c : cases) {
    r.anchorMin = c.anchorMin, r.anchorMax = c.anchorMax, r.pivot = c.pivot, r.anchoredPosition = c.position,
    r.sizeDelta = c.size;
    // With anchors apart, the size is added to the span between them. In the fourth row 1000×500
    // plus twice (-20, -40) gives 960×420, and the middle pivot shares the gap between both sides:
    // 20 and 40.
    const core::Rect got = r.Compute({0, 0, 1000, 500}, 2.0f);
    // Names the row in a failure message, since every row runs through the same checks.
    SCOPED_TRACE(testing::Message() << "anchors " << c.anchorMin.x << "," << c.anchorMax.x << " pivot " << c.pivot.x);
    EXPECT_FLOAT_EQ(got.x, c.expected.x);
    EXPECT_FLOAT_EQ(got.y, c.expected.y);
    EXPECT_FLOAT_EQ(got.width, c.expected.width);
    EXPECT_FLOAT_EQ(got.height, c.expected.height);
  }
  engine::UICanvas& canvas = w.Create().AddComponent<engine::UICanvas>();
  canvas.referenceResolution = {1280, 720};
  // 0 follows the width (2560 / 1280 = 2) and 1 follows the height (720 / 720 = 1).
  canvas.matchWidthOrHeight = 0.0f;
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(2560, 720), 2.0f);
  canvas.matchWidthOrHeight = 1.0f;
  EXPECT_FLOAT_EQ(canvas.ScaleFactor(2560, 720), 1.0f);
  canvas.matchWidthOrHeight = 0.5f;
  // The ratios are 2 and 0.5. Blending them as powers gives 1, while a plain average would give
  // 1.25.
  EXPECT_NEAR(canvas.ScaleFactor(2560, 360), 1.0f, 1e-5f);  // twice as wide, half as tall
}

TEST(UI, ToggleSliderAndInputFieldWithComposition) {
  UiWorld ui;
  auto& toggle = ui.Panel("Toggle", {100, 100}, {60, 60}).AddComponent<engine::UIToggle>();
  int changes = 0;
  toggle.onValueChanged.Add([&] { ++changes; });
  auto& sliderEntity = ui.Panel("Slider", {600, 100}, {400, 40});
  auto& slider = sliderEntity.AddComponent<engine::UISlider>();
  slider.maxValue = 10.0f;
  slider.wholeNumbers = true;
  auto& fill = ui.Panel("Fill", {0, 0}, {0, 0}, &sliderEntity).GetComponent<engine::UIRect>()->anchorMax;
  (void)fill;
  // The path runs from the root down, so it depends on the names given to the canvas and both
  // panels.
  slider.fillRect = ui.world.scene().Find("Canvas/Slider/Fill")->GetComponent<engine::UIRect>();
  auto& fieldEntity = ui.Panel("Name", {600, 400}, {400, 60});
  auto& field = fieldEntity.AddComponent<engine::UIInputField>();
  field.characterLimit = 6;
  auto& label = ui.world.Create("Label", &fieldEntity.transform()).AddComponent<engine::UIText>();
  field.textComponent = label;
  ui.world.Advance(1);

  ui.Click({100, 100});
  EXPECT_TRUE(toggle.isOn);
  ui.Click({100, 100});
  EXPECT_FALSE(toggle.isOn);
  EXPECT_EQ(changes, 2);

  // The slider is 400 wide around 600, so its left edge is at 400 and the click lands at 688.
  ui.Click({400 + 400 * 0.72f, 100});  // 72 % along: 7.2 rounds to 7
  EXPECT_FLOAT_EQ(slider.value, 7.0f);
  // The fill follows the rounded value, 7 of 10, and not the 72 % where the pointer was.
  EXPECT_FLOAT_EQ(slider.fillRect->anchorMax.x, 0.7f);

  ui.Click({600, 400});
  // Text goes to the focused field, so nothing below means anything if this fails.
  ASSERT_TRUE(field.isFocused());
  ui.input().InjectComposition("sai");
  ui.world.Advance(1);
  EXPECT_EQ(field.text, "");
  EXPECT_EQ(label.suffix, "sai");  // composing shows but is not text yet
  // Committed text takes the place of the composition: it goes into the field and the label, and
  // the suffix is cleared.
  ui.input().InjectText("赛车手");
  ui.world.Advance(1);
  EXPECT_EQ(field.text, "赛车手");
  EXPECT_EQ(label.text, "赛车手");
  EXPECT_EQ(label.suffix, "");
  ui.input().InjectText("abcdef");
  ui.world.Advance(1);
  // Three places were left, so abc fits and def is dropped. The limit counts characters and not
  // bytes, as the three Chinese ones alone take nine bytes in UTF-8.
  EXPECT_EQ(field.text, "赛车手abc");  // six characters at most
  ui.input().InjectKey(engine::Key::Backspace, true);
  ui.input().InjectKey(engine::Key::Backspace, false, 1);
  ui.world.Advance(2);
  // One press takes away one character, even though two frames have run.
  EXPECT_EQ(field.text, "赛车手ab");
  int ended = 0;
  field.onEndEdit.Add([&] { ++ended; });
  ui.Click({20, 700});  // clicking elsewhere ends the edit
  EXPECT_FALSE(field.isFocused());
  EXPECT_EQ(ended, 1);
}

TEST(UIText, ChineseWrapsWithoutSpacesAndKeepsPunctuationOnTheLine) {
  engine::TestWorld w;
  auto& text = w.Create().AddComponent<engine::UIText>();
  text.text = "今天天气很好我们一起去赛车场比赛吧！";
  const auto& glyphs = text.Layout(200.0f, 400.0f, 24);
  ASSERT_FALSE(glyphs.empty());
  // The text has no spaces, so it can only reach three lines by breaking between characters.
  EXPECT_GT(text.lineCount(), 2);
  // z is compared as the glyph's right edge; half a unit over the width of 200 is allowed for
  // rounding.
  for (const auto& g : glyphs) EXPECT_LE(g.rect.z, 200.5f);
  EXPECT_FALSE(engine::CanBreakBetween(0x5427, 0xFF01));  // never before "！"
  EXPECT_TRUE(engine::CanBreakBetween(0x5929, 0x6C14));
  // Latin letters next to each other form a word and stay together, while the two Chinese
  // characters above may part.
  EXPECT_FALSE(engine::CanBreakBetween('a', 'b'));
  text.text = "Start the race now";
  text.Layout(120.0f, 400.0f, 24);
  EXPECT_GE(text.lineCount(), 2);
  text.wrap = false;
  text.Layout(120.0f, 400.0f, 24);
  // The same text and width took at least two lines before; without wrapping it runs on past the
  // width instead.
  EXPECT_EQ(text.lineCount(), 1);
}

TEST(UIText, Utf8RoundTripAndBadBytes) {
  const std::string s = "出发!";
  const auto cps = engine::DecodeUtf8(s);
  // Seven bytes, three for each Chinese character and one for the mark, decode to three code
  // points.
  ASSERT_EQ(cps.size(), 3u);
  EXPECT_EQ(cps[0], 0x51FAu);
  std::string back;
  for (auto c : cps) engine::AppendUtf8(back, c);
  EXPECT_EQ(back, s);
  // The literal is in two pieces because a is a hex digit and would otherwise be read as part of
  // the escape. The byte 0xFF never occurs in UTF-8: it becomes one replacement character and
  // decoding goes on with the next byte.
  EXPECT_EQ(engine::DecodeUtf8("\xFF"
                               "a"),
            (std::vector<uint32_t>{0xFFFD, 'a'}));
  // The first two bytes of a three-byte character, cut short. Each of them yields its own
  // replacement character.
  EXPECT_EQ(engine::DecodeUtf8("\xE5\x87"), (std::vector<uint32_t>{0xFFFD, 0xFFFD}));
  std::string t = "赛a车";
  // Removes the last character whole, here three bytes; taking one byte would leave a broken
  // sequence.
  engine::PopUtf8(t);
  EXPECT_EQ(t, "赛a");
}

using UIRender = render_test::OffscreenTest;

TEST_F(UIRender, ChineseLabelPutsInkInsideItsRectangle) {
  auto& canvasEntity = world.Create("Canvas");
  auto& canvas = canvasEntity.AddComponent<engine::UICanvas>();
  // The reference size equals the image size, so one UI unit is one pixel and the rectangle can be
  // compared with pixels directly.
  canvas.referenceResolution = {kWidth, kHeight};
  auto& e = world.Create("Label", &canvasEntity.transform());
  auto& rect = e.AddComponent<engine::UIRect>();
  // The last argument puts the pivot in the corner, so the rectangle starts at (20, 30) and ends
  // before (140, 80).
  rect.Place({0, 0}, {20, 30}, {120, 50}, {0, 0});
  auto& label = e.AddComponent<engine::UIText>();
  label.text = "出发!";
  label.fontSize = 32;
  label.alignment = engine::TextAlign::MiddleCenter;
  label.color = engine::Color::White();
  Draw();
  int inside = 0, outside = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // The label is white, so one channel is enough; faint edge pixels below half strength do not
      // count as ink.
      const bool ink = image.At(x, y)[0] > 128;
      const bool in = x >= 20 && x < 140 && y >= 30 && y < 80;
      (in ? inside : outside) += ink ? 1 : 0;
    }
  }
  EXPECT_GT(inside, 150) << "the three glyphs leave ink";
  EXPECT_EQ(outside, 0);
  EXPECT_GT(device->stats().uiDrawCalls, 0);
}

TEST_F(UIRender, ImageFillAmountCoversPartOfItsRectangle) {
  auto& canvasEntity = world.Create("Canvas");
  canvasEntity.AddComponent<engine::UICanvas>().referenceResolution = {kWidth, kHeight};
  auto& e = world.Create("Bar", &canvasEntity.transform());
  e.AddComponent<engine::UIRect>().Place({0, 0}, {0, 0}, {100, 20}, {0, 0});
  auto& img = e.AddComponent<engine::UIImage>();
  img.color = {0, 1, 0, 1};
  img.fillMethod = engine::UIFillMethod::Horizontal;
  img.fillAmount = 0.25f;
  Draw();
  // A quarter of 100 is 25 pixels, so x = 10 is inside the filled part and x = 40 is beyond it,
  // though still within the rectangle.
  EXPECT_GT(image.At(10, 10)[1], 250);
  EXPECT_LT(image.At(40, 10)[1], 5);
}

// The focused button of a keyboard menu is ringed in the focus colour, and the ring moves
// with the focus.
TEST_F(UIRender, TheFocusedButtonIsRinged) {
  auto& canvasEntity = world.Create("Canvas");
  canvasEntity.AddComponent<engine::UICanvas>().referenceResolution = {kWidth, kHeight};
  auto& menu = world.Create("Menu", &canvasEntity.transform());
  menu.AddComponent<engine::UIRect>().Stretch();
  engine::UIButton* buttons[2];
  for (int i = 0; i < 2; ++i) {
    auto& e = world.Create(i == 0 ? "Left" : "Right", &menu.transform());
    // Centres at 40 and 120 with a width of 40 give 20 to 60 and 100 to 140, which leaves room for
    // a ring around each.
    e.AddComponent<engine::UIRect>().Place({0, 0}, {40.0f + 80.0f * static_cast<float>(i), 60}, {40, 30});
    e.AddComponent<engine::UIImage>().color = {0.2f, 0.2f, 0.2f, 1};
    buttons[i] = &e.AddComponent<engine::UIButton>();
  }
  auto& group = menu.AddComponent<engine::UIFocusGroup>();
  group.focusColor = {1, 1, 0, 1};
  group.focusWidth = 3;
  // For centre 40 it reads x = 18 and x = 61, the middle of a 3 pixel ring on either side. Yellow
  // shows as high red and green with low blue, which the dark grey buttons cannot give.
  auto ringed = [&](int centreX) {
    // Just outside the button's left and right edges, at its middle height.
    const auto left = image.At(centreX - 20 - 2, 60), right = image.At(centreX + 20 + 1, 60);
    return left[0] > 200 && left[1] > 200 && left[2] < 60 && right[0] > 200 && right[1] > 200 && right[2] < 60;
  };
  Draw();
  EXPECT_TRUE(ringed(40));
  EXPECT_FALSE(ringed(120));
  auto& ui = world.scene().GetOrAddSystem<engine::UISystem>();
  ASSERT_TRUE(ui.MoveFocus({1, 0}));
  EXPECT_EQ(ui.focusedButton(), buttons[1]);
  // The image holds the last drawing, so the moved ring shows up only after drawing again.
  Draw();
  EXPECT_FALSE(ringed(40));
  EXPECT_TRUE(ringed(120));
}

TEST(UI, LayoutLoadsFromSceneData) {
  engine::TestWorld w;
  const auto objects = engine::Json::parse(R"([
    {"name": "Canvas", "components": [{"type": "UICanvas", "referenceResolution": [1280, 720]}],
     "children": [
       {"name": "Go", "components": [
          {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "anchoredPosition": [200, 100], "sizeDelta": [160, 60]},
          {"type": "UIImage", "color": "#2080FF"},
          {"type": "UIButton", "targetGraphic": "Canvas/Go"}],
        "children": [
          {"name": "Caption", "components": [
             {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
             {"type": "UIText", "text": "出发!", "fontSize": 28, "alignment": "MiddleCenter"}]}]}]}
  ])");
  const auto built = engine::BuildObjects(w.scene(), objects, "test.json");
  // Only the root is returned; the button and its caption hang below the canvas.
  ASSERT_EQ(built.size(), 1u);
  // Anything logged as an error during loading fails the test and prints its own message.
  for (const auto& line : w.log().Lines()) EXPECT_NE(line.level, core::LogLevel::Error) << line.message;
  auto* button = w.scene().Find("Canvas/Go")->GetComponent<engine::UIButton>();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(w.scene().Find("Canvas/Go/Caption")->GetComponent<engine::UIText>()->alignment,
            engine::TextAlign::MiddleCenter);
  int clicks = 0;
  button->onClick.Add([&] { ++clicks; });
  w.Advance(1);
  // The caption is stretched over the whole button as its child, and the click must still reach
  // the button's handler.
  w.scene().GetOrAddSystem<engine::Input>().InjectClick({200, 100});
  w.Advance(3);
  EXPECT_EQ(clicks, 1);
}
