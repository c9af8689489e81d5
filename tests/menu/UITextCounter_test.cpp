/*
 * Checks a number label that counts towards a target. SetTarget() fixes the speed from the
 * distance and the two time limits, and the frames that follow move the value and the text until
 * the target is reached. A size pulse starts with the same call. Counter sets up a label with
 * limits of 0.5 and 2 s and measures how long a count lasts.
 */
#include "menu/UITextCounter.h"

#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "engine/ui/UIText.h"

namespace {

using game::UITextCounter;

struct Counter {
  engine::TestWorld w;
  engine::UIText* text = nullptr;
  UITextCounter* counter = nullptr;
  Counter() {
    engine::Entity& e = w.Create("Money");
    text = &e.AddComponent<engine::UIText>();
    counter = &e.AddComponent<UITextCounter>();
    counter->countTimeMin = 0.5f;
    counter->countTimeMax = 2.0f;
    w.Advance(1);
  }
  // Seconds until the text shows `target`, at most `limit`.
  double CountTime(int target, double limit = 5.0) {
    const double start = w.scene().clock().timeSinceLoad;
    // A frame lasts 0.02 s, so the limit is turned into a number of frames and a count that never
    // arrives still ends the loop.
    for (int i = 0; i < static_cast<int>(limit / 0.02); ++i) {
      if (text->text == std::to_string(target)) break;
      w.Advance(1);
    }
    return w.scene().clock().timeSinceLoad - start;
  }
};

TEST(UITextCounter, TheSpeedIsBoundSoACountTakesBetweenItsLimits) {
  struct Case {
    float speed;
    float bound;   // units per second
    double takes;  // seconds
  };
  // A distance of 250: 250 / 0.5 = 500 and 250 / 2 = 125.
  for (const Case& c : {Case{250.0f, 500.0f, 0.5}, Case{600.0f, 125.0f, 2.0}}) {
    SCOPED_TRACE(c.speed);
    Counter k;
    k.counter->SetTarget(1000, 1250, c.speed, false);
    EXPECT_FLOAT_EQ(k.counter->countSpeed, c.bound);
    k.w.Advance(1);
    const int shown = std::stoi(k.text->text);
    EXPECT_GT(shown, 1000);
    EXPECT_LT(shown, 1250);
    // The 0.02 adds back the frame already advanced above, which CountTime() did not see.
    EXPECT_NEAR(k.CountTime(1250) + 0.02, c.takes, 0.05);
    EXPECT_FLOAT_EQ(k.counter->val, 1250.0f) << "never past the target";
  }
}

TEST(UITextCounter, AStartEqualToTheTargetIsShownAtOnce) {
  Counter k;
  k.counter->SetTarget(500, 500, 250.0f, false);
  // No frame has passed since SetTarget(), so the call itself must have written the text.
  EXPECT_EQ(k.text->text, "500");
}

TEST(UITextCounter, TheOneTargetFormCountsFromWhereItIsAndDown) {
  Counter k;
  // Equal start and target put the counter at 300 at once, which gives the next call a known value
  // to count down from.
  k.counter->SetTarget(300, 300, 250.0f, false);
  k.counter->SetTarget(100, 1000.0f, false);  // d = 200: 1000 is above 200 / 0.5, so 100 per second
  EXPECT_FLOAT_EQ(k.counter->countSpeed, 100.0f);
  EXPECT_NEAR(k.CountTime(100) + 0.02, 2.0, 0.05);
}

TEST(UITextCounter, EachTargetPulsesTheSizeAndItSettlesBack) {
  Counter k;
  k.counter->sizeChange = core::Vec3(2.0f);
  k.counter->sizeRevertSpeed = 2.0f;
  // The curve falls from 1 to 0 and is run through at twice normal speed, so the pulse lasts 0.5
  // s. One frame in, the size is still close to double; 31 frames make 0.62 s, and it is back to
  // 1.
  k.counter->sizeCurve = core::Curve({{0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}});
  k.counter->SetTarget(0, 10, 250.0f, false);
  k.w.Advance(1);
  EXPECT_GT(k.counter->transform().localScale().x, 1.5f);
  k.w.Advance(30);  // past the curve's end at 0.5 s
  EXPECT_FLOAT_EQ(k.counter->transform().localScale().x, 1.0f);
}

}  // namespace
