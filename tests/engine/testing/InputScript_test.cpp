// Scripted typing: the input method's composition and typed text reach a focused field
// through the real input layer, and lines that say nothing usable are errors.
#include "engine/testing/InputScript.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UIRect.h"

namespace {

// Parses JSON lines that carry a time and either a composition or typed text, then plays such a
// script into a focused input field. Usable lines become steps and the others become errors, so a
// bad line does not stop the rest.
TEST(InputScript, TypingLinesAreReadAndBadOnesNamed) {
  const engine::ParsedInputScript s = engine::ParseInputScript(
      "{\"t\": 1, \"compose\": \"wang\"}\n"
      "{\"t\": 2, \"text\": \"王\"}\n"
      "{\"t\": 3, \"compose\": \"\"}\n"
      "{\"t\": 4, \"text\": 5}\n"
      "{\"t\": 5}\n");
  ASSERT_EQ(s.steps.size(), 3u);
  EXPECT_EQ(s.steps[0].compose, "wang");
  EXPECT_FALSE(s.steps[0].text);
  EXPECT_EQ(s.steps[1].text, "王");
  EXPECT_EQ(s.steps[2].compose, "") << "an empty composition ends it";
  ASSERT_EQ(s.errors.size(), 2u);
  EXPECT_NE(s.errors[0].find("line 4"), std::string::npos);
  EXPECT_NE(s.errors[1].find("line 5"), std::string::npos);
}

TEST(InputScript, ComposedAndTypedTextReachTheFocusedField) {
  engine::TestWorld world;
  engine::Entity& canvas = world.Create("Canvas");
  canvas.AddComponent<engine::UICanvas>();
  engine::Entity& e = world.Create("Field", &canvas.transform());
  e.AddComponent<engine::UIRect>();
  auto& field = e.AddComponent<engine::UIInputField>();
  auto& shown = world.Create("Text", &e.transform()).AddComponent<engine::UIText>();
  field.textComponent = shown;
  auto& player = world.Add<engine::InputScriptPlayer>("Script");
  player.SetScript(engine::ParseInputScript("{\"t\": 0.1, \"compose\": \"xiao\"}\n{\"t\": 0.2, \"text\": \"小王\"}\n"));
  world.Advance(1);
  // Focus comes before the first step at 0.1 s, since input goes to the focused field.
  field.Focus();
  // Lands between the two steps: the composition shows as a suffix while the field's text stays
  // empty. Another 0.1 s passes the step at 0.2 s, which replaces the suffix with real text.
  world.AdvanceSeconds(0.14);
  EXPECT_EQ(field.text, "");
  EXPECT_EQ(shown.suffix, "xiao");
  world.AdvanceSeconds(0.1);
  EXPECT_EQ(field.text, "小王");
  EXPECT_EQ(shown.suffix, "");
  EXPECT_TRUE(player.finished());
}

}  // namespace
