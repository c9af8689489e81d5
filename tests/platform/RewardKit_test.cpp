// The reward-panel kit: the orientation's canvas, which page changes offer a panel, the
// close button's delayed growth, the panel buttons, and the 30 s away of a taken prop.
#include <gtest/gtest.h>

#include "engine/testing/TestWorld.h"
#include "engine/ui/UIButton.h"
#include "platform/Constant.h"
#include "platform/GameReward.h"
#include "platform/RewardCanvas.h"
#include "platform/RewardController.h"
#include "platform/RewardPanel.h"
#include "support/TempStore.h"

namespace game {
namespace {

// Build sets up a bridge, a controller and a landscape canvas with one hidden panel, and returns
// pointers to them that stay valid only as long as the world they were built in. The tests run a
// frame so that the controller can pick its canvas, then change the page, show the panel or press
// its buttons. What the bridge was asked to do is read from the world's log, since no real ad
// platform is there to answer. The last test needs none of this and checks GameReward on its own.
struct Kit {
  Constant* bridge = nullptr;
  RewardController* root = nullptr;
  RewardCanvas* canvas = nullptr;
  RewardPanel* panel = nullptr;
};

// A bridge (answers from its fields) and a controller with both canvases, the landscape one
// holding the panel "Offer" with its close, get and double buttons.
Kit Build(engine::TestWorld& world, const std::string& channel, bool reward, bool portrait = false) {
  Kit k;
  k.bridge = &world.Add<Constant>("Bridge");
  k.bridge->isTest = true;  // a watched video is rewarded at once
  k.bridge->sChannel = channel;
  k.bridge->bReward = reward;
  engine::Entity& root = world.Create("Rewards");
  world.Create(RewardController::kPortrait, &root.transform());
  engine::Entity& land = world.Create(RewardController::kLandscape, &root.transform());
  engine::Entity& offer = world.Create("Offer", &land.transform());
  for (const char* b : {"CloseBtn", "GetBtn", "DoubleBtn"})
    world.Create(b, &offer.transform()).AddComponent<engine::UIButton>();
  k.panel = &offer.AddComponent<RewardPanel>();
  // The page state the panel reports when it closes; the button test looks for it in the log as
  // "changeState 4".
  k.panel->panelState = 4;
  k.panel->delayTime = 0.5f;
  // The panel starts hidden, so finding it active later proves that it was offered.
  offer.SetActive(false);
  k.canvas = &land.AddComponent<RewardCanvas>();
  k.canvas->rewardPanels = {engine::Ref<RewardPanel>(k.panel)};
  // The controller comes last, when both canvases exist as its children, and isPortrait is set
  // before its first frame.
  k.root = &root.AddComponent<RewardController>();
  k.root->isPortrait = portrait;
  return k;
}

// Most tests that loop over cases build a world of their own for each, so that log lines and
// panels from one case cannot satisfy the next.
class RewardKit : public ::testing::Test {
 protected:
  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(RewardKit, TheOrientationsCanvasIsTheOneShown) {
  for (bool portrait : {false, true}) {
    engine::TestWorld w;
    Kit k = Build(w, "oppo", true, portrait);
    k.bridge->isTest = false;
    w.Advance(1);
    EXPECT_EQ(k.root->currentCanvas->name(), portrait ? RewardController::kPortrait : RewardController::kLandscape);
    EXPECT_TRUE(k.root->transform().Find(RewardController::kPortrait)->entity().activeSelf() == portrait);
    EXPECT_TRUE(k.root->transform().Find(RewardController::kLandscape)->entity().activeSelf() != portrait);
    EXPECT_TRUE(k.root->isReward);
  }
  // A controller without any canvas must get through its frame and report the problem in the log.
  engine::TestWorld w;
  w.Create("Rewards").AddComponent<RewardController>();
  w.Advance(1);
  EXPECT_TRUE(w.log().Contains(core::LogLevel::Error, "未找到指定 Canvas "));
}

TEST_F(RewardKit, APageChangeOffersThePanelOnlyWithVideosAndANameAndNotOnVivosMenu) {
  struct Case {
    const char* channel;
    bool reward;
    int state;
    const char* panel;
    bool offered;
  } cases[] = {{"oppo", true, 3, "Offer", true},  {"oppo", false, 3, "Offer", false}, {"oppo", true, 3, "", false},
               {"vivo", true, 1, "Offer", false}, {"vivo", true, 3, "Offer", true},   {"oppo", true, 1, "Offer", true}};
  // Each page change must end in exactly one of two ways: the panel with its native icon, or a
  // plain changeState line. State 1 is refused on "vivo" but offered on "oppo", so the channel
  // alone makes that difference.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.channel) + " state " + std::to_string(c.state) + " " + c.panel);
    engine::TestWorld w;
    Kit k = Build(w, c.channel, c.reward);
    // With test mode off, the channel and the reward flag given to Build are what decides.
    k.bridge->isTest = false;
    w.Advance(1);
    k.root->ChangeThePanelState(c.state, c.panel);
    EXPECT_EQ(k.panel->entity().activeSelf(), c.offered);
    EXPECT_EQ(w.log().Contains(core::LogLevel::Debug, "openNativeIcon"), c.offered);
    EXPECT_EQ(w.log().Contains(core::LogLevel::Debug, "changeState " + std::to_string(c.state)), !c.offered);
  }
}

TEST_F(RewardKit, TheCloseButtonGrowsBackAfterTheDelayInRealTime) {
  Kit k = Build(world, "oppo", true);
  k.bridge->isTest = false;
  world.Advance(1);
  world.SetTimeScale(0.0f);  // real time: a paused game still gets its close button
  ASSERT_TRUE(k.canvas->ShowPanel("Offer"));
  engine::Entity& close = k.panel->transform().Find("CloseBtn")->entity();
  EXPECT_FALSE(close.activeSelf());
  // The delay is 0.5 s: at 0.45 s the button is still hidden, and at 0.51 s it has appeared.
  world.AdvanceSeconds(0.45, 0.001f);
  EXPECT_FALSE(close.activeSelf());
  world.AdvanceSeconds(0.06, 0.001f);
  ASSERT_TRUE(close.activeSelf());
  // About 0.01 s into the growth only some two of the ten steps are done, so the scale must still
  // be well below 1. The next 0.05 s covers the rest.
  EXPECT_LT(close.transform().localScale().x, 0.6f);
  world.AdvanceSeconds(0.05, 0.001f);
  EXPECT_FLOAT_EQ(close.transform().localScale().x, 1.0f) << "ten steps of 0.005 s";
  EXPECT_FLOAT_EQ(k.panel->transform().localScale().x, 1.0f) << "the panel scaled in";

  EXPECT_FALSE(k.canvas->ShowPanel("Missing"));
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "未找到指定对象，请添加后再试"));
}

