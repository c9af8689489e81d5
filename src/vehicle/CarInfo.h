#pragma once
// A car's identity and setup: its saveID (the name of the car in every saved key, the
// selected car and the opponents' rows), garage name and price, and the parts that
// customization changes (body and window renderers, chassis model, wheel models). It
// reads and writes the car's saved customization and dresses a spawned car: the player's
// from the saved choices, an opponent's from its catalogue row.
#include <string>

#include "damage/CarDamageLinks.h"
#include "data/CarIdentity.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace game {

class Mox_CarControllerV3;
class CarCustomization;
struct AIRacer;

class CarInfo : public engine::Component, public CarIdentity, public CarDamageLook {
 public:
  using EntityRef = engine::Ref<engine::Entity>;

  int saveID = 0;  // the car's identity in saved keys and catalogue rows; -1 marks a garage placeholder
  std::string carName = "CarName";               // name shown in the garage
  int carCost = 0;                               // price in the garage (coins), typical 0-60000
  engine::Ref<Mox_CarControllerV3> cc;           // the vehicle controller; the one on this object when left empty
  float carStrength = 1.0f;                      // damage divisor (ratio), typical 0.8-1.6
  int nitroUnlockCost = 1000;                    // price of the nitro (coins), typical 1000
  engine::Ref<engine::MeshRenderer> bodyMR;      // body renderer
  int bodyMatIndex = 0;                          // slot of the painted body material in bodyMR
  engine::Ref<engine::MeshRenderer> windowMR;    // window renderer
  int windowMatIndex = 0;                        // slot of the glass material in windowMR
  bool switchChassisModel = true;                // whether upgrade levels swap the chassis model
  EntityRef chassis;                             // the current chassis model
  EntityRef wheelFL, wheelFR, wheelRL, wheelRR;  // the visible wheel models

  template <class V>
  void Visit(V& v) {
    v("saveID", saveID);
    v("carName", carName);
    v("carCost", carCost);
    v("cc", cc);
    v("carStrength", carStrength);
    v("nitroUnlockCost", nitroUnlockCost);
    v("bodyMR", bodyMR);
    v("bodyMatIndex", bodyMatIndex);
    v("windowMR", windowMR);
    v("windowMatIndex", windowMatIndex);
    v("switchChassisModel", switchChassisModel);
    v("chassis", chassis);
    v("wheelFL", wheelFL);
    v("wheelFR", wheelFR);
    v("wheelRL", wheelRL);
    v("wheelRR", wheelRR);
  }

  void OnCreate() override;

  // The player's car: paint, wheels, skid colour, decal, upgrade level and nitro from the saved choices.
  void ApplyCustomization();
  int SaveId() const override { return saveID; }
  // An opponent: name, wheels, paint and race number from its catalogue row, and the
  // upgrade level the player fitted to this car model. The race sets the driver's speed.
  void SetupAI(const AIRacer& r);
  // Multiplies the controller's values by the level's multipliers (once per spawned car),
  // sets the nitro from the saved purchase and fits the level's chassis.
  void ApplyUpgrade(int level);
  // Draws the four wheels as one skinned mesh when the car carries a WheelMeshMerger.
  void MergeWheels();

  void SetBodyColor(engine::Color c, bool save);
  void SetWindowColor(engine::Color c, bool save);
  void SetDecalColor(engine::Color c, bool save);
  // The smoke colour is always colour 0, whatever c is.
  void SetSkidColor(engine::Color c, bool save);
  engine::Color GetBodyColor(engine::Color fallback) const;
  engine::Color GetWindowColor(engine::Color fallback) const;
  engine::Color GetDecalColor(engine::Color fallback) const;
  engine::Color GetSkidColor(engine::Color fallback) const;
  int GetBodyColorIndex() const;
  int GetWindowColorIndex() const;
  int GetDecalColorIndex() const;
  int GetWheelIndex() const;

  // The saved wheel's template (wheel 0's when the saved index is outside the list).
  const engine::EntityTemplate* GetWheels() const;
  // Fits a copy of w on each of the four wheels, scaled to the wheel radius; saves index unless it is -1.
  void SetWheels(const engine::EntityTemplate* w, int index);
  // Puts replacement where old was (parent, local position and rotation), scales it and destroys old.
  engine::Entity* ReplaceWheel(engine::Entity* old, engine::Entity* replacement, core::Vec3 scale);
  void ReplaceChassis(const engine::EntityTemplate* c);

  int GetCurrentUpgradeLevel() const;
  // The garage's choice: saved, nitro flag refreshed and chassis swapped; multipliers wait for the next spawn.
  void SetCurrentUpgradeLevel(int level);
  bool IsUpgradeLevelLocked(int level) const;
  bool UpgradeLevelUnlock(int level);  // false when it was not saved
  bool NitroUnlocked() const;
  bool NitroUnlock();
  static std::string GetCarDigits();
  static void SetCarDigits(const std::string& digits);

  // The painted body material (this car's own copy), or null.
  engine::Material* BodyMaterial();
  engine::Material* WindowMaterial();

  // What the health display changes.
  float CarStrength() const override { return carStrength; }
  engine::Material* DamageBodyMaterial() override { return BodyMaterial(); }
  engine::MeshRenderer* GlassRenderer() const override { return windowMR.get(); }
  int GlassSlot() const override { return windowMatIndex; }

 private:
  Mox_CarControllerV3* Controller();
  float WheelRadius();
};

}  // namespace game
