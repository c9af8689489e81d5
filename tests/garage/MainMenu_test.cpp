// The main menu scene as shipped, over the real catalogue: the free coins and their daily
// rule, the car screen's paging, buying and selecting, and every customization purchase
// with the keys it saves.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "camera/RotateAround.h"
#include "camera/SmoothFollow.h"
#include "damage/MeshDeform.h"
#include "data/Calendar.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "engine/data/SceneLoader.h"
#include "engine/input/Clipboard.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/testing/TestWorld.h"
#include "garage/CarsGarage.h"
#include "garage/UICustomization.h"
#include "garage/UIMain.h"
#include "platform/Constant.h"
#include "platform/PlatformScreens.h"
#include "support/TempStore.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"

namespace {

// Loads the shipped MainMenu scene over a temporary store, works its screens through their own
// buttons and methods, and reads back labels, coins and saved keys. SetUp fixes the date before
// the first Load. A further Load stands for a restart: the store outlives the scene, and the menu
// and cars pointers are fetched afresh. Videos decides whether a video can pay in place of coins,
// and WatchVideo has to follow the press that starts one. The calendar, Constant and the shown car
// are reached through statics, so tests set what they depend on first.
class MainMenuTest : public ::testing::Test {
 protected:
  // The date has to be fixed before Load, since the freshly loaded menu decides from it whether
  // the daily gift can be pressed.
  void SetUp() override {
    game::Calendar::SetToday({2026, 3, 14});
    game::Utility::I();
    world.Advance(1);
    Load();
  }
  // The pinned date is static and outlives the fixture; left in place it would leak into later
  // tests of the same process.
  void TearDown() override { game::Calendar::UseDeviceClock(); }

  // gtest's ASSERT macros need a function returning void, so the screens found are handed over in
  // members rather than returned.
  void Load() {
    ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "MainMenu"));
    world.Advance(2);
    menu = game::UIMain::I();
    cars = game::UICars::I();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(cars, nullptr);
  }
  // Videos offered (the placeholder screen) or not (test mode answers no).
  void Videos(bool offered) { game::Constant::instance()->isTest = !offered; }
  // Runs a tenth of a second past the video's length, so that its end falls inside the advance.
  void WatchVideo() { world.AdvanceSeconds(game::Constant::instance()->screens()->videoSeconds + 0.1); }
  // Answers for the car shown at the time of the call, so ask again after paging.
  game::CarInfo* Shown() { return game::Cars::currentCarInfo.get(); }
  std::string Price() { return cars->txtUnlockCost->text; }
  // Pages to the right one car at a time. Paging wraps, so any valid index is reached from any
  // start, but an index outside the catalogue would never end the loop. Owned cars passed on the
  // way become the selected car.
  void PageTo(int index) {
    menu->ShowScreen(menu->pnlCars.get());
    world.Advance(1);
    while (cars->currentCar != index) cars->SwitchCar(1);
  }
  template <class T>
  T* Screen() {
    // The customization tests ask for their page before opening it, so the search has to reach
    // screens that are still hidden.
    return world.scene().FindFirstOfType<T>(true);
  }
  // The panel is shown and given a frame before its tab is switched; the tab is the entity of the
  // wanted page.
  void OpenCustomization(engine::Entity* tab) {
    menu->ShowScreen(menu->pnlCustomize.get());
    world.Advance(1);
    Screen<game::UICarCustomization>()->SwitchToTab(tab);
    world.Advance(1);
  }

  // Declared before the world and therefore destroyed after it, so the store is still there while
  // the scene goes down.
  testsupport::TempStore store;
  engine::TestWorld world;
  game::UIMain* menu = nullptr;
  game::UICars* cars = nullptr;
};

TEST_F(MainMenuTest, DailyGiftHoldsForTheDayAcrossRestartsAndReturnsOnTheSameDayOfAnotherMonth) {
  ASSERT_TRUE(menu->dailyFreeMoneyButton->interactable);
  menu->dailyFreeMoneyButton->onClick.Invoke();
  EXPECT_EQ(game::Serialization::GetCoins(), 2000 + 1500);
  EXPECT_FALSE(menu->dailyFreeMoneyButton->interactable);
  struct Day {
    game::Date date;
    bool pressable;
  };
  // The gift is taken once, on 14 March 2026, and not pressed again in the loop, so the four rows
  // are measured against that date. The last two share its day number, 14: a rule that compared
  // the day alone would wrongly keep the button shut there.
  const Day days[] = {{{2026, 3, 14}, false}, {{2026, 3, 15}, true}, {{2026, 4, 14}, true}, {{2027, 3, 14}, true}};
  for (const Day& d : days) {
    SCOPED_TRACE(std::to_string(d.date.year) + "-" + std::to_string(d.date.month) + "-" + std::to_string(d.date.day));
    game::Calendar::SetToday(d.date);
    Load();
    EXPECT_EQ(menu->dailyFreeMoneyButton->interactable, d.pressable);
  }
}

