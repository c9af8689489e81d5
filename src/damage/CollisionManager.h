#pragma once
// The scene's collision damage. Cars report the contacts they accept during a physics
// step; the reports queue here keyed by the pair of root objects, so a contact between two
// cars, which both report, becomes one entry. At the start of the next physics step the
// queue is worked through in the order entries first arrived:
//   car pair:  each car takes 0.02 x (the other car's speed)^2, and when the player's car
//              dealt the blow a crash word shows ("Headon", "Side", "Rear", "Crash");
//   scenery:   the car takes 0.01 x (its own speed)^2 x the multiplier of the layer it hit;
// both only when the first reporter's closing speed is above 6 m/s. Crash sounds and
// particle bursts follow under two scene-wide cooldowns. Damage is dealt before the cars
// record this step's velocities, so it uses the speeds from before the impact.
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Math.h"
#include "core/Random.h"
#include "engine/data/Fields.h"
#include "engine/physics/Contact.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Singleton.h"

namespace game {

class CarCollision;

struct DamageMultiplier {
  int layer = 0;            // engine layer (0..31)
  float multiplier = 1.0f;  // scales scenery damage on that layer (ratio), typical 0-5

  template <class V>
  void Visit(V& v) {
    v("layer", layer);
    v("multiplier", multiplier);
  }
};

// The queue key: the two root identities, smaller first, so both cars build the same key.
struct CustomCollisionID {
  int t1 = 0;
  int t2 = 0;
  CustomCollisionID(int i, int j);
  bool operator==(const CustomCollisionID&) const = default;
};

// One queued contact: single-sided (a car and what it hit) or a pair of cars.
struct CustomCollision {
  engine::Ref<CarCollision> cc1;                // the car that reported first
  engine::Ref<CarCollision> cc2;                // the other car once it reported too; empty for scenery
  engine::Ref<engine::Entity> g1;               // what cc1 hit, while single-sided
  int g1Layer = 0;                              // its layer when reported (used if it is gone by processing)
  std::vector<engine::ContactPoint> contacts;   // from the first report
  std::vector<engine::ContactPoint> contacts2;  // from the second report
  bool c = false;                               // both cars reported
};

// Which car dealt the blow of a car pair: the weights each car's damage is judged by.
struct BlowWeights {
  float w1 = 0.0f;
  float w2 = 0.0f;
};
// a: angle between the two velocities (degrees); p21: the second car's position in the
// first's frame; p12: the first's in the second's.
BlowWeights WeighBlow(float a, core::Vec3 p21, core::Vec3 p12);
// The crash word for the player's car P against O: o = O's position in P's frame, p = P's
// in O's, f = angle between their forward directions (degrees).
const char* CrashKind(core::Vec3 o, core::Vec3 p, float f);

class CollisionManager : public engine::Component, public engine::SceneSingleton<CollisionManager> {
 public:
  // Works through last step's queue before the cars record this step's velocities.
  static constexpr int kHookOrder = -50;
  static constexpr float kMinImpactSpeed = 6.0f;  // closing speed a blow must exceed (m/s)
  static constexpr float kCarPairFactor = 0.02f;  // car pair damage per (m/s)^2 of the other car
  static constexpr float kSceneryFactor = 0.01f;  // scenery damage per (m/s)^2 of the car itself

  float defaultMultiplier = 0.2f;                   // scenery multiplier of layers with no entry (ratio)
  std::vector<DamageMultiplier> damageMultipliers;  // per-layer scenery multipliers; each layer once
  float minForceCrashSound = 6.0f;                  // closing speed above which a crash sounds (m/s)
  float minForceCrashParticles = 6.0f;              // closing speed above which crash particles fly (m/s)
  float crashSoundCooldown = 0.0f;                  // running timer; a sound may play at or below 0 (s)
  float crashParticleCooldown = 0.0f;               // running timer for particle bursts (s)
  float cooldownCrashSound = 0.1f;                  // timer value after a sound plays (s)
  float cooldownCrashParticles = 0.05f;             // timer value after a burst spawns (s)

  template <class V>
  void Visit(V& v) {
    v("defaultMultiplier", defaultMultiplier);
    v("damageMultipliers", damageMultipliers);
    v("minForceCrashSound", minForceCrashSound);
    v("minForceCrashParticles", minForceCrashParticles);
    v("cooldownCrashSound", cooldownCrashSound);
    v("cooldownCrashParticles", cooldownCrashParticles);
  }

  void OnCreate() override { SetInstance(this); }
  void OnDestroy() override { ClearInstance(this); }
  void OnFrame() override;
  void OnPhysicsStep() override;

  // Queues a contact that car `cc` accepted.
  void AddCollision(const engine::Contact& c, CarCollision& cc);
  float GetMultiplier(int layer);
  void CollisionParticles(core::Vec3 point);

  // The queue as it stands (entries in arrival order).
  std::span<const CustomCollision> queued() const { return {entries_.data(), used_}; }

 private:
  void Process(const CustomCollision& entry);
  void DamageCarPair(const CustomCollision& entry, CarCollision& cc1, CarCollision& cc2);
  void DamageScenery(const CustomCollision& entry, CarCollision& cc1);
  void Popup(CarCollision& cc1, CarCollision& cc2, float d1, float d2);
  void CrashEffects(const CarCollision& cc1);
  void PlayCrashSound(core::Vec3 point);

  // The queue keeps its entries' storage between steps: only `used_` of them are live.
  std::vector<CustomCollisionID> keys_;
  std::vector<CustomCollision> entries_;
  size_t used_ = 0;
  std::unordered_map<int, float> dmgMultipliers;
  bool multipliersBuilt_ = false;
  core::Rng rng_{0xC4A5};  // effect variety keeps off the game's shared sequence
};

}  // namespace game
