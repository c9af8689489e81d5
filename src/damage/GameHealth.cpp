/*
 * Keeps a car's health and turns its loss into visible damage and, at zero, a wreck. OnBegin
 * restores full health and the undamaged look. After that ChangeHealth drives everything: it
 * refreshes the glass and body, caps a loss, clamps the new health and calls Die when nothing is
 * left and the car is not invincible. Die runs once until the next OnBegin and sends each listed
 * part that still exists through TearOff. Effects, look and settings may each be absent, and the
 * steps that need them are then skipped or use defaults.
 */
#include "damage/GameHealth.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/Math.h"
#include "core/RunReport.h"
#include "damage/CarDamageLinks.h"
#include "data/CarEffects.h"
#include "data/GameSettings.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace game {

namespace {
constexpr float kCapShare = 3.0f;  // a hit removes at most maxHealth / 3 / strength
const core::Vec3 kLooseBoxSize{0.25f, 0.8f, 0.8f};

void SetLayerRecursive(engine::Entity& e, int layer) {
  e.SetLayer(layer);
  for (engine::Transform* child : e.transform().children()) SetLayerRecursive(child->entity(), layer);
}
}  // namespace

// Takes and returns a loss as a positive number. Truncation drops fractions after the cap: with
// maxHealth 100 and strength 1, a damage of 50 is held to 33.33 and costs 33, while 0.9 costs
// nothing. Zero or negative damage is returned unchanged.
float GameHealth::CappedLoss(float damage, float maxHealth, float carStrength) {
  float h = -damage;
  if (h < 0.0f) h = std::trunc(std::max(h, (maxHealth / -kCapShare) / carStrength));
  return -h;
}

// Spreads the lost fraction over the material indices, so 0.3 lost with 5 materials gives 0.3 x 4
// = 1.2, step 1.
int GameHealth::GlassStep(float lostFraction, int materials) {
  if (materials <= 1) return 0;
  return std::clamp(core::RoundToInt(lostFraction * static_cast<float>(materials - 1)), 0, materials - 1);
}

CarDamageLook* GameHealth::Look() const { return entity().GetComponent<CarDamageLook>(); }

void GameHealth::OnBegin() {
  alive = true;
  curHealth = maxHealth;
  isPlayer = CarriesPlayerDriver(entity());
  glassI = 0;
  if (CarDamageLook* look = Look()) {
    if (engine::Material* body = look->DamageBodyMaterial()) body->SetFloat("_Damage", 0.0f);
  }
  // The intact glass, in whatever colour the window was given.
  const CarEffects* fx = CarEffects::I();
  // Called directly because ShowDamage swaps glass only when the step differs from glassI, which
  // is already 0 here.
  if (fx != nullptr && !fx->glassMaterials.empty()) SetGlass(0);
}

void GameHealth::SetGlass(int step) {
  const CarEffects* fx = CarEffects::I();
  CarDamageLook* look = Look();
  if (fx == nullptr || look == nullptr || step < 0 || static_cast<size_t>(step) >= fx->glassMaterials.size()) return;
  engine::MeshRenderer* mr = look->GlassRenderer();
  const int slot = look->GlassSlot();
  const auto& glass = fx->glassMaterials[static_cast<size_t>(step)];
  if (mr == nullptr || !glass || slot < 0 || static_cast<size_t>(slot) >= mr->materials.size()) return;
  engine::AssetRef<engine::Material>& current = mr->materials[static_cast<size_t>(slot)];
  // Taking the colour from the material being replaced carries the window's tint through every
  // step.
  const engine::Color color = current ? current->color() : glass->color();
  // The renderer's own copy, so recolouring one car's window leaves the shared glass alone.
  auto copy = std::make_shared<engine::Material>(*glass);
  copy->SetColor(color);
  current = engine::AssetRef<engine::Material>(glass.path(), std::move(copy));
}

void GameHealth::ShowDamage() {
  const float lost = 1.0f - Fraction();
  const CarEffects* fx = CarEffects::I();
  const int steps = fx != nullptr ? static_cast<int>(fx->glassMaterials.size()) : 0;
  const int s = GlassStep(lost, steps);
  // The burst accompanies a change of step in either direction, so healing across a step triggers
  // it too.
  if (steps > 0 && s != glassI) {
    glassI = s;
    SetGlass(s);
    if (fx->glassShatterPrefab) {
      if (engine::Entity* burst = engine::Clone(*fx->glassShatterPrefab, transform().position(), core::IdentityQuat()))
        scene().Destroy(*burst, kShatterSeconds);
    }
  }
  if (CarDamageLook* look = Look()) {
    if (engine::Material* body = look->DamageBodyMaterial()) body->SetFloat("_Damage", lost);
  }
}

void GameHealth::ChangeHealth(float h) {
  // Both displays show the health from before this change, so they trail by one hit.
  ShowDamage();
  if (h < 0.0f) h = -CappedLoss(-h, maxHealth, DamageStrength(Look()));
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  curHealth = std::clamp(curHealth + h, 0.0f, std::max(maxHealth, 0.0f));
  if (curHealth <= 0.0f && !invincible) Die();
  if (!isPlayer) return;
  // Unlike the glass and body, this colour follows the health after the change.
  const engine::Color target =
      curHealth <= 0.0f ? engine::Color::Black() : core::Lerp(engine::Color::Red(), engine::Color::White(), Fraction());
  if (auto* feedback = entity().GetComponent<PlayerCarFeedback>()) feedback->HealthColor(target);
}

void GameHealth::Die() {
  if (!alive) return;
  // Cleared before the wreck work, so a further call at zero health returns at once.
  alive = false;
  core::Report("wreck", {{"racer", entity().name()}});
  if (auto* controller = entity().GetComponent<CarWreck>()) controller->Destroy();
  const GameSettings* settings = GameSettings::I();
  const int layerNoDamage = settings != nullptr ? settings->layerNoDamage : GameSettings{}.layerNoDamage;
  for (const engine::Ref<engine::Entity>& ref : disconnectOnDeath) {
    if (engine::Entity* part = ref.get()) TearOff(*part, layerNoDamage);
  }
}

void GameHealth::TearOff(engine::Entity& part, int layerNoDamage) {
  part.transform().SetParent(nullptr, true);
  part.AddComponent<engine::BoxCollider>().size = kLooseBoxSize;
  engine::Rigidbody* body = part.GetComponent<engine::Rigidbody>();
  if (body == nullptr) body = &part.AddComponent<engine::Rigidbody>();
  // The hinge goes before the push, so it cannot hold the part back.
  if (auto* hinge = part.GetComponent<engine::HingeJoint>()) scene().DestroyNow(*hinge);
  SetLayerRecursive(part, layerNoDamage);
  body->AddExplosionForce(kLooseExplosionForce, transform().position(), kLooseExplosionRadius, kLooseExplosionUpwards);
}

VAROKETT_COMPONENT(GameHealth);

}  // namespace game
