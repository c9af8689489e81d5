/*
 * Looks up car templates and opponent rows in the loaded catalogue, and reads and writes the saved
 * ownership and selection. Cars are identified by the id their template's CarIdentity reports, not
 * by list position, so saved values survive a reordering of the list. Lookups that miss log an
 * error and fall back to the first usable car or the nearest row.
 */
#include "data/Cars.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Random.h"
#include "data/CarCustomization.h"
#include "data/CarIdentity.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "data/Utility.h"
#include "engine/data/Reflection.h"

namespace game {

int PlayerCar::saveID() const {
  const engine::EntityTemplate* t = carTemplate.get();
  // The template is asked through the CarIdentity interface, so the concrete car component need
  // not be known here.
  const CarIdentity* identity = t != nullptr ? t->GetComponent<CarIdentity>() : nullptr;
  return identity != nullptr ? identity->SaveId() : -1;
}

const std::shared_ptr<engine::Texture>& AIRacer::aiTex() {
  if (!aiTexture) {
    // Without customization data the texture stays null, and the next read tries again.
    if (const CarCustomization* o = CarCustomization::I()) aiTexture = o->GetAITexture(carDigit1, carDigit2, carDigit3);
  }
  return aiTexture;
}

Cars* Cars::I() { return instance_.Get(); }

void Cars::InitializeFromDefault() {
  instance_.Reload(kResourcePath);
  if (Utility* shell = Utility::Existing()) shell->onQuit.Add(&Cars::OnQuit);
}

void Cars::OnQuit() { instance_.Unload(); }

const engine::EntityTemplate* Cars::Find(int id) const {
  for (const PlayerCar& car : playerCars) {
    // When two cars share an id, the first one wins. Rows without a template report -1 and are
    // skipped, so a search for -1 cannot stop at a null template.
    if (car.carTemplate && car.saveID() == id) return car.carTemplate.get();
  }
  return nullptr;
}

const engine::EntityTemplate* Cars::First() const {
  // A car whose template could not be used (it logged why) is passed over.
  for (const PlayerCar& car : playerCars) {
    if (car.carTemplate) return car.carTemplate.get();
  }
  core::Log::Error("The car catalogue has no cars");
  return nullptr;
}

const engine::EntityTemplate* Cars::GetPlayerCar(int id) const {
  if (const engine::EntityTemplate* t = Find(id)) return t;
  core::Log::Error("Couldn't find selected Playercar (" + std::to_string(id) + ")");
  return First();
}

const engine::EntityTemplate* Cars::GetCar(int id) const {
  if (const engine::EntityTemplate* t = Find(id)) return t;
  core::Log::Error("Couldn't find AI Car");
  return First();
}

AIRacer Cars::GetAIRacer(int i) const {
  if (aiRacers.empty()) {
    core::Log::Error("The car catalogue has no opponent rows");
    return AIRacer{};
  }
  // The empty list was handled above, so last is at least 0 and the clamp range is valid. With 8
  // rows, index 10 becomes 7 and index -2 becomes 0.
  const int last = static_cast<int>(aiRacers.size()) - 1;
  if (i < 0 || i > last) {
    // Reading past the list would be undefined; the nearest row keeps the race going.
    core::Log::Error("Opponent row " + std::to_string(i) + " is outside the " + std::to_string(aiRacers.size()) +
                     " rows of the car catalogue");
    i = std::clamp(i, 0, last);
  }
  return aiRacers[static_cast<size_t>(i)];
}

const engine::EntityTemplate* Cars::GetRandomCar() const {
  // On an empty list First logs the problem and returns null. The draw below covers each row,
  // including one without a template, so callers must accept null there too.
  if (playerCars.empty()) return First();
  const int r = core::Random::Range(0, static_cast<int>(playerCars.size()));
  return playerCars[static_cast<size_t>(r)].carTemplate.get();
}

bool Cars::CarLocked(int saveID) {
  if (saveID == 0 || saveID == 11) return false;
  // A car with no saved entry reads as 0 and so counts as locked.
  return Serialization::GetInt(SaveKeys::CarLocked(saveID), 0) == 0;
}

bool Cars::CarUnlock(int saveID) { return Serialization::SetInt(SaveKeys::CarLocked(saveID), 1); }

int Cars::GetSelectedCarID() {
  return Serialization::GetInt(SaveKeys::kSelectedCarID, SaveKeys::kDefaultSelectedCarID);
}

bool Cars::SetSelectedCarID(int saveID) { return Serialization::SetInt(SaveKeys::kSelectedCarID, saveID); }

int Cars::GetSelectedCarIndex() {
  const Cars* cars = I();
  // With nothing saved, the first car's own id is the default, so the search ends at index 0. If
  // the ids are 4, 0 and 11 and 11 is saved, the result is 2. Without a catalogue the id defaults
  // to 0, nothing is searched, and the error is logged.
  const int fallback = cars != nullptr && !cars->playerCars.empty() ? cars->playerCars.front().saveID() : 0;
  const int id = Serialization::GetInt(SaveKeys::kSelectedCarID, fallback);
  if (cars != nullptr) {
    for (size_t i = 0; i < cars->playerCars.size(); ++i) {
      if (cars->playerCars[i].saveID() == id) return static_cast<int>(i);
    }
  }
  core::Log::Error("Couldn't find car index: " + std::to_string(id));
  return 0;
}

}  // namespace game
