#pragma once
// A car's health. Collision damage lowers it, a single hit losing at most a third of full
// health over the car's strength and never a fraction; the body darkens ("_Damage") and the
// window glass cracks in steps as health goes, both shown from the health before the latest
// hit; the player's HUD icon flashes and turns from white to red. At 0 the car is wrecked,
// once: its controller shuts it down and the listed parts fly off. An invincible car (every
// racer in a race) keeps driving at 0.
#include <vector>

#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"

namespace game {

class CarDamageLook;

class GameHealth : public engine::Component {
 public:
  // A torn-off part's box collider and the kick it gets from the wreck.
  static constexpr float kLooseExplosionForce = 500.0f;
  static constexpr float kLooseExplosionRadius = 10.0f;  // (m)
  static constexpr float kLooseExplosionUpwards = 3.0f;  // upward modifier (m)
  static constexpr float kShatterSeconds = 2.0f;         // the glass burst lives this long

  float maxHealth = 100.0f;                                    // full health (points), typical 100-300
  float curHealth = 100.0f;                                    // health now, 0..maxHealth
  bool alive = true;                                           // until the car is wrecked
  std::vector<engine::Ref<engine::Entity>> disconnectOnDeath;  // parts that come loose in a wreck
  bool invincible = false;  // never wrecked, however low the health (racers, test drives)
  bool isPlayer = false;    // the car carries the player's driver; found at first activation
  int glassI = 0;           // the glass step shown now

  template <class V>
  void Visit(V& v) {
    v("maxHealth", maxHealth);
    v("disconnectOnDeath", disconnectOnDeath);
    v("invincible", invincible);
  }

  void OnBegin() override;

  // h < 0 is damage.
  void ChangeHealth(float h);
  void Die();
  float Fraction() const { return maxHealth > 0.0f ? curHealth / maxHealth : 0.0f; }

  // The health loss a hit of `damage` points causes on a car of this strength: capped at
  // maxHealth / 3 / strength and truncated to whole points (exposed for tests and tools).
  static float CappedLoss(float damage, float maxHealth, float carStrength);
  // The glass step for a fraction of health lost among `materials` glass materials.
  static int GlassStep(float lostFraction, int materials);

 private:
  void ShowDamage();
  void SetGlass(int step);
  void TearOff(engine::Entity& part, int layerNoDamage);
  CarDamageLook* Look() const;
};

}  // namespace game
