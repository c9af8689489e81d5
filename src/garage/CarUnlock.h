#pragma once
// The crate reveal, a showpiece: a ring of crates turns faster and slower along a curve
// and, when the time is up, the crate nearest a marker bursts open to show a car picked at
// random while the others drop. It records nothing.
#include <vector>

#include "core/Curve.h"
#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/EntityTemplate.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Singleton.h"

namespace game {

class RotateAround;

// On every crate template: its walls and where the revealed car sits inside.
class UnlockContainer : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Entity>> walls;
  core::Vec3 carOffset{0.0f};    // local position of the car in the crate (m)
  core::Vec3 carRotation{0.0f};  // its local Euler angles (degrees)

  template <class V>
  void Visit(V& v) {
    v("walls", walls);
    v("carOffset", carOffset);
    v("carRotation", carRotation);
  }
};

class CarUnlock : public engine::Component, public engine::SceneSingleton<CarUnlock> {
 public:
  int numObjects = 12;                                         // crates in the ring
  float radius = 12.0f;                                        // ring radius (m)
  engine::AssetRef<engine::EntityTemplate> crate;              // the crate template
  std::vector<engine::Ref<engine::Entity>> containers;         // the crates made, in ring order
  engine::Ref<engine::Entity> unlockClosest;                   // the crate nearest this opens
  std::vector<engine::AssetRef<engine::EntityTemplate>> cars;  // car models to reveal
  engine::Ref<RotateAround> rotator;                           // turns the ring (on this object)
  core::Curve rotationSpeedCurve;                              // speed factor over the reveal's progress 0..1
  float maxRotationSpeed = 180.0f;                             // ring speed at factor 1 (degrees/s)
  float timeUntilUnlock = 3.0f;                                // length of the spin (s)
  float timer = 0.0f;
  bool inProgress = false;
  engine::Ref<engine::Entity> opened;    // the crate that opened, once it has
  engine::Ref<engine::Entity> revealed;  // the car shown in it

  template <class V>
  void Visit(V& v) {
    v("numObjects", numObjects);
    v("radius", radius);
    v("crate", crate);
    v("unlockClosest", unlockClosest);
    v("cars", cars);
    v("rotationSpeedCurve", rotationSpeedCurve);
    v("maxRotationSpeed", maxRotationSpeed);
    v("timeUntilUnlock", timeUntilUnlock);
  }

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
  void InitUnlock();

 private:
  void Open();
};

// The reveal's start button.
class UICarUnlock : public engine::Component {
 public:
  engine::Ref<engine::Entity> btnUnlock;

  template <class V>
  void Visit(V& v) {
    v("btnUnlock", btnUnlock);
  }

  void Unlock();
};

}  // namespace game