TEST_F(MainMenuTest, FiveVideosADayThenComeBackTomorrowAndAnAbortedVideoGrantsNothing) {
  Videos(true);
  menu->dailyAdMoneyButton->onClick.Invoke();
  world.AdvanceSeconds(1.0);
  game::Constant::instance()->screens()->CloseVideo();
  // Leaves time for a late reward to turn up, so the unchanged 2000 coins mean that none was
  // granted.
  world.AdvanceSeconds(6.0);
  EXPECT_EQ(game::Serialization::GetCoins(), 2000) << "an aborted video grants nothing";
  EXPECT_EQ(game::Serialization::UsedAmountAdMoneyToday(), 0);
  for (int i = 1; i <= 5; ++i) {
    world.AdvanceSeconds(2.1);  // the button comes back within two seconds
    ASSERT_TRUE(menu->dailyAdMoneyButton->interactable) << i;
    menu->dailyAdMoneyButton->onClick.Invoke();
    WatchVideo();
    // The total grows by 1500 a video, from 3500 after the first to 9500 after the fifth. The
    // aborted one used up no turn, so the label starts at 1/5.
    EXPECT_EQ(game::Serialization::GetCoins(), 2000 + 1500 * i);
    EXPECT_EQ(menu->dailyAdMoneyUsed->text, std::to_string(i) + "/5");
  }
  world.AdvanceSeconds(3.0);
  EXPECT_FALSE(menu->dailyAdMoneyButton->interactable) << "five a day";
  // The notice needs both offers spent: five videos alone leave it hidden, and it is expected once
  // the gift is taken too and the menu is loaded again.
  EXPECT_FALSE(menu->comeBackTomorrow->activeSelf()) << "the gift is still to take";
  menu->dailyFreeMoneyButton->onClick.Invoke();
  Load();
  EXPECT_FALSE(menu->dailyAdMoneyButton->interactable);
  EXPECT_EQ(menu->dailyAdMoneyUsed->text, "5/5");
  EXPECT_TRUE(menu->comeBackTomorrow->activeSelf());
}

TEST_F(MainMenuTest, ShareRewardIsPaidOnceAndTheOfferStaysHidden) {
  ASSERT_TRUE(menu->shareFreeMoney->activeSelf());
  // Emptied first, so that the text found below can only have come from the share.
  engine::Clipboard::SetText("");
  menu->ShareFreeMoney();
  // rfind limited to position 0 is a "starts with" test; what follows the scheme is not checked.
  EXPECT_EQ(engine::Clipboard::Text().rfind("Check out this free game: https://", 0), 0u) << engine::Clipboard::Text();
  // The 2000 coins of a fresh save plus 5000 for sharing.
  EXPECT_EQ(game::Serialization::GetCoins(), 7000);
  EXPECT_EQ(store->GetInt("FreeMoneyShare"), 1);
  Load();
  EXPECT_FALSE(menu->shareFreeMoney->activeSelf());
}

TEST_F(MainMenuTest, PagingWrapsAndSelectsOnlyOwnedCars) {
  EXPECT_EQ(cars->currentCar, 0);
  // currentCar counts from 0 and the label from 1, so with twelve cars one step left of 0 gives
  // index 11 and the text 12/12.
  cars->SwitchCar(-1);
  EXPECT_EQ(cars->currentCar, 11) << "left from the first shows the last";
  EXPECT_EQ(cars->txtCarIndex->text, "12/12");
  cars->SwitchCar(1);
  EXPECT_EQ(cars->currentCar, 0) << "right from the last shows the first";
  cars->SwitchCar(1);  // the truck, saveID 11, owned on a fresh install
  // The selection is a saveID, not a place in the list: the car at index 1 has saveID 11. Paging
  // onto an owned car is enough to select it.
  EXPECT_EQ(game::Cars::GetSelectedCarID(), 11);
  EXPECT_FALSE(cars->unlock->activeSelf());
  cars->SwitchCar(1);  // the van, locked
  EXPECT_EQ(game::Cars::GetSelectedCarID(), 11) << "a locked car leaves the selection";
  EXPECT_TRUE(cars->unlock->activeSelf());
  EXPECT_FALSE(cars->btnPlay->activeSelf());
  EXPECT_EQ(Shown()->carName, "Van");
}

