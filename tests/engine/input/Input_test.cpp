/*
 * Injects key, mouse, gamepad, touch and accelerometer events into a test world and checks what
 * the polling calls report. The tests inject first, then advance the world, then read. Down and up
 * states last a single frame, so the number of frames advanced between two reads matters as much
 * as the events themselves. Where a value builds up over time, as with axes and tilt, the frame
 * length is passed as well and the expected number follows from it.
 */
#include "engine/input/Input.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/testing/TestWorld.h"

namespace {
// The order of the members matters: the reference is bound to a system from this world's scene, so
// the world has to be constructed first.
struct InputWorld {
  engine::TestWorld world;
  engine::Input& in = world.scene().GetOrAddSystem<engine::Input>();
};
}  // namespace

TEST(Input, KeyIsDownOneFrameHeldThenUpOneFrame) {
  InputWorld w;
  w.in.InjectKey(engine::Key::Space, true);
  w.world.Advance(1);
  EXPECT_TRUE(w.in.GetKeyDown(engine::Key::Space));
  EXPECT_TRUE(w.in.GetKey(engine::Key::Space));
  w.world.Advance(1);
  EXPECT_FALSE(w.in.GetKeyDown(engine::Key::Space));
  EXPECT_TRUE(w.in.GetKey(engine::Key::Space));
  w.in.InjectKey(engine::Key::Space, false);
  w.world.Advance(1);
  EXPECT_TRUE(w.in.GetKeyUp(engine::Key::Space));
  EXPECT_FALSE(w.in.GetKey(engine::Key::Space));
  w.world.Advance(1);
  EXPECT_FALSE(w.in.GetKeyUp(engine::Key::Space));
}

