/*
 * Holds one part's health and the box that CarCollision tests contact points against. OnBegin
 * fills in the box; without a collider it keeps its zero size, so no contact point falls inside
 * and CarCollision never calls Hit.
 */
#include "damage/CarPart.h"

#include "engine/data/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {

void CarPart::OnBegin() {
  currentHealth = maxHealth;
  f = 1.0f;
  engine::BoxCollider* box = GetComponent<engine::BoxCollider>();
  if (box == nullptr) {
    core::Log::Warning("CarPart '" + entity().name() + "' has no box collider to take its box from");
    return;
  }
  boxSize = box->size;
  boxSizeHalf = box->size * 0.5f;
  boxCenter = box->center;
  cubeGizmo = boxSize;
  cubeGizmoOffset = transform().localPosition() + boxCenter;
  // Offsets add up to the root; the parts' ancestors are authored unrotated and unscaled.
  relCarCenterOffset = boxCenter + transform().localPosition();
  const engine::Transform& root = transform().root();
  // The root's own position is left out: a centre at 0.1, a part at 0.5 and one parent at 1.0 give
  // 1.6.
  for (const engine::Transform* t = transform().parent(); t != nullptr && t != &root; t = t->parent()) {
    relCarCenterOffset += t->localPosition();
  }
  // Must come last, since the collider's size and centre are read above.
  scene().DestroyNow(*box);
}

void CarPart::Hit(float damage, bool /*isPlayer*/) {
  currentHealth -= damage / strength;
  f = maxHealth != 0.0f ? currentHealth / maxHealth : 0.0f;
  onHealthChange.Invoke();
}

engine::Color CarPart::GetColor() const {
  // Handles health at or below zero first; 50 of 100 then gives the midpoint of red and white.
  if (currentHealth <= 0.0f) return engine::Color::Black();
  const float t = maxHealth != 0.0f ? currentHealth / maxHealth : 0.0f;
  return core::Lerp(engine::Color::Red(), engine::Color::White(), t);
}

VAROKETT_COMPONENT(CarPart);

}  // namespace game
