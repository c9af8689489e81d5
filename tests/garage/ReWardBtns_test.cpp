// The menu's video rewards as shipped: 1500 coins per watched video, and the first car after
// the first that is not owned yet, whose button goes once it is won or nothing is left.
#include "garage/ReWardBtns.h"

#include <gtest/gtest.h>

#include "data/Calendar.h"
#include "data/Cars.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "platform/Constant.h"
#include "platform/PlatformScreens.h"
#include "support/TempStore.h"

namespace game {
namespace {

// Checks the two video reward buttons of the shipped menu by pressing them, letting the video run
// out and reading coins, locks and logged tips. SetUp only fixes the date and readies the world;
// each test calls Load itself, after setting the locks and switches the buttons are to be decided
// from. A second Load gives a fresh ReWardBtns over the same store.
class VideoRewards : public ::testing::Test {
 protected:
  void SetUp() override {
    Calendar::SetToday({2026, 3, 14});
    Utility::I();
    world.Advance(1);
  }
  void TearDown() override { Calendar::UseDeviceClock(); }
  ReWardBtns& Load() {
    // Load returns a reference, and ASSERT macros need a void function, so EXPECT is used here.
    EXPECT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "MainMenu"));
    world.Advance(2);
    ReWardBtns* r = world.scene().FindFirstOfType<ReWardBtns>(true);
    EXPECT_NE(r, nullptr);
    return *r;
  }
  void WatchVideo() { world.AdvanceSeconds(Constant::instance()->screens()->videoSeconds + 0.1); }
  // An unset reference counts as not shown, and so does a button under a hidden parent.
  static bool Shown(const engine::Ref<engine::UIButton>& b) { return b && b->entity().activeInHierarchy(); }
  int IdAt(size_t i) { return Cars::I()->playerCars[i].saveID(); }

  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(VideoRewards, CoinsAndTheFirstCarNotOwnedAfterTheFirst) {
  ReWardBtns& r = Load();
  ASSERT_TRUE(Shown(r.reWardCoinBtn));
  ASSERT_TRUE(Shown(r.reWardCarBtn));
  // The test reads catalogue positions up to 3, the car offered after the reload.
  ASSERT_GE(Cars::I()->playerCars.size(), 4u);
  ASSERT_FALSE(Cars::CarLocked(IdAt(1))) << "the catalogue's second car is free";
  // carIdx holds a saveID, not a position in the catalogue.
  EXPECT_EQ(r.carIdx, IdAt(2)) << "so the offer is the third";

  r.reWardCoinBtn->onClick.Invoke();
  EXPECT_EQ(Serialization::GetCoins(), 2000) << "nothing before the video is watched";
  WatchVideo();
  EXPECT_EQ(Serialization::GetCoins(), 3500);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "showTip：已获得1500金币!"));

  r.reWardCarBtn->onClick.Invoke();
  WatchVideo();
  EXPECT_FALSE(Cars::CarLocked(IdAt(2)));
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "showTip：已获得新车:" + r.carName));
  EXPECT_FALSE(r.carName.empty());
  // The button goes at once; the next car is offered only by the freshly loaded menu.
  EXPECT_FALSE(Shown(r.reWardCarBtn));
  ReWardBtns& again = Load();
  EXPECT_TRUE(Shown(again.reWardCarBtn));
  EXPECT_EQ(again.carIdx, IdAt(3)) << "the next car not owned";
}

TEST_F(VideoRewards, NoCarButtonWhenEveryCarIsOwnedAndNoneWithoutVideos) {
  for (const PlayerCar& car : Cars::I()->playerCars) Cars::CarUnlock(car.saveID());
  ReWardBtns& r = Load();
  // -1 stands for no car to offer.
  EXPECT_EQ(r.carIdx, -1);
  EXPECT_FALSE(Shown(r.reWardCarBtn));
  EXPECT_TRUE(Shown(r.reWardCoinBtn));

  // Locks a car again so that there is something to offer; the missing car button below is then
  // due to bReward alone.
  Serialization::SetInt("CarLocked" + std::to_string(IdAt(2)), 0);
  Constant::instance()->bReward = false;
  ReWardBtns& none = Load();
  EXPECT_FALSE(Shown(none.reWardCoinBtn));
  EXPECT_FALSE(Shown(none.reWardCarBtn));
}

}  // namespace
}  // namespace game
