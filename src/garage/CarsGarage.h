#pragma once
// The garage of the main menu: one display car per catalogue car, one shown at a time,
// and the car screen that pages through them, buys (with coins, or a rewarded video when
// videos are offered) and selects them. The garage also makes the drivable copy of the
// shown car for the menu's test drive and spins the shown car's rear wheels as a preview.
#include <vector>

#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"

namespace game {

class CarInfo;
class Mox_CarControllerV3;

class CarsGarage : public engine::Component, public engine::SceneSingleton<CarsGarage> {
 public:
  std::vector<engine::Ref<CarInfo>> garageCars;  // by catalogue index
  bool spawned = false;
  core::Vec3 carSwitchOffsetPosition{0.0f};  // where the shown car stands
  core::Vec3 carSwitchOffsetRotation{0.0f};  // its Euler angles (degrees)
  bool rotateWheels = false;                 // the skid preview is running
  engine::Ref<engine::Entity> testDriveCar;
  float displayDentStrength = 0.0f;  // seeded dents on each display car (0 = none), typical 2.5
  int displayDentSeed = 0;           // car i gets the seed displayDentSeed + i

  template <class V>
  void Visit(V& v) {
    v("carSwitchOffsetPosition", carSwitchOffsetPosition);
    v("carSwitchOffsetRotation", carSwitchOffsetRotation);
    v("displayDentStrength", displayDentStrength);
    v("displayDentSeed", displayDentSeed);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;

  void SpawnGarageCars();
  void GarageSetCar(int i, bool shown);
  // On: a drivable copy of the shown car, every display car hidden. Off: the copy goes and
  // the shown car comes back. Returns the copy's controller, or null.
  Mox_CarControllerV3* TestDrive(bool on);
  void ToggleSkidPreview(bool on);

 private:
  void HideAll();
};

class UICars : public engine::Component, public engine::SceneSingleton<UICars> {
 public:
  int currentCar = 0;   // garage index shown
  int selectedCar = 0;  // garage index selected for events
  bool currentCarUnlocked = false;
  engine::Ref<engine::UIButton> btnCustomize, btnTestDrive, btnUnlock, btnNext, btnPrevious, btnSkidPreview;
  engine::Ref<engine::Entity> btnPlay, carInfo, unlock, unLockVideoIcon, pnlCarSuggestion;
  engine::Ref<engine::UIText> txtCarIndex, txtCarName, txtUnlockCost;

  template <class V>
  void Visit(V& v) {
    v("btnCustomize", btnCustomize);
    v("btnTestDrive", btnTestDrive);
    v("btnUnlock", btnUnlock);
    v("btnNext", btnNext);
    v("btnPrevious", btnPrevious);
    v("btnSkidPreview", btnSkidPreview);
    v("btnPlay", btnPlay);
    v("carInfo", carInfo);
    v("unlock", unlock);
    v("unLockVideoIcon", unLockVideoIcon);
    v("pnlCarSuggestion", pnlCarSuggestion);
    v("txtCarIndex", txtCarIndex);
    v("txtCarName", txtCarName);
    v("txtUnlockCost", txtUnlockCost);
  }

  void OnCreate() override;
  void OnBegin() override;

  void SwitchCar(int i);
  void SelectCurrentCar();
  void UnlockCurrentCar();
  void UnlockCurrentCarIAP();
  void ReloadUI();

 private:
  CarInfo* Shown() const;
};

}  // namespace game