// A press and its release inside one frame: each kind of button reads down and held for that
// frame and up the next, so nothing that polls once a frame misses it.
TEST(Input, APressShorterThanAFrameReadsDownAndHeldForOneFrame) {
  // Pairs one way of pressing with the queries that belong to it, so the loop can run the same
  // sequence on every device.
  struct Case {
    const char* name;
    std::function<void(engine::Input&, bool down)> press;
    std::function<bool(const engine::Input&)> held, wentDown;
    bool pressedAgain;  // down, up and down again in one frame is tried too (a finger's next touch has a new id)
  };
  using engine::GamepadButton;
  const Case cases[] = {
      {"key", [](engine::Input& in, bool d) { in.InjectKey(engine::Key::Return, d); },
       [](const engine::Input& in) { return in.GetKey(engine::Key::Return); },
       [](const engine::Input& in) { return in.GetKeyDown(engine::Key::Return); }, true},
      {"mouse button", [](engine::Input& in, bool d) { in.InjectMouseButton(0, d); },
       [](const engine::Input& in) { return in.GetMouseButton(0); },
       [](const engine::Input& in) { return in.GetMouseButtonDown(0); }, true},
      {"gamepad button", [](engine::Input& in, bool d) { in.InjectGamepadButton(0, GamepadButton::A, d); },
       [](const engine::Input& in) { return in.GetGamepadButton(GamepadButton::A); },
       [](const engine::Input& in) { return in.GetGamepadButtonDown(GamepadButton::A); }, true},
      {"touch",
       [](engine::Input& in, bool d) {
         in.InjectTouch(7, d ? engine::TouchPhase::Began : engine::TouchPhase::Ended, {40, 40});
       },
       [](const engine::Input& in) {
         // A touch is judged by its phase: it counts as held while it is listed and not Ended, and
         // as down when it has just Began. A touch that has left the list satisfies neither.
         return in.touchCount() == 1 && in.GetTouch(0).phase != engine::TouchPhase::Ended;
       },
       [](const engine::Input& in) {
         return in.touchCount() == 1 && in.GetTouch(0).phase == engine::TouchPhase::Began;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world per case keeps the state of one device out of the next.
    InputWorld w;
    w.in.InjectGamepad(0, true);
    w.world.Advance(1);
    c.press(w.in, true);
    c.press(w.in, false);
    w.world.Advance(1);
    EXPECT_TRUE(c.wentDown(w.in));
    EXPECT_TRUE(c.held(w.in));
    // The release came in together with the press but shows only in this frame.
    w.world.Advance(1);
    EXPECT_FALSE(c.wentDown(w.in));
    EXPECT_FALSE(c.held(w.in));
    if (!c.pressedAgain) continue;
    c.press(w.in, true);
    c.press(w.in, false);
    c.press(w.in, true);
    w.world.Advance(1);
    EXPECT_TRUE(c.wentDown(w.in));
    // Down, up, down must leave the button pressed. The two extra frames give the delayed release
    // and the second press time to come through, so a lost second press would show as not held.
    w.world.Advance(2);
    EXPECT_TRUE(c.held(w.in)) << "still held after the second press";
  }
  InputWorld w;
  w.in.InjectKey(engine::Key::Escape, true);
  w.in.InjectKey(engine::Key::Escape, false);
  w.world.Advance(1);
  EXPECT_TRUE(w.in.backPressed());
  w.world.Advance(1);
  EXPECT_TRUE(w.in.GetKeyUp(engine::Key::Escape));
}

TEST(Input, AxesEaseInSnapOnReverseAndIncludeTheStick) {
  InputWorld w;
  w.in.InjectKey(engine::Key::D, true);
  w.world.Advance(1, 0.1f);
  // The eased axis climbs by 3 per second, so 0.1 s gives 0.3, while the raw axis jumps straight
  // to 1.
  EXPECT_NEAR(w.in.GetAxis("Horizontal"), 0.3f, 1e-5f);
  EXPECT_FLOAT_EQ(w.in.GetAxisRaw("Horizontal"), 1.0f);
  // Five more frames at that rate would add 1.5, so this also shows that the value stops at 1.
  w.world.Advance(5, 0.1f);
  EXPECT_FLOAT_EQ(w.in.GetAxis("Horizontal"), 1.0f);
  w.in.InjectKey(engine::Key::D, false);
  w.in.InjectKey(engine::Key::LeftArrow, true);
  w.world.Advance(1, 0.1f);
  // The axis stood at 1. Easing alone would bring it to 0.7, so -0.3 means that it fell to 0 on
  // the reversal and then eased for 0.1 s.
  EXPECT_NEAR(w.in.GetAxis("Horizontal"), -0.3f, 1e-5f);
  w.in.InjectKey(engine::Key::LeftArrow, false);
  w.in.InjectGamepad(0, true);
  w.in.InjectGamepadAxis(0, engine::GamepadAxis::LeftY, 0.6f);
  w.world.Advance(1, 0.1f);
  EXPECT_EQ(w.in.gamepadCount(), 1);
  // What lies beyond the dead zone is stretched back to the full range: (0.6 - 0.2) / (1 - 0.2) =
  // 0.5.
  EXPECT_NEAR(w.in.GetAxisRaw("Vertical"), 0.5f, 1e-5f);  // 0.6 past a 0.2 dead zone
  EXPECT_FLOAT_EQ(w.in.GetAxis("Unknown"), 0.0f);
}

TEST(Input, MouseActsAsOneTouchUntilRealFingersArrive) {
  InputWorld w;
  w.in.InjectMouseMove({100, 50});
  w.in.InjectMouseButton(0, true);
  w.world.Advance(1);
  ASSERT_EQ(w.in.touchCount(), 1);
  EXPECT_EQ(w.in.GetTouch(0).fingerId, engine::Input::kMouseFinger);
  EXPECT_EQ(w.in.GetTouch(0).phase, engine::TouchPhase::Began);
  w.in.InjectMouseMove({120, 50});
  w.world.Advance(1);
  EXPECT_EQ(w.in.GetTouch(0).phase, engine::TouchPhase::Moved);
  EXPECT_FLOAT_EQ(w.in.GetTouch(0).deltaPosition.x, 20.0f);
  w.in.InjectMouseButton(0, false);
  w.world.Advance(1);
  EXPECT_EQ(w.in.GetTouch(0).phase, engine::TouchPhase::Ended);
  // An ended touch is listed for one frame and then dropped.
  w.world.Advance(1);
  EXPECT_EQ(w.in.touchCount(), 0);
  w.in.InjectTouch(3, engine::TouchPhase::Began, {10, 10});
  w.in.InjectTouch(4, engine::TouchPhase::Began, {20, 10});
  w.world.Advance(1);
  EXPECT_EQ(w.in.touchCount(), 2);
  w.in.InjectTouch(3, engine::TouchPhase::Ended, {10, 10});
  // One frame shows finger 3 as Ended and the next drops it. Finger 4 then moves to index 0, so a
  // finger has to be followed by its fingerId and not by its index.
  w.world.Advance(2);
  ASSERT_EQ(w.in.touchCount(), 1);
  EXPECT_EQ(w.in.GetTouch(0).fingerId, 4);
  EXPECT_EQ(w.in.GetTouch(0).phase, engine::TouchPhase::Stationary);
}

TEST(Input, BackKeyFromEscapeOrControllerB) {
  InputWorld w;
  w.in.InjectKey(engine::Key::Escape, true);
  w.world.Advance(1);
  EXPECT_TRUE(w.in.backPressed());
  w.world.Advance(1);
  EXPECT_FALSE(w.in.backPressed());
  w.in.InjectGamepad(0, true);
  // With 1 as the last argument the press takes effect a frame later: the button reads as newly
  // down after the second advance.
  w.in.InjectGamepadButton(0, engine::GamepadButton::B, true, 1);
  w.world.Advance(2);
  EXPECT_TRUE(w.in.backPressed());
  EXPECT_TRUE(w.in.GetGamepadButtonDown(engine::GamepadButton::B));
}

TEST(Input, TiltComesFromKeysWithoutAnAccelerometer) {
  InputWorld w;
  EXPECT_FALSE(w.in.hasAccelerometer());
  w.in.InjectKey(engine::Key::RightArrow, true);
  // Tilt from keys builds up at 2 per second: 0.25 s gives 0.5. A further second would give 2.5,
  // so the next check shows the limit of 1.
  w.world.Advance(1, 0.25f);
  EXPECT_NEAR(w.in.acceleration().x, 0.5f, 1e-5f);
  w.world.Advance(4, 0.25f);
  EXPECT_NEAR(w.in.acceleration().x, 1.0f, 1e-5f);
  // The arrow key is still held here, so the keys and the sensor disagree.
  w.in.InjectAcceleration({-0.3f, 0.1f, -0.9f});
  w.world.Advance(1);
  EXPECT_NEAR(w.in.acceleration().x, -0.3f, 1e-6f);  // a real sensor reading wins
}
