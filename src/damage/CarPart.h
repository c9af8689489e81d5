#pragma once
// A damageable box on a car (body, engine or a wheel) with its own health. The authored
// box collider only marks the box: at start it is reduced to numbers and removed, so the
// hit test needs no collider query and the box never collides.
#include "core/Curve.h"
#include "core/Event.h"
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/scene/Component.h"

namespace game {

class CarPart : public engine::Component {
 public:
  enum class Part { Body = 0, Engine = 1, Wheel_FL = 2, Wheel_FR = 3, Wheel_RL = 4, Wheel_RR = 5 };

  Part part = Part::Body;        // which area of the car this box is
  float maxHealth = 100.0f;      // health when new (points), typical 100
  float currentHealth = 100.0f;  // health now (points); may fall below 0
  float strength = 1.0f;         // divides incoming damage, typical 1-3
  int materialIndex = 0;         // model data, not read by the game
  bool canBeDestroyed = false;   // model data, not read by the game
  core::Curve performance;       // model data, not read by the game

  core::Event onHealthChange;  // raised after every hit
  float f = 1.0f;              // currentHealth / maxHealth after the last hit

  core::Vec3 boxCenter{0.0f};           // box centre in the part's frame (m)
  core::Vec3 boxSize{0.0f};             // box edge lengths (m)
  core::Vec3 boxSizeHalf{0.0f};         // half of boxSize (m)
  core::Vec3 relCarCenterOffset{0.0f};  // box centre relative to the car root (m)
  core::Vec3 cubeGizmo{0.0f};           // copies for editor drawing
  core::Vec3 cubeGizmoOffset{0.0f};

  template <class V>
  void Visit(V& v) {
    v("part", part);
    v("maxHealth", maxHealth);
    v("strength", strength);
    v("materialIndex", materialIndex);
    v("canBeDestroyed", canBeDestroyed);
    v("performance", performance);
  }

  void Hit(float damage, bool isPlayer);
  engine::Color GetColor() const;

  void OnBegin() override;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::CarPart::Part, {game::CarPart::Part::Body, "Body"}, {game::CarPart::Part::Engine, "Engine"},
                    {game::CarPart::Part::Wheel_FL, "Wheel_FL"}, {game::CarPart::Part::Wheel_FR, "Wheel_FR"},
                    {game::CarPart::Part::Wheel_RL, "Wheel_RL"}, {game::CarPart::Part::Wheel_RR, "Wheel_RR"});
