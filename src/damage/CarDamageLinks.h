#pragma once
// What the damage components need from a car's other parts. Those parts (the car's info,
// its vehicle controller, the player's driver) sit above damage and offer these, so the
// collision and health code knows none of them.
#include <string>

#include "core/Math.h"

namespace engine {
class Entity;
class Material;
class MeshRenderer;
struct Contact;
}  // namespace engine

namespace game {

// The car's toughness and the renderers that show its damage (the car's info component).
class CarDamageLook {
 public:
  // Divides the damage reaching the part boxes and the cap of a single hit (ratio), typical 0.8-1.6.
  virtual float CarStrength() const = 0;
  // The car's own copy of its painted body material, or null.
  virtual engine::Material* DamageBodyMaterial() = 0;
  // The window renderer and the slot of its glass material; null when the car has none.
  virtual engine::MeshRenderer* GlassRenderer() const = 0;
  virtual int GlassSlot() const = 0;

 protected:
  ~CarDamageLook() = default;
};

// A car's strength as a divisor: authored values that cannot divide (0, negative, NaN)
// count as 1, so damage never becomes infinite.
inline float DamageStrength(const CarDamageLook* look) {
  const float s = look != nullptr ? look->CarStrength() : 1.0f;
  return s > 0.0f && s < core::kInfinity ? s : 1.0f;
}

// Whether the car carries the player's driver (known by name: it sits above damage).
bool CarriesPlayerDriver(const engine::Entity& car);

// The car's wreck shutdown (the vehicle controller); a second call does nothing.
class CarWreck {
 public:
  virtual void Destroy() = 0;

 protected:
  ~CarWreck() = default;
};

// The player's screen answering what happens to the player's car (the player's driver).
class PlayerCarFeedback {
 public:
  // A contact the car accepted: the active camera jolts.
  virtual void CrashContact(const engine::Contact& contact) = 0;
  // One of the crash words "Headon", "Side", "Rear", "Crash".
  virtual void CrashWord(const std::string& word) = 0;
  // The HUD's car icon flashes and eases to this colour.
  virtual void HealthColor(core::Color color) = 0;

 protected:
  ~PlayerCarFeedback() = default;
};

}  // namespace game
