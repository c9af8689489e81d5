/*
 * Dresses a spawned car by pushing colours, wheel models, a chassis and upgrade multipliers into
 * its materials, its controller and its child objects. ApplyCustomization takes the choices from
 * saved keys built from saveID, while SetupAI takes them from an opponent's row; both go through
 * the same setters with saving turned off. Colours and wheels are stored as indices into the
 * customization data, so reading or writing a choice needs that data loaded. Both paths fit the
 * wheels first, then apply the upgrade, and merge the wheel meshes last. The garage calls the same
 * setters with saving on.
 */
#include "vehicle/CarInfo.h"

#include "core/Log.h"
#include "damage/WheelMeshMerger.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/WheelCollider.h"
#include "engine/scene/Scene.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"

VAROKETT_COMPONENT(game::CarInfo);

namespace game {

namespace {
constexpr float kHighlightToWhite = 0.1f;  // _Color1: the paint this far towards white
constexpr float kShadeToBlack = 0.5f;      // _Color2: the paint this far towards black

// Moves all four channels, alpha included, from a towards b: t = 0 gives a and t = 1 gives b.
engine::Color Blend(engine::Color a, engine::Color b, float t) {
  return {core::Lerp(a.r, b.r, t), core::Lerp(a.g, b.g, t), core::Lerp(a.b, b.b, t), core::Lerp(a.a, b.a, t)};
}

// Logs an error on each call that finds no data, and callers must handle the null it then returns.
const CarCustomization* Options() {
  const CarCustomization* o = CarCustomization::I();
  if (o == nullptr) core::Log::Error("No customization data is loaded");
  return o;
}

// A saved colour index: absent or -1 means no choice.
engine::Color SavedColor(const std::string& key, engine::Color fallback) {
  if (!Serialization::HasKey(key)) return fallback;
  const int index = Serialization::GetInt(key, -1);
  if (index == -1) return fallback;
  const CarCustomization* o = Options();
  return o != nullptr ? o->ColorAt(index) : fallback;
}

// Stores the colour's index rather than its channels, so what is read back later is the list's
// colour at that index. Without customization data index 0 is stored.
void SaveColorIndex(const std::string& key, engine::Color c) {
  const CarCustomization* o = Options();
  Serialization::SetInt(key, o != nullptr ? o->GetColorIndex(c) : 0);
}

engine::Color FirstColor() {
  const CarCustomization* o = Options();
  return o != nullptr ? o->ColorAt(0) : engine::Color::White();
}

// A car without the renderer is accepted silently, but a renderer whose slot holds no material is
// logged. Both cases return null, which the colour setters treat as nothing to paint.
engine::Material* Slot(engine::MeshRenderer* mr, int slot, const char* what, const std::string& car) {
  if (mr == nullptr) return nullptr;
  engine::Material* m = mr->InstanceMaterial(slot);
  if (m == nullptr) core::Log::Error("Car " + car + " has no " + what + " material in slot " + std::to_string(slot));
  return m;
}
}  // namespace

void CarInfo::OnCreate() {
  if (!cc) cc = entity().GetComponent<Mox_CarControllerV3>();
}

// Looks the controller up again while cc is empty, so it also works before OnCreate has run. The
// result can still be null.
Mox_CarControllerV3* CarInfo::Controller() {
  if (!cc) cc = entity().GetComponent<Mox_CarControllerV3>();
  return cc.get();
}

engine::Material* CarInfo::BodyMaterial() { return Slot(bodyMR.get(), bodyMatIndex, "body", entity().name()); }
engine::Material* CarInfo::WindowMaterial() { return Slot(windowMR.get(), windowMatIndex, "window", entity().name()); }

void CarInfo::ApplyCustomization() {
  // Colour 0 stands in for each colour the player has not chosen yet.
  const engine::Color first = FirstColor();
  SetBodyColor(GetBodyColor(first), false);
  SetWindowColor(GetWindowColor(first), false);
  // The -1 keeps SetWheels from writing the index that was just read back into the save.
  SetWheels(GetWheels(), -1);
  SetSkidColor(GetSkidColor(first), false);
  SetDecalColor(GetDecalColor(first), false);
  ApplyUpgrade(GetCurrentUpgradeLevel());
  MergeWheels();
}

// Reads the wheel models from the controller, so it must run after SetWheels has pointed the
// controller at the new ones. Merging earlier would use models that SetWheels then destroys.
void CarInfo::MergeWheels() {
  auto* merger = GetComponent<WheelMeshMerger>();
  Mox_CarControllerV3* car = Controller();
  if (merger == nullptr || car == nullptr) return;
  merger->CombineWheelMeshes({car->FrontLeftWheelTransform.get(), car->FrontRightWheelTransform.get(),
                              car->RearLeftWheelTransform.get(), car->RearRightWheelTransform.get()});
}

// Without customization data the car still gets its name, but keeps the paint and wheels it was
// spawned with.
void CarInfo::SetupAI(const AIRacer& r) {
  const CarCustomization* o = Options();
  entity().SetName(r.name);
  if (o != nullptr) {
    const WheelOption* w = o->Wheel(r.indexWheels);
    SetWheels(w != nullptr ? w->wheelTemplate.get() : nullptr, -1);
    SetBodyColor(o->ColorAt(r.indexBodyColor), false);
    AIRacer row = r;
    if (engine::Material* body = BodyMaterial()) body->SetTexture("_DecalTex2", row.aiTex());
    SetWindowColor(o->ColorAt(r.indexWindowColor), false);
    SetSkidColor(o->ColorAt(0), false);
    SetDecalColor(o->ColorAt(r.indexDecalColor), false);
  }
  // The level is looked up by saveID, not taken from the row, so an opponent in the same model as
  // the player's car gets the same multipliers.
  ApplyUpgrade(GetCurrentUpgradeLevel());
  MergeWheels();
}

void CarInfo::ApplyUpgrade(int level) {
  const CarCustomization* o = Options();
  Mox_CarControllerV3* car = Controller();
  if (o == nullptr || car == nullptr) return;
  const Upgrade* u = o->Level(level);
  if (u == nullptr) return;
  // The multipliers work in place on the current values, so a second call compounds them: a top
  // speed of 200 with a multiplier of 1.1 becomes 220, then 242.
  car->maxspeed *= u->topSpeedMultiplier;
  if (engine::Rigidbody* body = entity().GetComponent<engine::Rigidbody>())
    body->SetMass(body->mass * u->wheightMultiplier);
  car->engineTorque *= u->accelerationMultiplier;
  car->tractionHelperStrength *= u->tractionMultiplier;
  car->steerHelperAngularVelStrength *= u->steerHelperMultiplier;
  // Nitro depends on its own saved purchase, not on the level. An unknown level returns above and
  // leaves this flag as it was.
  car->useNOS = NitroUnlocked();
  ReplaceChassis(u->chassis.get());
}

// Derives a lighter and a darker shade from one paint: a channel of 0.5 gives 0.55 in _Color1 and
// 0.25 in _Color2. The choice is saved even when the car has no body material.
void CarInfo::SetBodyColor(engine::Color c, bool save) {
  if (engine::Material* m = BodyMaterial()) {
    m->SetColor("_Color0", c);
    m->SetColor("_Color1", Blend(c, engine::Color::White(), kHighlightToWhite));
    m->SetColor("_Color2", Blend(c, engine::Color::Black(), kShadeToBlack));
  }
  if (save) SaveColorIndex(SaveKeys::CarBodyColor(saveID), c);
}

void CarInfo::SetWindowColor(engine::Color c, bool save) {
  if (engine::Material* m = WindowMaterial()) {
    // Only the tint changes; the glass keeps its own alpha and so its transparency.
    const engine::Color current = m->color();
    m->SetColor(engine::Color(c.r, c.g, c.b, current.a));
  }
  if (save) SaveColorIndex(SaveKeys::CarWindowColor(saveID), c);
}

void CarInfo::SetDecalColor(engine::Color c, bool save) {
  if (engine::Material* m = BodyMaterial()) m->SetColor("_DecalColor1", c);
  if (save) SaveColorIndex(SaveKeys::CarDecalColor(saveID), c);
}

void CarInfo::SetSkidColor(engine::Color, bool save) {
  const engine::Color skid = FirstColor();
  if (Mox_CarControllerV3* car = Controller()) {
    for (Mox_WheelCollider* w : {car->FrontLeftWheelCollider.get(), car->FrontRightWheelCollider.get(),
                                 car->RearLeftWheelCollider.get(), car->RearRightWheelCollider.get()}) {
      if (w != nullptr && w->psS) w->psS->startColor = skid;
    }
  }
  if (save) SaveColorIndex(SaveKeys::CarSkidColor(saveID), skid);
}

engine::Color CarInfo::GetBodyColor(engine::Color fallback) const {
  return SavedColor(SaveKeys::CarBodyColor(saveID), fallback);
}
engine::Color CarInfo::GetWindowColor(engine::Color fallback) const {
  return SavedColor(SaveKeys::CarWindowColor(saveID), fallback);
}
engine::Color CarInfo::GetDecalColor(engine::Color fallback) const {
  return SavedColor(SaveKeys::CarDecalColor(saveID), fallback);
}
engine::Color CarInfo::GetSkidColor(engine::Color) const { return FirstColor(); }

// These index getters give 0 when nothing is saved, where the colour getters give the caller's
// fallback. A stored -1 comes back unchanged here.
int CarInfo::GetBodyColorIndex() const { return Serialization::GetInt(SaveKeys::CarBodyColor(saveID), 0); }
int CarInfo::GetWindowColorIndex() const { return Serialization::GetInt(SaveKeys::CarWindowColor(saveID), 0); }
int CarInfo::GetDecalColorIndex() const { return Serialization::GetInt(SaveKeys::CarDecalColor(saveID), 0); }
int CarInfo::GetWheelIndex() const { return Serialization::GetInt(SaveKeys::CarWheels(saveID), 0); }

const engine::EntityTemplate* CarInfo::GetWheels() const {
  const CarCustomization* o = Options();
  const WheelOption* w = o != nullptr ? o->Wheel(GetWheelIndex()) : nullptr;
  return w != nullptr ? w->wheelTemplate.get() : nullptr;
}

// The rear right wheel stands for all four. Without a controller or collider the radius counts as
// 1, which leaves the model at its authored size.
float CarInfo::WheelRadius() {
  Mox_CarControllerV3* car = Controller();
  Mox_WheelCollider* rr = car != nullptr ? car->RearRightWheelCollider.get() : nullptr;
  engine::WheelCollider* wc = rr != nullptr ? rr->WC() : nullptr;
  return wc != nullptr ? wc->radius : 1.0f;
}

// A null template changes nothing, neither the fitted models nor the saved index.
void CarInfo::SetWheels(const engine::EntityTemplate* w, int index) {
  if (w == nullptr) {
    core::Log::Error("Car " + entity().name() + ": no wheel model to fit");
    return;
  }
  // The radius is used directly as the scale, so a wheel template is expected to have a radius of
  // 1: a collider radius of 0.35 gives a scale of 0.35 on each axis.
  const float r = WheelRadius();
  const core::Vec3 scale(r, r, r);
  Mox_CarControllerV3* car = Controller();
  struct Corner {
    // A reference to the car's own field, so assigning through it updates wheelFL and its
    // siblings.
    EntityRef& model;
    EntityRef* controllerModel;
    Mox_WheelCollider* wheel;
  };
  Corner corners[] = {
      {wheelFL, car ? &car->FrontLeftWheelTransform : nullptr, car ? car->FrontLeftWheelCollider.get() : nullptr},
      {wheelFR, car ? &car->FrontRightWheelTransform : nullptr, car ? car->FrontRightWheelCollider.get() : nullptr},
      {wheelRL, car ? &car->RearLeftWheelTransform : nullptr, car ? car->RearLeftWheelCollider.get() : nullptr},
      {wheelRR, car ? &car->RearRightWheelTransform : nullptr, car ? car->RearRightWheelCollider.get() : nullptr},
  };
  for (Corner& c : corners) {
    engine::Entity* old = c.model.get();
    // The old model supplies the parent, pose, layer and name, so a corner without one stays
    // empty.
    if (old == nullptr) continue;
    // Copied now because ReplaceWheel destroys the old model before the name is needed.
    const std::string name = old->name();
    engine::Entity* fresh = ReplaceWheel(old, engine::Clone(*w, old->transform().parent()), scale);
    if (fresh == nullptr) continue;
    fresh->SetName(name);
    c.model = fresh;
    // The controller and the wheel place the model every frame: they must follow the new one.
    if (c.controllerModel != nullptr) *c.controllerModel = fresh;
    if (c.wheel != nullptr) c.wheel->wheelModel = fresh;
  }
  if (index != -1) Serialization::SetInt(SaveKeys::CarWheels(saveID), index);
}

engine::Entity* CarInfo::ReplaceWheel(engine::Entity* old, engine::Entity* replacement, core::Vec3 scale) {
  if (replacement == nullptr) return nullptr;
  if (old != nullptr) {
    engine::Transform& t = replacement->transform();
    t.SetParent(old->transform().parent(), false);
    t.SetLocalPosition(old->transform().localPosition());
    t.SetLocalRotation(old->transform().localRotation());
    replacement->SetLayer(old->layer());
  }
  replacement->transform().SetLocalScale(scale);
  // Must stay last: the parent, pose and layer are read from old above, and old is gone after this
  // call.
  if (old != nullptr) old->scene().DestroyNow(*old);
  return replacement;
}

void CarInfo::ReplaceChassis(const engine::EntityTemplate* c) {
  // Cars that keep one chassis leave here, before a missing model would be logged as an error.
  if (!switchChassisModel) return;
  engine::Entity* old = chassis.get();
  if (c == nullptr || old == nullptr) {
    core::Log::Error("Car " + entity().name() + ": no chassis model to swap");
    return;
  }
  engine::Entity* fresh = engine::Clone(*c, old->transform().parent());
  if (fresh == nullptr) return;
  engine::Transform& t = fresh->transform();
  t.SetLocalPosition(old->transform().localPosition());
  t.SetLocalRotation(old->transform().localRotation());
  // Position and rotation come from the old chassis but its scale does not: the new model is shown
  // at scale 1.
  t.SetLocalScale(core::Vec3(1.0f));
  fresh->SetName(old->name());
  old->scene().Destroy(*old);
  // The next swap takes its parent, pose and name from this model.
  chassis = fresh;
}

int CarInfo::GetCurrentUpgradeLevel() const { return Serialization::GetInt(SaveKeys::CarUpgradeLevel(saveID), 0); }

// Leaves the multipliers alone because the controller's values may already be scaled by the level
// fitted at spawn. The level is stored without consulting IsUpgradeLevelLocked.
void CarInfo::SetCurrentUpgradeLevel(int level) {
  Serialization::SetInt(SaveKeys::CarUpgradeLevel(saveID), level);
  if (Mox_CarControllerV3* car = Controller()) car->useNOS = NitroUnlocked();
  const CarCustomization* o = Options();
  const Upgrade* u = o != nullptr ? o->Level(level) : nullptr;
  if (u != nullptr) ReplaceChassis(u->chassis.get());
}

// Level 0 needs no purchase. Each higher level has its own flag per car, so buying level 2 does
// not unlock level 1.
bool CarInfo::IsUpgradeLevelLocked(int level) const {
  if (level == 0) return false;
  return Serialization::GetInt(SaveKeys::CarUpgradeLevelBought(saveID, level), 0) == 0;
}

bool CarInfo::UpgradeLevelUnlock(int level) {
  return Serialization::SetInt(SaveKeys::CarUpgradeLevelBought(saveID, level), 1);
}

bool CarInfo::NitroUnlocked() const { return Serialization::GetInt(SaveKeys::CarNitro(saveID), 0) == 1; }
// Only saves the purchase; the controller's flag follows at the next ApplyUpgrade or
// SetCurrentUpgradeLevel.
bool CarInfo::NitroUnlock() { return Serialization::SetInt(SaveKeys::CarNitro(saveID), 1); }

// The key holds no saveID, so all the player's cars share one race number.
std::string CarInfo::GetCarDigits() {
  return Serialization::GetString(SaveKeys::kPlayerDigits, SaveKeys::kDefaultPlayerDigits);
}
void CarInfo::SetCarDigits(const std::string& digits) { Serialization::SetString(SaveKeys::kPlayerDigits, digits); }

}  // namespace game
