#pragma once
// The main menu over the garage: coins and rank, the three kinds of free coins (the daily
// gift, rewarded videos up to `maxDailyMoneyAds` a day, the share reward), the way to the
// car screen and the customization screens, the first race, the garage test drive with
// its camera flight, and the exit prompt the back key opens. Every screen is worked with
// the pointer, touch, keys and pads alike; Escape or B goes back one screen.
#include <vector>

#include "core/Event.h"
#include "core/Math.h"
#include "data/Utility.h"
#include "engine/data/Fields.h"
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace game {

class UITextCounter;

// Menu elements other screens use too.
class UIElementsMainMenu : public engine::Component, public engine::SceneSingleton<UIElementsMainMenu> {
 public:
  engine::Ref<UITextCounter> moneyText;  // the coin counter

  template <class V>
  void Visit(V& v) {
    v("moneyText", moneyText);
  }
};

class UIMain : public engine::Component, public engine::SceneSingleton<UIMain>, public QuitPrompt {
 public:
  using EntityRef = engine::Ref<engine::Entity>;
  using ButtonRef = engine::Ref<engine::UIButton>;

  EntityRef pnlMain, pnlTestDrive, pnlQuitTestDrive, pnlQuit, pnlCars, pnlCustomize, pnlSettings;
  EntityRef pnlTracks;                    // where the race button leads: the race track list
  std::vector<EntityRef> otherScreens;    // the menu's further full screens; one shows at a time
  engine::Ref<engine::Camera> garageCam;  // the garage camera
  EntityRef testDriveCameraStart;         // where the chase camera starts a test drive
  core::Vec3 defaultGarPos{0.0f};         // where the garage camera returns after a test drive
  core::Vec3 defaultGarEuler{0.0f};       // and its Euler angles (degrees)
  engine::Ref<engine::UIText> txtPlayerRank;
  engine::Ref<engine::UIImage> imgPlayerRankProgress;
  ButtonRef dailyFreeMoneyButton, dailyAdMoneyButton;
  engine::Ref<engine::UIText> dailyAdMoneyUsed;  // "3/5"
  int maxDailyMoneyAds = 5;
  EntityRef comeBackTomorrow, shareFreeMoney;
  ButtonRef btnPlay, btnGarage, btnTestDrive, btnQuit, btnEndTestDrive;
  ButtonRef btnQuitYes, btnQuitNo, btnQuitTestDriveYes, btnQuitTestDriveNo;
  ButtonRef btnCarsBack, btnCarsPlay, btnCarsCustomize, btnCarsTestDrive, btnCustomizeBack;
  ButtonRef btnSettings, btnSettingsBack;  // the options screen and back
  float t = 0.0f;                          // timer of the video-button check (s)
  core::Event onMoneyChanged;

  template <class V>
  void Visit(V& v) {
    v("pnlMain", pnlMain);
    v("pnlTestDrive", pnlTestDrive);
    v("pnlQuitTestDrive", pnlQuitTestDrive);
    v("pnlQuit", pnlQuit);
    v("pnlCars", pnlCars);
    v("pnlCustomize", pnlCustomize);
    v("pnlTracks", pnlTracks);
    v("otherScreens", otherScreens);
    v("garageCam", garageCam);
    v("testDriveCameraStart", testDriveCameraStart);
    v("defaultGarPos", defaultGarPos);
    v("defaultGarEuler", defaultGarEuler);
    v("txtPlayerRank", txtPlayerRank);
    v("imgPlayerRankProgress", imgPlayerRankProgress);
    v("dailyFreeMoneyButton", dailyFreeMoneyButton);
    v("dailyAdMoneyButton", dailyAdMoneyButton);
    v("dailyAdMoneyUsed", dailyAdMoneyUsed);
    v("maxDailyMoneyAds", maxDailyMoneyAds);
    v("comeBackTomorrow", comeBackTomorrow);
    v("shareFreeMoney", shareFreeMoney);
    v("btnPlay", btnPlay);
    v("btnGarage", btnGarage);
    v("btnTestDrive", btnTestDrive);
    v("btnQuit", btnQuit);
    v("btnEndTestDrive", btnEndTestDrive);
    v("btnQuitYes", btnQuitYes);
    v("btnQuitNo", btnQuitNo);
    v("btnQuitTestDriveYes", btnQuitTestDriveYes);
    v("btnQuitTestDriveNo", btnQuitTestDriveNo);
    v("btnCarsBack", btnCarsBack);
    v("btnCarsPlay", btnCarsPlay);
    v("btnCarsCustomize", btnCarsCustomize);
    v("btnCarsTestDrive", btnCarsTestDrive);
    v("btnCustomizeBack", btnCustomizeBack);
    v("pnlSettings", pnlSettings);
    v("btnSettings", btnSettings);
    v("btnSettingsBack", btnSettingsBack);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnEnable() override;
  void OnFrame() override;
  void OnDestroy() override;

  void SetMoneyUI();
  void DailyFreeMoney();
  void DailyAdMoney();
  void ShareFreeMoney();
  void TestDrive(bool on);
  void CancelCameraTransition();
  void Toggle(bool shown);
  bool testDriveActive() const;
  // The race button: the track list (the racing scene at once when the menu has none).
  void Play();
  // One screen of the menu at a time: the main page, the car screen, the customization or
  // one of `otherScreens`.
  void ShowScreen(engine::Entity* screen);

  bool TestDriveShown() const override { return testDriveActive(); }
  bool QuitTestDriveShown() const override;
  void ShowQuitTestDrive() override;
  bool OpenExitPrompt() override;

 private:
  void RefreshDaily();
  void Wire();
  engine::Routine CameraFlight(engine::Ref<engine::Entity> car);
  void EndFlight();
  void ShowRaceArrow(bool shown);
  bool flying_ = false;
};

}  // namespace game
