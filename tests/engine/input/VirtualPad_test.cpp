/*
 * Tests a controller driven by lines of text: first the parser alone, then a file whose lines move
 * a controller as frames advance, then a path that cannot be opened. The path comes from an
 * environment variable that must be set before EnableDevices. It is unset right afterwards so that
 * it does not reach later tests in the same process. Input appears only when the world advances,
 * so checks follow a call to Advance.
 */
#include "engine/input/VirtualPad.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/input/Input.h"
#include "engine/testing/TestWorld.h"
#include "support/RunProgram.h"

namespace {

using engine::GamepadAxis;
using engine::GamepadButton;

TEST(VirtualPad, LinesNameAButtonOrAnAxisAndItsValue) {
  // For an invalid line the last three fields are placeholders; the loop moves on before comparing
  // them.
  struct Case {
    const char* line;
    bool valid;
    bool axis;
    int index;
    float value;
  };
  // Names are case-sensitive, and spaces or a carriage return around the line are ignored. A
  // button takes a nonzero number as pressed, so 5 reads as 1. The whole value must be a finite
  // number, which rules out "1x" and "nan".
  const Case cases[] = {
      {"A 1", true, false, static_cast<int>(GamepadButton::A), 1.0f},
      {"  DpadDown 0 \r", true, false, static_cast<int>(GamepadButton::DpadDown), 0.0f},
      {"Start 5", true, false, static_cast<int>(GamepadButton::Start), 1.0f},
      {"LeftX -0.5", true, true, static_cast<int>(GamepadAxis::LeftX), -0.5f},
      {"RightY 3", true, true, static_cast<int>(GamepadAxis::RightY), 1.0f},             // sticks stop at 1
      {"LeftTrigger -1", true, true, static_cast<int>(GamepadAxis::LeftTrigger), 0.0f},  // triggers at 0
      {"RightTrigger 0.75", true, true, static_cast<int>(GamepadAxis::RightTrigger), 0.75f},
      {"A", false, false, 0, 0.0f},
      {"A down", false, false, 0, 0.0f},
      {"A 1x", false, false, 0, 0.0f},
      {"LeftX nan", false, false, 0, 0.0f},
      {"Turbo 1", false, false, 0, 0.0f},
      {"a 1", false, false, 0, 0.0f},
      {"", false, false, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = engine::ParsePadLine(c.line);
    ASSERT_EQ(parsed.has_value(), c.valid);
    if (!parsed) continue;
    EXPECT_EQ(parsed->axis, c.axis);
    // Buttons and axes are numbered separately, so the index means something only together with
    // the axis flag.
    EXPECT_EQ(parsed->index, c.index);
    EXPECT_FLOAT_EQ(parsed->value, c.value);
  }
}

// The pad goes through SDL's own controller path: attached, seen as a connected controller,
// its presses arriving as controller events. No window is needed for that.
TEST(VirtualPad, LinesWrittenToTheFileMoveAControllerThroughSdl) {
  const testsupport::ScratchFile file;
  // Opening the stream creates the file before the pad looks for it. It stays open, and the lines
  // below are added while the pad is reading.
  std::ofstream pad(file.path());
  ASSERT_EQ(setenv("VAROKETT_VIRTUAL_PAD", file.path().c_str(), 1), 0);
  engine::TestWorld world;
  engine::Input& in = world.scene().GetOrAddSystem<engine::Input>();
  in.EnableDevices();
  unsetenv("VAROKETT_VIRTUAL_PAD");
  world.Advance(2);
  ASSERT_EQ(in.gamepadCount(), 1) << "the virtual controller is connected";
  EXPECT_EQ(in.GetGamepadAxis(GamepadAxis::RightTrigger), 0.0f) << "triggers rest released";

  // A press and its release written together still read as one press, a frame apart; what
  // follows the release keeps its order and comes with it.
  pad << "A 1\nA 0\nLeftY 1\nRightTrigger 0.5\nnot a control\nDpadDo" << std::flush;
  world.Advance(1);
  EXPECT_TRUE(in.GetGamepadButtonDown(GamepadButton::A));
  EXPECT_TRUE(in.GetGamepadButton(GamepadButton::A));
  // LeftY stands behind the held-back release in the file, so it has not moved yet in this frame.
  EXPECT_EQ(in.GetGamepadAxis(GamepadAxis::LeftY), 0.0f);
  world.Advance(1);
  EXPECT_FALSE(in.GetGamepadButton(GamepadButton::A));
  EXPECT_NEAR(in.GetGamepadAxis(GamepadAxis::LeftY), 1.0f, 1e-3f) << "up is positive";
  EXPECT_NEAR(in.GetGamepadAxis(GamepadAxis::RightTrigger), 0.5f, 1e-3f);
  EXPECT_TRUE(world.log().Contains("Virtual pad: cannot read the line \"not a control\""));
  EXPECT_FALSE(in.GetGamepadButton(GamepadButton::DpadDown));

  // The rest of a line written in two parts completes it.
  pad << "wn 1\n" << std::flush;
  world.Advance(1);
  EXPECT_TRUE(in.GetGamepadButtonDown(GamepadButton::DpadDown));
  EXPECT_FALSE(in.GetGamepadButton(GamepadButton::A));
}

TEST(VirtualPad, AFileThatCannotBeOpenedIsLoggedAndNoPadAppears) {
  ASSERT_EQ(setenv("VAROKETT_VIRTUAL_PAD", "/nonexistent/varokett-pad", 1), 0);
  engine::TestWorld world;
  engine::Input& in = world.scene().GetOrAddSystem<engine::Input>();
  in.EnableDevices();
  unsetenv("VAROKETT_VIRTUAL_PAD");
  world.Advance(2);
  // The failed open must leave no controller behind, and the log has to give both the path and the
  // system's reason.
  EXPECT_EQ(in.gamepadCount(), 0);
  EXPECT_TRUE(world.log().Contains("Virtual pad: cannot open /nonexistent/varokett-pad: No such file or directory"));
}

}  // namespace
