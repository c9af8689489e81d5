#include "race/TextAlpha.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "engine/ui/UIText.h"

namespace {

TEST(TextAlpha, AShownTextBlinksFromClearToOpaqueAndBack) {
  engine::TestWorld w;
  engine::Entity& e = w.Create("WrongWay");
  auto& text = e.AddComponent<engine::UIText>();
  text.text = "方向错误!";
  e.AddComponent<game::TextAlpha>().fadeSpeed = 2.0f;  // 0.5 s up, 0.5 s down
  std::vector<float> alphas;
  for (int i = 0; i < 50; ++i) {
    w.Advance(1);
    alphas.push_back(text.color.a);
  }
  // Up for the first half second, down for the next.
  EXPECT_NEAR(*std::max_element(alphas.begin(), alphas.end()), 1.0f, 0.05f);
  EXPECT_NEAR(alphas[23], 0.96f, 0.05f);
  EXPECT_NEAR(alphas[48], 0.02f, 0.05f);
  EXPECT_LT(alphas[10], alphas[20]);
  EXPECT_GT(alphas[30], alphas[40]);

  // An empty text is left as it is.
  text.text.clear();
  const float held = text.color.a;
  w.Advance(10);
  EXPECT_FLOAT_EQ(text.color.a, held);
}

}  // namespace
