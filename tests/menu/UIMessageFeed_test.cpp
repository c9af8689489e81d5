/*
 * Follows messages in the feed from arrival to removal. AddMessage() shows each one at the
 * template's position and moves the earlier ones down, and each then fades on its own clock. The
 * feed's list runs from oldest to newest, so index 0 is the lowest on screen.
 */
#include "menu/UIMessageFeed.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"

namespace {

using engine::Entity;
using game::UIMessageFeed;

struct Feed {
  engine::TestWorld w;
  UIMessageFeed* feed = nullptr;
  Feed() {
    Entity& canvas = w.Create("Canvas");
    Entity& prefab = w.Create("Message", &canvas.transform());
    auto& rect = prefab.AddComponent<engine::UIRect>();
    rect.anchoredPosition = core::Vec2(12.0f, 200.0f);
    prefab.AddComponent<engine::UIFadeGroup>();
    w.Create("Text", &prefab.transform()).AddComponent<engine::UIText>();
    feed = &w.Add<UIMessageFeed>("Feed");
    feed->prefabObject = engine::Ref<Entity>(prefab);
    w.Advance(1);
  }
  float Y(size_t i) const { return feed->messages[i].rT->anchoredPosition.y; }
};

TEST(UIMessageFeed, NewestAtTheTemplateOlderOnesBelowEachFadingFiveSecondsAfterItsOwnStart) {
  Feed f;
  EXPECT_FALSE(f.feed->prefabObject->activeSelf()) << "the template hides";
  f.feed->AddMessage("张伟 报废");
  f.w.Advance(20);  // 0.4 s
  f.feed->AddMessage("王磊 报废");
  f.w.Advance(20);
  f.feed->AddMessage("陈浩 报废");
  ASSERT_EQ(f.feed->messages.size(), 3u);
  // Each newer message pushes the older ones down by 40, so the first has moved twice, from 200 to
  // 120.
  EXPECT_FLOAT_EQ(f.Y(2), 200.0f);
  EXPECT_FLOAT_EQ(f.Y(1), 160.0f);
  EXPECT_FLOAT_EQ(f.Y(0), 120.0f);
  EXPECT_FLOAT_EQ(f.feed->messages[0].rT->anchoredPosition.x, 12.0f);
  EXPECT_EQ(f.feed->messages[2].t->text, "陈浩 报废");
  EXPECT_TRUE(f.feed->messages[0].rT->entity().activeSelf());

  // The first starts fading 5 s after it came; the last is still whole then.
  f.w.AdvanceSeconds(5.0 - 0.8 + 0.1);
  EXPECT_LT(f.feed->messages[0].cG->alpha, 1.0f);
  EXPECT_FLOAT_EQ(f.feed->messages[2].cG->alpha, 1.0f);
  // Faded out, it goes; the rest keep their places.
  f.w.AdvanceSeconds(1.0);
  // The clock is now at about 6.1 s. The first message began to fade at 5.0 and is gone; the
  // second began at 5.4 and is still listed, now at index 0.
  ASSERT_EQ(f.feed->messages.size(), 2u);
  EXPECT_EQ(f.feed->messages[0].t->text, "王磊 报废");
  EXPECT_FLOAT_EQ(f.Y(0), 160.0f);
  f.w.AdvanceSeconds(1.0);
  EXPECT_TRUE(f.feed->messages.empty());
  EXPECT_EQ(f.w.scene().Find("Canvas")->transform().children().size(), 1u) << "only the template is left";
}

}  // namespace
