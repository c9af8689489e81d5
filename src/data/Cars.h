#pragma once
// The car catalogue: the cars the player can own (as templates, each carrying its own
// CarInfo) and the line-up of computer opponents. It also owns the saved state that
// belongs to the catalogue: which cars are bought and which one is selected. One data
// asset, "DataAssets/Cars", loaded by the application shell at start.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/render/Texture.h"
#include "engine/scene/Ref.h"

namespace game {

class CarInfo;

// Driving-behaviour presets a vehicle controller applies to itself when it is created.
enum class CarBehaviourType { SemiArcade = 0, Drift = 1, Arcade = 2, Racing = 3, Simulator = 4 };

struct PlayerCar {
  engine::AssetRef<engine::EntityTemplate> carTemplate;  // the car to spawn; its CarInfo.saveID is its identity

  // The template's saveID, or -1 when the template or its CarInfo is missing.
  int saveID() const;

  template <class V>
  void Visit(V& v) {
    v("template", carTemplate);
  }
};

// One opponent row; handed out by copy.
struct AIRacer {
  std::string name;             // display name, and the spawned car object's name
  int carID = 0;                // saveID of the car template to spawn
  int carDigit1 = 0;            // race number painted on the car, hundreds digit (0..9)
  int carDigit2 = 0;            // tens digit (0..9)
  int carDigit3 = 0;            // units digit (0..9)
  int indexWheels = 0;          // index into the customization wheels
  int indexBodyColor = 0;       // index into the customization colours
  int indexWindowColor = 0;     // index into the customization colours
  int indexDecalColor = 0;      // index into the customization colours
  float racingMaxSpeed = 1.0f;  // the race driver's speed factor (ratio of the car's top speed), typical 0.85-1
  std::shared_ptr<engine::Texture> aiTexture;  // the race-number decal, built on first read of aiTex()

  // The race-number decal; built from the digits the first time this copy is read.
  const std::shared_ptr<engine::Texture>& aiTex();

  template <class V>
  void Visit(V& v) {
    v("name", name);
    v("carID", carID);
    v("carDigit1", carDigit1);
    v("carDigit2", carDigit2);
    v("carDigit3", carDigit3);
    v("indexWheels", indexWheels);
    v("indexBodyColor", indexBodyColor);
    v("indexWindowColor", indexWindowColor);
    v("indexDecalColor", indexDecalColor);
    v("racingMaxSpeed", racingMaxSpeed);
  }
};

class Cars {
 public:
  static constexpr const char* kResourcePath = "DataAssets/Cars";

  std::vector<PlayerCar> playerCars;  // ownable cars in garage order; entry 0 is the fallback car
  std::vector<AIRacer> aiRacers;      // opponent rows, consumed by spawn-slot index

  // The car the garage is showing; set by the garage, read by the customization screens.
  static inline engine::Ref<CarInfo> currentCarInfo;

  template <class V>
  void Visit(V& v) {
    v("playerCars", playerCars);
    v("aiRacers", aiRacers);
  }

  // The loaded catalogue, or null.
  static Cars* I();
  // Loads the asset (unloading a previous copy) and unloads it again when the shell quits.
  static void InitializeFromDefault();
  static void OnQuit();

  // The car template with that saveID; the first usable entry's (with an error logged) when none has it.
  const engine::EntityTemplate* GetPlayerCar(int id) const;
  // The same search for opponents' cars, with its own message.
  const engine::EntityTemplate* GetCar(int id) const;
  // A copy of row i; an index outside the list is logged and clamped.
  AIRacer GetAIRacer(int i) const;
  const engine::EntityTemplate* GetRandomCar() const;

  // Cars 0 and 11 are always owned; others once "CarLocked<id>" holds 1.
  static bool CarLocked(int saveID);
  static bool CarUnlock(int saveID);
  static int GetSelectedCarID();
  static bool SetSelectedCarID(int saveID);
  // The selected car's index in playerCars (0, with an error logged, when it is not listed).
  static int GetSelectedCarIndex();

 private:
  const engine::EntityTemplate* Find(int id) const;
  const engine::EntityTemplate* First() const;
  static inline engine::LoadedAsset<Cars> instance_;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::CarBehaviourType, {game::CarBehaviourType::SemiArcade, "SemiArcade"},
                    {game::CarBehaviourType::Drift, "Drift"}, {game::CarBehaviourType::Arcade, "Arcade"},
                    {game::CarBehaviourType::Racing, "Racing"}, {game::CarBehaviourType::Simulator, "Simulator"});
