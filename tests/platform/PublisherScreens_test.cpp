// The publisher bridge's rewarded videos, toasts and dialogs: granted at once in test
// mode; elsewhere the in-game placeholder video must be watched to the end, and only then
// does "RewardSuccess" reach the receiver and the latest request's reward run.
#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "platform/Constant.h"
#include "platform/PlatformScreens.h"

namespace {

struct Bridge {
  engine::TestWorld world;
  // Points to a component owned by the world above, so it is valid only as long as this struct
  // lives.
  game::Constant* constant = nullptr;

  explicit Bridge(bool isTest) {
    engine::Entity& e = world.Create("Utility");
    constant = &e.AddComponent<game::Constant>();
    // Set after the component is added, because the field starts out true.
    constant->isTest = isTest;
    world.Create("RewardNode", &e.transform()).AddComponent<game::RewardNode>();
    // A path from the scene root, which must match the two names created above or "RewardSuccess"
    // finds no receiver.
    constant->rewardReceiver = "Utility/RewardNode";
  }
};

TEST(PublisherScreens, TestModeAnswersFixedAndGrantsAtOnce) {
  Bridge b(true);
  EXPECT_EQ(b.constant->getChannel(), "none") << "though the field holds " << b.constant->sChannel;
  EXPECT_EQ(b.constant->getAge(), 18);
  EXPECT_FALSE(b.constant->getReward());
  int granted = 0;
  // The count is checked with no frame in between, so the reward must run before openVideo
  // returns.
  b.constant->openVideo([&] { ++granted; });
  EXPECT_EQ(granted, 1);
  EXPECT_EQ(b.constant->screens(), nullptr) << "test mode shows nothing";
  b.constant->exit();
  EXPECT_TRUE(b.world.scene().quitRequested()) << "exit in test mode quits at once";
}

TEST(PublisherScreens, AVideoWatchedToTheEndRewardsTheLatestRequestOnce) {
  Bridge b(false);
  // Outside test mode the answer comes from the sChannel field, whose default is this value.
  EXPECT_EQ(b.constant->getChannel(), "vivo");
  int first = 0, second = 0;
  b.constant->openVideo([&] { ++first; });
  // Made while the first video is still showing: the second request replaces the first one's
  // reward and does not queue behind it.
  b.constant->openVideo([&] { ++second; });
  game::PlatformScreens* screens = b.constant->screens();
  ASSERT_NE(screens, nullptr);
  EXPECT_TRUE(screens->videoShown());
  // Stops half a second short of the end. The next step of one second lands half a second past it,
  // so the reward must fall between the two.
  b.world.AdvanceSeconds(screens->videoSeconds - 0.5);
  EXPECT_EQ(second, 0) << "not before the end";
  b.world.AdvanceSeconds(1.0);
  EXPECT_FALSE(screens->videoShown());
  EXPECT_EQ(first, 0) << "only the latest request can be rewarded";
  EXPECT_EQ(second, 1);
  EXPECT_TRUE(b.world.log().Contains(core::LogLevel::Debug, "RewardSuccess")) << "through the receiver";
  b.world.AdvanceSeconds(6.0);
  EXPECT_EQ(second, 1) << "once per watched video";
}

TEST(PublisherScreens, AVideoClosedEarlyGrantsNothing) {
  Bridge b(false);
  int granted = 0;
  b.constant->openVideo([&] { ++granted; });
  // Must stay shorter than videoSeconds, or the reward would be granted before the close. The long
  // wait afterwards catches a timer left running by CloseVideo.
  b.world.AdvanceSeconds(2.0);
  b.constant->screens()->CloseVideo();
  b.world.AdvanceSeconds(10.0);
  EXPECT_EQ(granted, 0);
  EXPECT_FALSE(b.world.log().Contains(core::LogLevel::Debug, "RewardSuccess"));
}

TEST(PublisherScreens, ToastsFadeAndDialogsWaitForTheirButton) {
  Bridge b(false);
  b.constant->showTip("金币不足，无法解锁!");
  game::PlatformScreens* screens = b.constant->screens();
  EXPECT_TRUE(screens->tipShown());
  EXPECT_EQ(screens->tipText(), "金币不足，无法解锁!");
  // The time comes from the screen's own tipSeconds, so changing that duration does not break the
  // test.
  b.world.AdvanceSeconds(screens->tipSeconds + 0.1);
  EXPECT_FALSE(screens->tipShown());
  b.constant->openDialog("分享", "text");
  b.world.AdvanceSeconds(10.0);
  EXPECT_TRUE(screens->dialogShown()) << "a dialog stays until answered";
}

}  // namespace