TEST_F(MainMenuTest, SkidPreviewSpinsTheRearWheelsUntilTheCarChanges) {
  menu->ShowScreen(menu->pnlCars.get());
  world.Advance(1);
  game::CarInfo* car = Shown();
  auto* cc = car->GetComponent<game::Mox_CarControllerV3>();
  ASSERT_NE(cc, nullptr);
  // Both rotations are taken before the press, as the resting pose that the turned wheels are
  // compared with.
  const core::Quat front = car->wheelFL->transform().localRotation();
  const core::Quat rear = car->wheelRL->transform().localRotation();
  cars->btnSkidPreview->onClick.Invoke();
  EXPECT_FALSE(cc->RearLeftWheelCollider->enabled());
  EXPECT_TRUE(cc->FrontLeftWheelCollider->enabled());
  EXPECT_TRUE(cc->RearLeftWheelCollider->psS && cc->RearLeftWheelCollider->psS->enabled) << "the tyres smoke";
  // Three frames of 0.01 s for 30 degrees make 1000 degrees a second. The run is kept short
  // because the angle between two rotations never exceeds 180 degrees and reads 0 again after a
  // full turn.
  world.Advance(3, 0.01f);  // 30 degrees
  EXPECT_GT(core::AngleBetween(rear, car->wheelRL->transform().localRotation()), 20.0f);
  EXPECT_LT(core::AngleBetween(front, car->wheelFL->transform().localRotation()), 1.0f);
  cars->SwitchCar(1);
  // cc still points at the car that was left, so this checks that the old car was restored, not
  // the new one.
  EXPECT_TRUE(cc->RearLeftWheelCollider->enabled()) << "the car left with its wheels back";
  EXPECT_FALSE(game::CarsGarage::I()->rotateWheels);
}

// The drivable copy made for a test drive carries the dents the shown car has.
TEST_F(MainMenuTest, TheTestDriveCarCarriesTheShownCarsDents) {
  auto* shown = Shown()->GetComponent<game::MeshDeform>();
  ASSERT_NE(shown, nullptr) << "shipped cars dent";
  // A copy, not a reference: the dents move these vertices in place, and a reference would be
  // compared with itself.
  const std::vector<core::Vec3> before = shown->meshes.at(0).verts;
  shown->GarageDeform(2.5f, 7);
  // Without this check two undented bodies would also match below, and the test would prove
  // nothing.
  ASSERT_NE(shown->meshes[0].verts, before) << "the display dents moved the body";
  game::Mox_CarControllerV3* drive = game::CarsGarage::I()->TestDrive(true);
  ASSERT_NE(drive, nullptr);
  auto* copy = drive->GetComponent<game::MeshDeform>();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->meshes.size(), shown->meshes.size());
  for (size_t j = 0; j < shown->meshes.size(); ++j) EXPECT_EQ(copy->meshes[j].verts, shown->meshes[j].verts) << j;
}

