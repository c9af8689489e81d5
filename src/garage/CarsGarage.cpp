/*
 * Clones a display car for each catalogue entry that has a usable template, and drives the screen
 * that pages through, unlocks and selects them. The garage and the screen share one index: a car's
 * place in garageCars is its place in the catalogue. Paging runs from SwitchCar through
 * GarageSetCar, which records the car in Cars::currentCarInfo; the test drive and the skid preview
 * then work on that record, not on the index. Cars are spawned once, by whichever of OnBegin,
 * GarageSetCar or SwitchCar needs them first. After a change of car or lock state, ReloadUI
 * rebuilds the widgets from currentCar.
 */
#include "garage/CarsGarage.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/Log.h"
#include "damage/GameHealth.h"
#include "damage/MeshDeform.h"
#include "data/Cars.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/scene/Scene.h"
#include "garage/UIMain.h"
#include "platform/Constant.h"
#include "platform/LocalizationManager.h"
#include "platform/Widgets.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"
#include "vehicle/TestCar.h"

VAROKETT_COMPONENT(game::CarsGarage);
VAROKETT_COMPONENT(game::UICars);

namespace game {

using widgets::OnClick;
using widgets::Show;

namespace {

constexpr float kSkidSpinDegreesPerSecond = 1000.0f;
// Components a garage display car does not need: it is not driven, raced or tracked.
constexpr std::array<std::string_view, 5> kDisplayStripped = {"CarPlayer", "WaypointArrow", "ProgressTracker",
                                                              "Statistics", "WheelMeshMerger"};
// A test-drive car is driven but not raced.
constexpr std::array<std::string_view, 3> kTestDriveStripped = {"WaypointArrow", "Statistics", "ProgressTracker"};

// Compares registered type names exactly, so a name that matches no component is passed over
// silently. Matches are gathered first and destroyed afterwards, so nothing is destroyed while the
// components are still being walked.
template <size_t N>
void Strip(engine::Entity& car, const std::array<std::string_view, N>& names) {
  std::vector<engine::Component*> doomed;
  for (engine::Component* c : car.GetComponentsInChildren<engine::Component>(true)) {
    if (std::find(names.begin(), names.end(), c->type().name) != names.end()) doomed.push_back(c);
  }
  for (engine::Component* c : doomed) car.scene().DestroyNow(*c);
}

// Destroys the whole entity that holds a camera, not just the component. A camera on the car's
// root is left in place, since removing its entity would take the car with it.
void RemoveCameras(engine::Entity& car) {
  std::vector<engine::Entity*> doomed;
  for (engine::Camera* cam : car.GetComponentsInChildren<engine::Camera>(true)) {
    if (&cam->entity() != &car) doomed.push_back(&cam->entity());
  }
  for (engine::Entity* e : doomed) car.scene().DestroyNow(*e);
}

void ShowButton(const engine::Ref<engine::UIButton>& b, bool shown) {
  if (engine::UIButton* x = b.get()) x->entity().SetActive(shown);
}

void RefreshMoney() {
  if (UIMain* menu = UIMain::I()) menu->SetMoneyUI();
}

}  // namespace

// ---- the garage ----------------------------------------------------------------------

void CarsGarage::OnCreate() {
  SetInstance(this);
  EnsureCarServices(scene());
}

void CarsGarage::OnBegin() {
  if (!spawned) SpawnGarageCars();
}

void CarsGarage::SpawnGarageCars() {
  // Set before the work starts, because the GarageSetCar call at the end spawns again whenever
  // this is still false and would recurse without end.
  spawned = true;
  const Cars* catalogue = Cars::I();
  // One slot per catalogue entry, made up front. A car that cannot be cloned leaves its slot null
  // instead of shifting later cars, so an index stays valid for both lists; users of a slot must
  // check for null.
  garageCars.assign(catalogue != nullptr ? catalogue->playerCars.size() : 0, {});
  for (size_t i = 0; i < garageCars.size(); ++i) {
    const engine::EntityTemplate* t = catalogue->playerCars[i].carTemplate.get();
    engine::Entity* car = t != nullptr ? engine::Clone(*t, core::kVecZero, core::IdentityQuat()) : nullptr;
    if (car == nullptr) continue;
    garageCars[i] = car->GetComponent<CarInfo>();
    Strip(*car, kDisplayStripped);
    if (auto* cc = car->GetComponent<Mox_CarControllerV3>()) cc->runEngineAtAwake = false;
    RemoveCameras(*car);
    car->SetActive(false);
    // Replaces whatever constraints the template had. X and Z are held so the car cannot drift off
    // its spot, while Y stays free and it can still settle on its suspension.
    if (auto* body = car->GetComponent<engine::Rigidbody>())
      body->constraints = engine::kFreezePositionX | engine::kFreezePositionZ;
    if (CarInfo* info = garageCars[i].get()) info->ApplyCustomization();
    if (auto* dents = car->GetComponent<MeshDeform>(); dents != nullptr && displayDentStrength > 0.0f)
      dents->GarageDeform(displayDentStrength, displayDentSeed + static_cast<int>(i));
  }
  GarageSetCar(Cars::GetSelectedCarIndex(), true);
}

// Records the car in Cars::currentCarInfo even when hiding it, so a caller changing cars must hide
// the old one first and show the new one last. An index out of range or an empty slot changes
// nothing.
void CarsGarage::GarageSetCar(int i, bool shown) {
  if (!spawned) SpawnGarageCars();
  if (i < 0 || i >= static_cast<int>(garageCars.size())) return;
  CarInfo* info = garageCars[static_cast<size_t>(i)].get();
  if (info == nullptr) return;
  engine::Entity& car = info->entity();
  car.transform().SetPositionAndRotation(carSwitchOffsetPosition, core::Euler(carSwitchOffsetRotation));
  // A car keeps its body between showings, so speed left from last time is cleared or it would
  // move off from the spot it was just placed on.
  if (auto* body = car.GetComponent<engine::Rigidbody>()) {
    body->SetVelocity(core::kVecZero);
    body->SetAngularVelocity(core::kVecZero);
  }
  car.SetActive(shown);
  Cars::currentCarInfo = info;
}

void CarsGarage::HideAll() {
  for (const engine::Ref<CarInfo>& c : garageCars) {
    if (CarInfo* info = c.get()) info->entity().SetActive(false);
  }
}

Mox_CarControllerV3* CarsGarage::TestDrive(bool on) {
  if (!on) {
    // The copy goes before the display car returns, so the two never stand in the same place.
    // Cars::currentCarInfo is not touched by the test drive here, which is how the right car is
    // found again.
    if (engine::Entity* car = testDriveCar.get()) scene().DestroyNow(*car);
    testDriveCar.reset();
    HideAll();
    if (CarInfo* shown = Cars::currentCarInfo.get()) shown->entity().SetActive(true);
    return nullptr;
  }
  CarInfo* shown = Cars::currentCarInfo.get();
  const Cars* catalogue = Cars::I();
  if (shown == nullptr || catalogue == nullptr) return nullptr;
  // Looked up by saveID, since currentCarInfo carries no garage index.
  const engine::EntityTemplate* t = catalogue->GetPlayerCar(shown->saveID);
  if (t == nullptr) return nullptr;
  const engine::Transform& at = shown->transform();
  engine::Entity* car = engine::Clone(*t, at.position(), at.rotation());
  if (car == nullptr) return nullptr;
  testDriveCar = car;
  car->SetTag("Player");
  auto* cc = car->GetComponent<Mox_CarControllerV3>();
  if (cc != nullptr) {
    cc->canControl = true;
    cc->runEngineAtAwake = false;
  }
  if (auto* health = car->GetComponent<GameHealth>()) health->invincible = true;
  if (CarInfo* info = car->GetComponent<CarInfo>()) info->ApplyCustomization();
  // The test car carries the shown car's dents.
  auto* dents = car->GetComponent<MeshDeform>();
  auto* shownDents = shown->GetComponent<MeshDeform>();
  if (dents != nullptr && shownDents != nullptr) dents->CopyMesh(*shownDents);
  Strip(*car, kTestDriveStripped);
  // Done last: the early returns above leave the display car visible when no copy could be made.
  HideAll();
  return cc;
}

// Needs the shown car to be active, otherwise rotateWheels and the wheels stay as they were. Turn
// the preview off before hiding a car, or its rear wheel colliders stay disabled.
void CarsGarage::ToggleSkidPreview(bool on) {
  CarInfo* shown = Cars::currentCarInfo.get();
  if (shown == nullptr || !shown->entity().activeInHierarchy()) return;
  rotateWheels = on;
  if (auto* cc = shown->GetComponent<Mox_CarControllerV3>()) {
    for (Mox_WheelCollider* w : {cc->RearLeftWheelCollider.get(), cc->RearRightWheelCollider.get()}) {
      if (w == nullptr) continue;
      w->SetEnabled(!on);
      // The wheel's own step is off while it spins in the air: its smoke is set here.
      if (!w->psS) continue;
      w->psS->enabled = on;
      if (engine::Entity* spawn = w->psSpawn.get()) {
        w->psS->pos = spawn->transform().position();
        // Smoke leaves backwards: with forward (0, 0, 1) and a startSpeed of 2 the velocity is (0,
        // 0, -2). It is set once per toggle, not per frame.
        w->psS->vel = -spawn->transform().forward() * w->psS->startSpeed;
      }
    }
  }
}

void CarsGarage::OnFrame() {
  if (!rotateWheels) return;
  CarInfo* shown = Cars::currentCarInfo.get();
  if (shown == nullptr) return;
  // Scaled by frame time, so the spin rate does not depend on frame rate: a 0.02 s frame turns the
  // wheels 20 degrees.
  const float degrees = kSkidSpinDegreesPerSecond * clock().deltaTime;
  for (engine::Entity* wheel : {shown->wheelRL.get(), shown->wheelRR.get()}) {
    if (wheel != nullptr)
      wheel->transform().RotateAround(wheel->transform().position(), wheel->transform().right(), degrees);
  }
}

// ---- the car screen ------------------------------------------------------------------

void UICars::OnCreate() {
  SetInstance(this);
  if (btnNext) btnNext->onClick.Add([this] { SwitchCar(1); });
  if (btnPrevious) btnPrevious->onClick.Add([this] { SwitchCar(-1); });
  if (btnUnlock) btnUnlock->onClick.Add([this] { UnlockCurrentCar(); });
  // The running state is read from the garage at each click, so the button stays right after
  // SwitchCar has stopped the preview itself.
  OnClick(btnSkidPreview, [] {
    if (CarsGarage* garage = CarsGarage::I()) garage->ToggleSkidPreview(!garage->rotateWheels);
  });
}

void UICars::OnBegin() {
  selectedCar = currentCar = Cars::GetSelectedCarIndex();
  ReloadUI();
}

CarInfo* UICars::Shown() const {
  CarsGarage* garage = CarsGarage::I();
  if (garage == nullptr || currentCar < 0 || currentCar >= static_cast<int>(garage->garageCars.size())) return nullptr;
  return garage->garageCars[static_cast<size_t>(currentCar)].get();
}

void UICars::SwitchCar(int i) {
  CarsGarage* garage = CarsGarage::I();
  if (garage == nullptr) return;
  if (!garage->spawned) garage->SpawnGarageCars();
  const int count = static_cast<int>(garage->garageCars.size());
  if (count == 0) return;
  if (garage->rotateWheels) garage->ToggleSkidPreview(false);  // the preview belongs to the car leaving
  // Wraps at both ends: with 12 cars, 11 + 1 becomes 0 and 0 - 1 becomes 11. A larger step past an
  // end also lands on the first or last car, without carrying the excess.
  int next = currentCar + i;
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  // Hide, then show: this leaves currentCarInfo on the new car, and with a single car, where both
  // indexes are equal, it ends up visible.
  garage->GarageSetCar(currentCar, false);
  garage->GarageSetCar(next, true);
  currentCar = next;
  SelectCurrentCar();
  ReloadUI();
}

// Paging onto a locked car leaves the saved selection alone, so selectedCar can differ from
// currentCar. Index 0 counts as unlocked whatever Cars::CarLocked says.
void UICars::SelectCurrentCar() {
  CarInfo* car = Shown();
  if (car == nullptr || (Cars::CarLocked(car->saveID) && currentCar != 0)) return;
  selectedCar = currentCar;
  Cars::SetSelectedCarID(car->saveID);
}

void UICars::UnlockCurrentCar() {
  CarInfo* car = Shown();
  if (car == nullptr) return;
  const bool locked = Cars::CarLocked(car->saveID) && currentCar != 0;
  Constant* bridge = Constant::instance();
  if (locked && Serialization::GetCoins() >= car->carCost) {
    const int saveID = car->saveID;
    // The unlock is handed to Buy as a callback, and a false result leaves selection and screen
    // untouched.
    if (!Serialization::Buy(car->carCost, [saveID] { return Cars::CarUnlock(saveID); })) return;
    RefreshMoney();
    SelectCurrentCar();
    ReloadUI();
  } else if (bridge != nullptr && bridge->getReward()) {
    const int saveID = car->saveID;
    // saveID is copied so the unlock goes to the car the video was opened for, even if currentCar
    // has changed when the callback runs.
    bridge->openVideo([this, saveID] {
      Cars::CarUnlock(saveID);
      SelectCurrentCar();
      ReloadUI();
    });
  } else if (bridge != nullptr) {
    bridge->showTip("金币不足，无法解锁!");
  }
}

void UICars::UnlockCurrentCarIAP() {
  CarInfo* car = Shown();
  Constant* bridge = Constant::instance();
  if (car == nullptr || bridge == nullptr) return;
  const int saveID = car->saveID;
  bridge->openVideo([this, saveID] {
    Cars::CarUnlock(saveID);
    ReloadUI();
  });
}

void UICars::ReloadUI() {
  CarInfo* car = Shown();
  // With no car to show, only the suggestion panel stays up and the remaining texts are left
  // unset.
  if (car == nullptr || car->saveID < 0) {
    ShowButton(btnCustomize, false);
    Show(unlock, false);
    Show(btnPlay, false);
    ShowButton(btnTestDrive, false);
    Show(pnlCarSuggestion, true);
    Show(carInfo, false);
    Show(unLockVideoIcon, false);
    return;
  }
  CarsGarage* garage = CarsGarage::I();
  ShowButton(btnTestDrive, true);
  Show(pnlCarSuggestion, false);
  Show(carInfo, true);
  if (engine::UIText* t = txtCarIndex.get())
    t->text = std::to_string(currentCar + 1) + "/" + std::to_string(garage != nullptr ? garage->garageCars.size() : 0);
  if (engine::UIText* t = txtCarName.get()) t->text = LocalizationManager::GetInstance().Name(car->carName);
  const bool locked = Cars::CarLocked(car->saveID);
  currentCarUnlocked = !locked || currentCar == 0;
  Show(btnPlay, currentCarUnlocked);
  ShowButton(btnCustomize, currentCarUnlocked);
  if (engine::UIButton* b = btnUnlock.get()) b->interactable = true;
  Show(unlock, !currentCarUnlocked);
  if (engine::UIText* t = txtUnlockCost.get()) t->text = std::to_string(car->carCost);
  Constant* bridge = Constant::instance();
  // The cost test is the reverse of the one in UnlockCurrentCar: a locked car costing 500 offers
  // the video at 499 coins, but at 500 it shows its price and is bought with coins.
  const bool video = bridge != nullptr && bridge->getReward() && (!locked || car->carCost > Serialization::GetCoins());
  if (video) {
    // Overwrites the price written above, so it has to come after it.
    if (engine::UIText* t = txtUnlockCost.get()) t->text = "免费!";
  }
  Show(unLockVideoIcon, video);
}

}  // namespace game