TEST_F(RewardKit, PanelButtonsCloseAndAskForTheirVideo) {
  struct Case {
    const char* button;
    const char* rewardLine;  // nullptr: no video
  } cases[] = {{"CloseBtn", nullptr}, {"GetBtn", "领取奖励"}, {"DoubleBtn", "领取双倍奖励"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    engine::TestWorld w;
    // Test mode stays on here, so the reward line must be in the log right after the press, with
    // no frame in between.
    Kit k = Build(w, "oppo", true);
    w.Advance(1);
    ASSERT_TRUE(k.canvas->ShowPanel("Offer"));
    k.panel->transform().Find(c.button)->entity().GetComponent<engine::UIButton>()->onClick.Invoke();
    EXPECT_FALSE(k.panel->entity().activeSelf());
    EXPECT_TRUE(w.log().Contains(core::LogLevel::Debug, "changeState 4")) << "the panel's page state";
    EXPECT_TRUE(w.log().Contains(core::LogLevel::Debug, "closeNativeIcon"));
    if (c.rewardLine != nullptr) {
      EXPECT_TRUE(w.log().Contains(c.rewardLine));
    } else {
      // Closing alone must never start a video.
      EXPECT_FALSE(w.log().Contains(core::LogLevel::Debug, "openVideo"));
    }
  }
}

TEST_F(RewardKit, ATakenPropComesBackAfterThirtySecondsOfGameTime) {
  engine::Entity& props = world.Create("Props");
  engine::Entity& b = world.Create("Take");
  auto& button = b.AddComponent<engine::UIButton>();
  engine::Entity& holder = world.Create("Reward");
  auto& reward = holder.AddComponent<GameReward>();
  reward.btns = {engine::Ref<engine::UIButton>(&button)};
  reward.RewardProps = &props;
  // The button and the props are assigned before this frame, and the press comes after it.
  world.Advance(1);
  button.onClick.Invoke();
  EXPECT_FALSE(props.activeSelf());
  world.SetTimeScale(0.0f);
  // Forty seconds is longer than the whole wait, so a timer running on real time would bring the
  // props back here.
  world.AdvanceSeconds(40.0, 0.1f);
  EXPECT_FALSE(props.activeSelf()) << "paused time does not count";
  world.SetTimeScale(1.0f);
  // Counted from the press, 29.8 s of game time is just short of the wait, and the 0.3 s below
  // makes it 30.1 s.
  world.AdvanceSeconds(29.8, 0.1f);
  EXPECT_FALSE(props.activeSelf()) << "not earlier";
  world.AdvanceSeconds(0.3, 0.1f);
  EXPECT_TRUE(props.activeSelf());
  // The timer is back at zero, so the next taking waits the full time again.
  EXPECT_FLOAT_EQ(reward.time, 0.0f);
}

}  // namespace
}  // namespace game