// The garage camera circles the shown car on its slowly turning target; a mouse drag swings
// it round at once, the wheel brings it nearer, and the test drive's camera flight is not
// pulled back to the car.
TEST_F(MainMenuTest, TheGarageCameraCirclesTheShownCarAndAnswersTheMouse) {
  auto* follow = world.scene().FindFirstOfType<game::SmoothFollow>();
  ASSERT_NE(follow, nullptr);
  ASSERT_TRUE(follow->target);
  auto* turn = follow->target->GetComponent<game::RotateAround>();
  ASSERT_NE(turn, nullptr);
  const auto* view = follow->GetComponent<engine::Camera>();
  ASSERT_NE(view, nullptr);
  const engine::Transform& eye = follow->transform();
  const engine::Transform& target = follow->target->transform();
  // The height is dropped, so that length and angle describe the circle on the ground alone.
  const auto around = [&] {
    const core::Vec3 d = eye.position() - target.position();
    return core::Vec3(d.x, 0.0f, d.z);
  };
  // The sign gives the direction of the turn; the checks take the absolute value, since either way
  // round is accepted.
  const auto turnedSince = [&](core::Vec3 from) { return core::SignedAngle(from, around(), core::kVecUp); };
  world.AdvanceSeconds(3.0);  // settled on its circle
  EXPECT_NEAR(glm::length(around()), follow->distance, 0.05f);
  const core::Vec3 car = view->WorldToScreenPoint(Shown()->transform().position());
  // A point behind the camera can also project to the middle of the picture, so the depth is
  // checked before x.
  EXPECT_GT(car.z, 0.0f);
  EXPECT_NEAR(car.x, 640.0f, 80.0f) << "the car in the middle of the picture";
  core::Vec3 from = around();
  world.AdvanceSeconds(2.0);
  // In two seconds the camera must cover twice the target's degrees per second, give or take 3.
  EXPECT_NEAR(std::fabs(turnedSince(from)), 2.0f * turn->rotationSpeed, 3.0f) << "it circles with the target";

  engine::Input& in = world.scene().GetOrAddSystem<engine::Input>();
  // The pointer is placed before the button goes down, so the drag starts from a known point.
  in.InjectMouseMove({640.0f, 360.0f});
  in.InjectMouseButton(0, true);
  world.Advance(2);
  from = around();
  // Ten moves of 25 pixels with a frame after each, from x 640 to 890, make a drag rather than one
  // jump.
  for (int i = 1; i <= 10; ++i) {
    in.InjectMouseMove({640.0f + 25.0f * static_cast<float>(i), 360.0f});
    world.Advance(1);
  }
  in.InjectMouseButton(0, false);
  world.Advance(1);
  EXPECT_GT(std::fabs(turnedSince(from)), 20.0f) << "the drag swung the camera round";
  // Read after the button was let go, so the hold outlasts the drag itself.
  EXPECT_EQ(turn->rotationSpeed, 0.0f) << "the target holds still under the player's hand";
  const float distance = follow->distance;
  in.InjectScroll({0.0f, 1.0f});
  world.Advance(1);
  EXPECT_LT(follow->distance, distance) << "a notch of the wheel towards the screen zooms in";

  menu->TestDrive(true);
  world.Advance(1);
  EXPECT_FALSE(follow->update) << "the flight moves the camera alone";
  menu->TestDrive(false);
  world.Advance(1);
  EXPECT_TRUE(follow->update) << "back in the garage it follows the car again";
}

