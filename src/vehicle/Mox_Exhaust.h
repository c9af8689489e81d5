#pragma once
// An exhaust below a car: smoke while the engine runs below 100 km/h, backfire flames
// (red, blue while boosting) with a flashing light and pops. Stepped by the controller.
#include <vector>

#include "core/Math.h"
#include "damage/MeshDeform.h"
#include "damage/ParticleManager.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"

namespace game {

class Mox_CarControllerV3;

class Mox_Exhaust : public engine::Component {
 public:
  engine::Ref<engine::Light> flameLight;                           // optional light flashing with the flames
  engine::Color flameColor = engine::Color::Red();                 // flame colour
  engine::Color boostFlameColor = engine::Color::Blue();           // flame colour while boosting
  std::vector<engine::Ref<engine::Entity>> exhaustParticleSpawns;  // emission points (forward = out of the pipe)
  int pmIdExhaust = ParticleManager::IdExhaust;                    // particle kind of the smoke
  int pmIdFlame = ParticleManager::IdFlame;                        // particle kind of the flame
  engine::Ref<engine::MeshRenderer> stickToMesh;                   // optional deformable mesh whose vertex...
  int stickToVertex = -1;                                          // ...the exhaust follows as the body dents

  template <class V>
  void Visit(V& v) {
    v("flameLight", flameLight);
    v("flameColor", flameColor);
    v("boostFlameColor", boostFlameColor);
    v("exhaustParticleSpawns", exhaustParticleSpawns);
    v("pmIdExhaust", pmIdExhaust);
    v("pmIdFlame", pmIdFlame);
    v("stickToMesh", stickToMesh);
    v("stickToVertex", stickToVertex);
  }

  engine::Ref<Mox_CarControllerV3> carController;
  float flameTime = 0.0f;
  engine::Ref<engine::AudioSource> flameSource;
  core::Vec3 offset{0.0f};
  int meshIndex = -1;  // stickToMesh's place in the car's mesh deformer, once found
  std::vector<ParticleManager::CustomPS> psE, psF;

  void Setup();
  void UpdateE();
  // Hands its emitters back and removes the component (a wrecked car).
  void Destroy();
  // Moves onto stickToVertex of its mesh as the deformer has it now.
  void FollowVertex(const MeshDeform& mD);

  void OnBegin() override;
  void OnDestroy() override;

 private:
  void ReleaseEmitters();
};

}  // namespace game
