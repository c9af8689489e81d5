/*
 * Runs the garage main menu: it pays out free coins, switches between full screens and moves the
 * camera into and out of a test drive. Wire connects the buttons and the back actions once, in
 * OnCreate. Coin grants go through Serialization first and SetMoneyUI afterwards, so the counter
 * is given the balance as saved. A test drive takes its car from CarsGarage, hides the menu and
 * starts CameraFlight, which hands the view from garageCam to the camera rig in EndFlight. The
 * flying_ flag marks that handover as pending, so the flight can be cut short from outside.
 */
#include "garage/UIMain.h"

#include <cmath>

#include "camera/PlayerCameraManager.h"
#include "camera/SmoothFollow.h"
#include "data/GameSettings.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "engine/audio/AudioListener.h"
#include "engine/data/Reflection.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UICanvas.h"
#include "engine/ui/UIFocusGroup.h"
#include "garage/CarsGarage.h"
#include "menu/SceneSwitch.h"
#include "menu/UITextCounter.h"
#include "menu/UtilityUI.h"
#include "platform/Constant.h"
#include "platform/PromoGames.h"
#include "platform/Widgets.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"

VAROKETT_COMPONENT(game::UIElementsMainMenu);
VAROKETT_COMPONENT(game::UIMain);

namespace game {

using widgets::BackGoesTo;
using widgets::OnClick;
using widgets::Show;

namespace {

constexpr int kDailyGift = 1500;
constexpr int kVideoReward = 1500;
constexpr int kShareReward = 5000;
constexpr float kCoinCountSpeed = 250.0f;
constexpr float kAdButtonCheckSeconds = 2.0f;
constexpr float kFlightStartHeight = 3.314574f;
constexpr float kFlightArrival = 0.1f;  // metres from the rig at which the flight ends
constexpr float kLookAhead = 3.0f;      // the flight looks this far ahead of the rig
constexpr const char* kFirstRaceScene = "TracksRacing";
constexpr const char* kRaceArrow = "WaypointArrow";

void SetPressable(const engine::Ref<engine::UIButton>& b, bool pressable) {
  if (engine::UIButton* button = b.get()) button->interactable = pressable;
}

bool Pressable(const engine::Ref<engine::UIButton>& b) { return b && b->interactable; }

// Moves at most maxStep and lands exactly on the target once it is within reach, so a step can't
// overshoot: from 0 towards 10 with maxStep 3 gives 3, from 9 it gives 10. The length test also
// keeps the division away from zero.
core::Vec3 StepTowards(core::Vec3 from, core::Vec3 to, float maxStep) {
  const core::Vec3 d = to - from;
  const float length = glm::length(d);
  return length <= maxStep || length <= 0.0f ? to : from + d * (maxStep / length);
}

engine::Camera* RigCamera(PlayerCameraManager& rig) { return rig.CurrentCam(); }

// Camera and audio listener switch together, so the rig neither draws nor listens while the garage
// camera is still flying.
void SetRigCameraLive(PlayerCameraManager& rig, bool live) {
  engine::Camera* cam = RigCamera(rig);
  if (cam == nullptr) return;
  cam->SetEnabled(live);
  if (auto* ear = cam->GetComponent<engine::AudioListener>()) ear->SetEnabled(live);
}

}  // namespace

void UIMain::OnCreate() {
  SetInstance(this);
  Wire();
  if (txtPlayerRank || imgPlayerRankProgress) {
    // The whole part of the rank is the number shown and the fraction fills the bar: 3.25 shows
    // "3" with the bar a quarter full.
    const float rank = GameSettings::GetPlayerRank();
    const float whole = std::floor(rank);
    if (engine::UIText* text = txtPlayerRank.get()) text->text = std::to_string(static_cast<int>(whole));
    if (engine::UIImage* bar = imgPlayerRankProgress.get()) bar->fillAmount = rank - whole;
  }
  SetPressable(dailyFreeMoneyButton, !Serialization::DidUseFreeMoneyToday());
  RefreshDaily();
  if (Constant* bridge = Constant::instance()) bridge->changeState(1);
}

void UIMain::Wire() {
  OnClick(dailyFreeMoneyButton, [this] { DailyFreeMoney(); });
  OnClick(dailyAdMoneyButton, [this] { DailyAdMoney(); });
  // This reference is to an entity, not a button, because Show hides the whole offer later; the
  // button is looked up on it here.
  if (engine::Entity* share = shareFreeMoney.get()) {
    if (auto* b = share->GetComponent<engine::UIButton>()) b->onClick.Add([this] { ShareFreeMoney(); });
  }
  OnClick(btnPlay, [this] { Play(); });
  OnClick(btnCarsPlay, [this] { Play(); });
  OnClick(btnGarage, [this] { ShowScreen(pnlCars.get()); });
  OnClick(btnCarsBack, [this] { ShowScreen(pnlMain.get()); });
  OnClick(btnCarsCustomize, [this] { ShowScreen(pnlCustomize.get()); });
  OnClick(btnCustomizeBack, [this] { ShowScreen(pnlCars.get()); });
  OnClick(btnSettings, [this] { ShowScreen(pnlSettings.get()); });
  OnClick(btnSettingsBack, [this] { ShowScreen(pnlMain.get()); });
  OnClick(btnTestDrive, [this] { TestDrive(true); });
  OnClick(btnCarsTestDrive, [this] { TestDrive(true); });
  OnClick(btnEndTestDrive, [this] { TestDrive(false); });
  OnClick(btnQuit, [] {
    if (Utility* shell = Utility::I()) shell->QuitDialog();
  });
  OnClick(btnQuitYes, [this] { scene().Quit(); });
  OnClick(btnQuitNo, [this] { Show(pnlQuit, false); });
  OnClick(btnQuitTestDriveYes, [this] {
    Show(pnlQuitTestDrive, false);
    TestDrive(false);
  });
  OnClick(btnQuitTestDriveNo, [this] { Show(pnlQuitTestDrive, false); });
  // These lead to the same places as the on-screen back buttons, so customization returns to the
  // car screen and not to the main page. Change both together.
  BackGoesTo(pnlCars, [this] { ShowScreen(pnlMain.get()); });
  BackGoesTo(pnlCustomize, [this] { ShowScreen(pnlCars.get()); });
  BackGoesTo(pnlSettings, [this] { ShowScreen(pnlMain.get()); });
  BackGoesTo(pnlQuit, [this] { Show(pnlQuit, false); });
  BackGoesTo(pnlQuitTestDrive, [this] { Show(pnlQuitTestDrive, false); });
}

void UIMain::OnBegin() {
  if (Utility* shell = Utility::I()) shell->SetQuitPrompt(this);
  SetMoneyUI();
  if (MobileControls* hud = MobileControls::I()) hud->Toggle(false, nullptr);
  // The share reward is offered only while its saved flag is 0.
  Show(shareFreeMoney, !Serialization::GetInt("FreeMoneyShare", 0));
}

void UIMain::OnDestroy() {
  ClearInstance(this);
  if (Utility* shell = Utility::Existing()) shell->ClearQuitPrompt(this);
}

void UIMain::OnEnable() {
  SetPressable(dailyAdMoneyButton, Serialization::UsedAmountAdMoneyToday() < maxDailyMoneyAds);
}

void UIMain::OnFrame() {
  t += clock().deltaTime;
  // Looks at the daily count only while the button is off, which is how the button comes back
  // after a video reward or once the saved count allows more. The timer isn't reset while the
  // button is on, so the first check after it goes off may come on the next frame.
  if (t > kAdButtonCheckSeconds && !Pressable(dailyAdMoneyButton)) {
    t = 0.0f;
    SetPressable(dailyAdMoneyButton, Serialization::UsedAmountAdMoneyToday() < maxDailyMoneyAds);
  }
}

void UIMain::RefreshDaily() {
  const int used = Serialization::UsedAmountAdMoneyToday();
  SetPressable(dailyAdMoneyButton, used < maxDailyMoneyAds);
  if (engine::UIText* text = dailyAdMoneyUsed.get())
    text->text = std::to_string(used) + "/" + std::to_string(maxDailyMoneyAds);
  // Shown only when both daily sources are used up; the share reward doesn't count here.
  Show(comeBackTomorrow, used >= maxDailyMoneyAds && Serialization::DidUseFreeMoneyToday());
}

void UIMain::SetMoneyUI() {
  UIElementsMainMenu* ui = UIElementsMainMenu::I();
  if (UITextCounter* counter = ui != nullptr ? ui->moneyText.get() : nullptr)
    counter->SetTarget(Serialization::GetCoins(), kCoinCountSpeed, false);
  // Fires even when there is no coin counter, so listeners still learn of the change.
  onMoneyChanged.Invoke();
}

void UIMain::DailyFreeMoney() {
  SetPressable(dailyFreeMoneyButton, false);
  // The callback that marks the gift as used travels with the coins in one call. RefreshDaily has
  // to come after it, because it reads that mark to decide on the come-back-tomorrow notice.
  Serialization::Reward(kDailyGift, [] { return Serialization::UsedFreeMoneyToday(); });
  SetMoneyUI();
  RefreshDaily();
}

void UIMain::DailyAdMoney() {
  Constant* bridge = Constant::instance();
  if (bridge == nullptr) return;
  // No coins are paid on the tap itself: everything happens in the callback given to the video.
  // The button goes off with each reward, even with videos left; at 3 of 5 used, OnFrame turns it
  // on again.
  bridge->openVideo([this] {
    SetPressable(dailyAdMoneyButton, false);
    Serialization::Reward(kVideoReward, [] { return Serialization::UsedAdMoneyToday(); });
    if (engine::UIText* text = dailyAdMoneyUsed.get())
      text->text = std::to_string(Serialization::UsedAmountAdMoneyToday()) + "/" + std::to_string(maxDailyMoneyAds);
    Show(comeBackTomorrow,
         Serialization::UsedAmountAdMoneyToday() >= maxDailyMoneyAds && Serialization::DidUseFreeMoneyToday());
    SetMoneyUI();
  });
}

void UIMain::ShareFreeMoney() {
  UtilityUI::ShareGame(Utility::Existing());
  Show(shareFreeMoney, false);
  Serialization::Reward(kShareReward, [] { return Serialization::UsedFreeMoneyShare(); });
  SetMoneyUI();
}

// The track list comes first if the menu has one. Otherwise the race scene is entered from
// whichever page is up, the car screen if it is active and else the main page.
void UIMain::Play() {
  if (pnlTracks) {
    ShowScreen(pnlTracks.get());
  } else if (engine::Entity* screen = pnlCars ? pnlCars.get() : nullptr; screen != nullptr && screen->activeSelf()) {
    LeaveScreenFor(*screen, kFirstRaceScene);
  } else if (engine::Entity* main = pnlMain.get()) {
    LeaveScreenFor(*main, kFirstRaceScene);
  }
}

// Passing null hides the screens without opening another, which is how TestDrive clears the view
// for driving.
void UIMain::ShowScreen(engine::Entity* screen) {
  // The wheel-spin preview is the car screen's; it stops when that screen goes.
  if (CarsGarage* garage = CarsGarage::I(); garage != nullptr && garage->rotateWheels && screen != pnlCars.get())
    garage->ToggleSkidPreview(false);
  // pnlTracks is not among these four, so it is hidden on a change of screen only if otherScreens
  // lists it.
  for (engine::Entity* s : {pnlMain.get(), pnlCars.get(), pnlCustomize.get(), pnlSettings.get()}) {
    if (s != nullptr && s != screen) s->SetActive(false);
  }
  for (const EntityRef& s : otherScreens) {
    if (s && s.get() != screen) s->SetActive(false);
  }
  if (screen != nullptr) screen->SetActive(true);
  // Reloaded after activation on each visit, so the car screen doesn't keep what it showed last
  // time.
  if (screen == pnlCars.get()) {
    if (UICars* cars = UICars::I()) cars->ReloadUI();
  }
}

bool UIMain::testDriveActive() const { return pnlTestDrive && pnlTestDrive->activeSelf(); }

bool UIMain::QuitTestDriveShown() const { return pnlQuitTestDrive && pnlQuitTestDrive->activeSelf(); }

void UIMain::ShowQuitTestDrive() { Show(pnlQuitTestDrive, true); }

// Returns whether a prompt was opened; false means the menu has neither a promo panel nor a quit
// panel to show.
bool UIMain::OpenExitPrompt() {
  // Where the scene promotes other games, their panel is the exit prompt.
  if (PromoGames* promo = PromoGames::instance()) {
    promo->CreateUI();
    return true;
  }
  if (!pnlQuit) return false;
  Show(pnlQuit, true);
  return true;
}

void UIMain::Toggle(bool shown) {
  // Switches only the canvas, not the entity, so the menu's component and its timer aren't
  // deactivated with the picture.
  if (auto* canvas = GetComponent<engine::UICanvas>()) canvas->SetEnabled(shown);
}

void UIMain::TestDrive(bool on) {
  CarsGarage* garage = CarsGarage::I();
  MobileControls* hud = MobileControls::I();
  PlayerCameraManager* rig = PlayerCameraManager::I();
  if (on) {
    Mox_CarControllerV3* car = garage != nullptr ? garage->TestDrive(true) : nullptr;
    // Without a car nothing has been changed yet, so the menu simply stays as it was.
    if (car == nullptr) return;
    ShowScreen(nullptr);
    Show(pnlTestDrive, true);
    EnsureCarPlayer(car->entity());
    if (hud != nullptr) hud->Toggle(true, car);
    ShowRaceArrow(false);
    StartRoutine("CameraFlight", CameraFlight(engine::Ref<engine::Entity>(&car->entity())));
    return;
  }
  // The flight must stop before the garage camera is put back below, or its next step would move
  // the camera away again. A stopped routine doesn't reach EndFlight, so the flag is cleared by
  // hand.
  StopRoutine("CameraFlight");
  flying_ = false;
  Show(pnlTestDrive, false);
  Show(pnlQuitTestDrive, false);
  ShowScreen(pnlMain.get());
  if (garage != nullptr) garage->TestDrive(false);
  if (hud != nullptr) hud->Toggle(false, nullptr);
  // Undoes what the flight did to this camera: EndFlight deactivated its entity, and CameraFlight
  // moved it and turned its following off.
  if (engine::Camera* cam = garageCam.get()) {
    cam->entity().SetActive(true);
    cam->transform().SetPositionAndRotation(defaultGarPos, core::Euler(defaultGarEuler));
    if (auto* follow = cam->GetComponent<SmoothFollow>()) follow->update = true;
  }
  if (rig != nullptr) rig->TestDriveCam(false, garageCam.get(), nullptr, nullptr);
  ShowRaceArrow(true);
}

// A test drive has no route: the rig's race arrow would point nowhere.
void UIMain::ShowRaceArrow(bool shown) {
  PlayerCameraManager* rig = PlayerCameraManager::I();
  if (rig == nullptr) return;
  // The arrows are collected first and switched afterwards, so no entity changes its active state
  // while the scene is being walked.
  std::vector<engine::Entity*> arrows;
  rig->scene().ForEachEntity([&](engine::Entity& e) {
    if (e.name() == kRaceArrow && e.transform().IsChildOf(rig->transform())) arrows.push_back(&e);
  });
  for (engine::Entity* e : arrows) e->SetActive(shown);
}

// Flies the garage camera to the rig and then swaps cameras. The rig may move during the flight,
// so its position is read afresh on each pass.
engine::Routine UIMain::CameraFlight(engine::Ref<engine::Entity> car) {
  PlayerCameraManager* rig = PlayerCameraManager::I();
  engine::Camera* cam = garageCam.get();
  if (rig == nullptr || cam == nullptr || !car) {
    // With no garage camera there is nothing to fly, but the rig still has to take over the car.
    if (rig != nullptr && car) rig->TestDriveCam(true, cam, car.get(), nullptr);
    co_return;
  }
  flying_ = true;
  // The flight moves the garage camera; following the garage car would pull it back.
  if (auto* follow = cam->GetComponent<SmoothFollow>()) follow->update = false;
  engine::Transform* start = testDriveCameraStart ? &testDriveCameraStart->transform() : nullptr;
  if (start != nullptr) {
    // Only the height of the start marker is replaced; its x and z stay as placed in the scene.
    const core::Vec3 p = start->position();
    start->SetPosition({p.x, kFlightStartHeight, p.z});
  }
  rig->TestDriveCam(true, cam, car.get(), start);
  // The rig is already in test-drive mode and can be aimed at, but its own camera stays off until
  // the flight arrives.
  SetRigCameraLive(*rig, false);
  engine::Transform& eye = cam->transform();
  // Measured once and used as the speed per second, so a rig standing still is reached in about a
  // second from any distance: 8 metres away, a 0.02 s frame moves the camera 0.16 metres.
  const float d = glm::length(rig->transform().position() - eye.position());
  while (glm::length(rig->transform().position() - eye.position()) > kFlightArrival) {
    co_await engine::EndOfFrame();
    const engine::Transform& at = rig->transform();
    eye.SetPosition(StepTowards(eye.position(), at.position(), d * clock().deltaTime));
    eye.LookAt(at.position() + at.forward() * kLookAhead);
  }
  EndFlight();
}

// Shared by a finished and a cancelled flight. It doesn't move the garage camera, so after a
// cancel the view jumps straight to the rig.
void UIMain::EndFlight() {
  flying_ = false;
  PlayerCameraManager* rig = PlayerCameraManager::I();
  engine::Camera* cam = garageCam.get();
  if (rig != nullptr) {
    SetRigCameraLive(*rig, true);
    // The rig's camera takes over the garage camera's field of view, so the zoom doesn't jump at
    // the swap.
    if (engine::Camera* live = RigCamera(*rig); live != nullptr && cam != nullptr) live->fieldOfView = cam->fieldOfView;
  }
  if (cam != nullptr) cam->entity().SetActive(false);
}

void UIMain::CancelCameraTransition() {
  // Without this test a call outside a flight would deactivate the garage camera while the menu
  // needs it.
  if (!flying_) return;
  StopRoutine("CameraFlight");
  EndFlight();
}

}  // namespace game