TEST_F(MainMenuTest, BuyingACar) {
  struct Case {
    const char* name;
    int coins;
    bool videos;
    bool bought;
    int coinsAfter;
  };
  // The price is 3500. Exactly that much buys and leaves 0, while 3499 is refused. With 100 coins
  // and videos offered, the video pays and the 100 stay untouched.
  const Case cases[] = {{"exactly the price", 3500, false, true, 0},
                        {"more than the price", 5000, true, true, 1500},
                        {"too few, no videos", 3499, false, false, 3499},
                        {"too few, a video instead", 100, true, true, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case: the car is locked again, the selection goes back to 0 and the
    // coins are set, before the scene is loaded over those keys.
    store->DeleteKey("CarLocked5");
    store->SetInt("SelectedCarID", 0);
    store->SetInt("Coins", c.coins);
    Load();
    Videos(c.videos);
    PageTo(2);
    ASSERT_EQ(Shown()->saveID, 5);
    cars->ReloadUI();
    // The label offers the car for free only when coins are short and videos are available; with
    // 5000 coins it shows the price even though videos are on.
    EXPECT_EQ(Price(), c.videos && c.coins < 3500 ? "免费!" : "3500");
    cars->btnUnlock->onClick.Invoke();
    if (c.videos && c.coins < 3500) WatchVideo();
    EXPECT_EQ(store->GetInt("CarLocked5"), c.bought ? 1 : 0);
    EXPECT_EQ(game::Serialization::GetCoins(), c.coinsAfter);
    // The reset put the selection at 0, but paging to index 2 crosses the owned truck at index 1,
    // so a car that was not bought leaves 11 selected.
    EXPECT_EQ(game::Cars::GetSelectedCarID(), c.bought ? 5 : 11) << "paging passed the owned truck";
    EXPECT_EQ(cars->btnPlay->activeSelf(), c.bought);
    if (!c.bought) {
      EXPECT_TRUE(world.log().Contains(core::LogLevel::Debug, "showTip：金币不足，无法解锁!"));
    }
  }
}

TEST_F(MainMenuTest, ColoursAreBoughtForEveryCarAndPaintThePartChosen) {
  Videos(false);
  auto* colors = Screen<game::UICustomizationColors>();
  OpenCustomization(&colors->entity());
  const size_t paints = game::CarCustomization::I()->colors.size();
  ASSERT_EQ(colors->elements.size(), paints);
  const int id = Shown()->saveID;
  // Choosing a locked colour only opens the question; nothing is bought until Unlock.
  colors->Choose(3);
  EXPECT_TRUE(colors->unlockPanel->activeSelf());
  EXPECT_EQ(colors->unlockPanelText->text, "是否使用金币解锁:300$?");
  colors->Unlock();
  // The purchase key carries no car id, so the colour is owned for every car, while the colour
  // worn is saved per car and part.
  EXPECT_EQ(store->GetInt("ColorLocked3"), 1);
  EXPECT_EQ(store->GetInt("Car_" + std::to_string(id) + "_BodyColor"), 3);
  // 2000 less the 300 named in the question.
  EXPECT_EQ(game::Serialization::GetCoins(), 1700);
  EXPECT_TRUE(colors->elements[3]->borderSelected->activeSelf());
  EXPECT_FALSE(colors->elements[3]->locked->activeSelf());
  // The windows: the frame moves to the car's saved window colour.
  colors->SetColorablePart(colors->colorables[2].get());
  // Checking each element against the saved index also proves that no second frame stays lit from
  // the body colour.
  const int windows = Shown()->GetWindowColorIndex();
  for (size_t i = 0; i < paints; ++i)
    EXPECT_EQ(colors->elements[i]->borderSelected->activeSelf(), static_cast<int>(i) == windows) << i;
  colors->Choose(3);  // bought already: applied at once, free
  EXPECT_EQ(store->GetInt("Car_" + std::to_string(id) + "_WindowColor"), 3);
  EXPECT_EQ(game::Serialization::GetCoins(), 1700);
  store->SetInt("Coins", 100);
  colors->Choose(8);
  EXPECT_FALSE(colors->unlockPanel->activeSelf()) << "too few coins and no videos: a tip only";
  EXPECT_EQ(store->GetInt("ColorLocked8"), 0);
}

TEST_F(MainMenuTest, WheelsUpgradesNitroAndTheRaceNumber) {
  Videos(false);
  const std::string car = "Car_" + std::to_string(Shown()->saveID) + "_";
  auto* wheels = Screen<game::UICustomizationWheels>();
  OpenCustomization(&wheels->entity());
  wheels->Choose(1);
  wheels->Unlock();
  EXPECT_EQ(store->GetInt("WheelLocked1"), 1);
  EXPECT_EQ(store->GetInt(car + "Wheels"), 1);
  // 2000 less 400 for the wheels.
  EXPECT_EQ(game::Serialization::GetCoins(), 1600);

  store->SetInt("Coins", 3000);
  auto* upgrades = Screen<game::UICustomizationUpgrades>();
  OpenCustomization(&upgrades->entity());
  // Buys at once, with no question and no Unlock. UpgradeLevel1 records the purchase and
  // UpgradeLevel the level in use; 3000 less 1500 leaves 1500.
  upgrades->SetOrBuyUpgrade(1);
  EXPECT_EQ(store->GetInt(car + "UpgradeLevel1"), 1);
  EXPECT_EQ(store->GetInt(car + "UpgradeLevel"), 1);
  EXPECT_EQ(game::Serialization::GetCoins(), 1500);
  upgrades->SetOrBuyUpgrade(2);  // 4000: too few, no videos
  EXPECT_EQ(store->GetInt(car + "UpgradeLevel2"), 0);
  // The refused purchase must not move the level in use either.
  EXPECT_EQ(store->GetInt(car + "UpgradeLevel"), 1);
  EXPECT_TRUE(upgrades->btnNitro->interactable);
  upgrades->UnlockNitro();
  // This key puts the id after the word Nitro, so the shared car prefix does not fit it. The price
  // of 1000 takes 1500 down to 500.
  EXPECT_EQ(store->GetInt("Car_Nitro" + std::to_string(Shown()->saveID)), 1);
  EXPECT_EQ(game::Serialization::GetCoins(), 500);
  EXPECT_TRUE(upgrades->nitroUnlocked->activeSelf());
  Videos(true);
  // The labels were drawn while videos were off, so the page is refreshed before they are read.
  upgrades->Refresh();
  EXPECT_EQ(upgrades->upgrades[2]->txtCost->text, "免费! ");
  EXPECT_TRUE(upgrades->upgrades[2]->videoIcon->activeSelf());

  auto* number = Screen<game::UICustomizationPlayer>();
  OpenCustomization(&number->entity());
  number->NumberLower(1);
  EXPECT_EQ(store->GetString("Player_Digits"), "190");
  // Each digit wraps by itself: raising index 2 of 109 gives 100, not 110, as nothing carries
  // over. OnBegin makes the page take up the number just written to the store.
  store->SetString("Player_Digits", "109");
  number->OnBegin();
  number->NumberRaise(2);
  EXPECT_EQ(store->GetString("Player_Digits"), "100");
}

}  // namespace
