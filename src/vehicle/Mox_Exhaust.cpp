/*
 * Drives an exhaust's smoke, flames, flashing light and pop sound from the state of the car above
 * it. Setup makes one smoke and one flame emitter per spawn point, paired by index in psE and psF.
 * UpdateE picks what to emit from engine speed, throttle and boost, then moves the emitters along
 * with the pipe. Destroy and OnDestroy both return the emitters through ReleaseEmitters, and a
 * dent in the followed mesh shifts the component through FollowVertex.
 */
#include "vehicle/Mox_Exhaust.h"

#include "core/Random.h"
#include "data/CarEffects.h"
#include "engine/data/Reflection.h"
#include "engine/render/Quality.h"
#include "engine/scene/Scene.h"
#include "platform/Mox_CreateAudioSource.h"
#include "vehicle/Mox_CarControllerV3.h"

namespace game {

void Mox_Exhaust::OnBegin() {
  carController = entity().GetComponentInParent<Mox_CarControllerV3>();
  if (!carController) {
    core::Log::Warning("Mox_Exhaust '" + entity().name() + "' has no car controller above it");
    return;
  }
  carController->exhaust = this;
  Setup();
  // A dent under the pipe carries the exhaust with it.
  if (MeshDeform* deformer = carController->meshDeformer.get(); deformer != nullptr && stickToMesh) {
    // The handler stays registered after this component goes, so it holds Refs and tests both
    // before touching either object.
    deformer->onDeformation.Add([self = engine::Ref<Mox_Exhaust>(this), from = engine::Ref<MeshDeform>(deformer)] {
      if (self && from) self->FollowVertex(*from);
    });
  }
}

void Mox_Exhaust::FollowVertex(const MeshDeform& mD) {
  engine::MeshRenderer* holder = stickToMesh.get();
  if (holder == nullptr) return;
  // The index is looked up once and kept; while it is still -1 the search is repeated on the next
  // deformation.
  if (meshIndex == -1) meshIndex = mD.GetMeshIndex(holder);
  if (meshIndex < 0 || static_cast<size_t>(meshIndex) >= mD.meshes.size()) return;
  const std::vector<core::Vec3>& verts = mD.meshes[static_cast<size_t>(meshIndex)].verts;
  if (stickToVertex < 0 || static_cast<size_t>(stickToVertex) >= verts.size()) return;
  // Adds just the mesh's local position to the vertex, so the result fits when both objects share
  // a parent and the mesh has no rotation or scale of its own.
  transform().SetLocalPosition(verts[static_cast<size_t>(stickToVertex)] + holder->transform().localPosition());
}

void Mox_Exhaust::Setup() {
  ParticleManager* pm = ParticleManager::I();
  // Without a particle manager both lists stay empty, and UpdateE's emitter loops then run zero
  // times.
  psE.clear();
  psF.clear();
  if (pm != nullptr) {
    const auto make = [&](int id, core::Vec2 size) {
      const engine::ParticleEmitter* t = pm->Emitter(id);
      return pm->AddCustomPS(id, false, t ? t->maxEmissionRate() : 0.0f, t ? t->lifetime.y : 1.0f,
                             t ? t->startColor : engine::Color{}, size, t ? t->startSpeed.y : 0.0f);
    };
    for (size_t i = 0; i < exhaustParticleSpawns.size(); ++i) {
      psE.push_back(make(pmIdExhaust, {1.0f, 3.0f}));
      psF.push_back(make(pmIdFlame, {2.0f, 4.0f}));
    }
  }
  offset = transform().localPosition();
  std::shared_ptr<engine::AudioClip> clip;
  if (CarEffects* effects = CarEffects::I(); effects != nullptr && !effects->exhaustFlameClips.empty()) {
    clip = effects->exhaustFlameClips.front().shared();
  }
  flameSource = Mox_CreateAudioSource::NewAudioSource(entity(), "Exhaust Flame AudioSource", 5, 50, 1, clip, false,
                                                      false, false, false);
  if (engine::Light* light = flameLight.get()) {
    // At the lowest quality level the light is destroyed and its Ref cleared, so UpdateE's null
    // checks skip the flash.
    if (engine::Quality::LevelIndex() == 0) {
      scene().Destroy(*light);
      flameLight.reset();
    } else {
      light->renderMode = engine::LightRenderMode::Important;
      light->intensity = 0.0f;
    }
  }
}

void Mox_Exhaust::UpdateE() {
  Mox_CarControllerV3* car = carController.get();
  if (car == nullptr) return;
  const bool running = car->engineRunning;
  const float gas = car->_gasInput();
  const bool boosting = car->IsBoosting();
  // Off the gas in the 5000-5500 rpm window the exhaust pops for at most half a second per
  // stay in the window; the timer restarts only once the engine has left the window.
  const bool inWindow = running && car->engineRPM >= 5000.0f && car->engineRPM <= 5500.0f && gas <= 0.25f;
  // Boosting ignores the half-second limit, yet its time still counts in flameTime. A boost of 0.6
  // s that ends inside the window therefore leaves no pop until the engine has left the window.
  const bool backfire = (inWindow && flameTime <= 0.5f) || boosting;
  const engine::Color flame = boosting ? boostFlameColor : flameColor;
  const size_t n = std::min(psE.size(), psF.size());
  for (size_t i = 0; i < n; ++i) {
    ParticleManager::ParticleSystemCustom& smoke = *psE[i];
    ParticleManager::ParticleSystemCustom& fire = *psF[i];
    if (!running) {
      smoke.enabled = false;
      fire.enabled = false;
      continue;
    }
    if (car->speed < 100.0f) {
      const bool idle = gas <= 0.05f;
      smoke.enabled = true;
      smoke.particlesPS = idle ? 5.0f : 30.0f;
      smoke.startSpeed = idle ? 0.5f : 1.0f;
      smoke.startSize = idle ? core::Vec2(1.3f, 4.0f) : core::Vec2(2.5f, 5.0f);
      // The flame copies the smoke's speed, so at 100 or faster it keeps the last value set below
      // that speed.
      fire.startSpeed = smoke.startSpeed;
    } else {
      smoke.enabled = false;
    }
    // Must follow the smoke block: a backfire switches off the smoke that block may just have
    // enabled.
    if (backfire) {
      fire.enabled = true;
      smoke.enabled = false;
      fire.startColor = flame;
    } else {
      fire.enabled = false;
    }
  }
  engine::AudioSource* pop = flameSource.get();
  engine::Light* light = flameLight.get();
  if (running && backfire) {
    flameTime += clock().deltaTime;
    if (light != nullptr) {
      // With a pitch of 1, or no sound source, the intensity flickers between 0.75 and 3.
      light->intensity = (pop != nullptr ? pop->pitch : 1.0f) * 3.0f * core::Random::Range(0.25f, 1.0f);
      light->color = flame;
    }
    // Waits for the current pop to end; otherwise each step of a backfire would restart the sound.
    if (pop != nullptr && !pop->isPlaying()) {
      if (CarEffects* effects = CarEffects::I()) {
        if (auto clip = CarEffects::Pick(effects->exhaustFlameClips)) pop->SetClip(clip);
      }
      pop->Play();
    }
  } else {
    if (running && !inWindow) flameTime = 0.0f;
    if (light != nullptr) light->intensity = 0.0f;
  }
  const core::Vec3 carVel = car->rigid != nullptr ? car->rigid->velocity() : core::Vec3(0.0f);
  for (size_t i = 0; i < n && i < exhaustParticleSpawns.size(); ++i) {
    engine::Entity* point = exhaustParticleSpawns[i].get();
    if (point == nullptr) continue;
    const core::Vec3 at = point->transform().position();
    const core::Vec3 fwd = point->transform().forward();
    psE[i]->pos = at;
    psF[i]->pos = at;
    // Particles inherit part of the car's motion. At 20 m/s smoke takes 15 and so trails behind,
    // while the flame takes 19.8 and stays near the pipe.
    psE[i]->vel = fwd * psE[i]->startSpeed + carVel * 0.75f;
    psF[i]->vel = fwd * psF[i]->startSpeed + carVel * 0.99f;
  }
  if (pop != nullptr) pop->volume = Mox_CarControllerV3::SoundVolume();
}

void Mox_Exhaust::ReleaseEmitters() {
  if (ParticleManager* pm = ParticleManager::Existing()) {
    for (const auto& ps : psE) pm->RemoveCustomPS(ps);
    for (const auto& ps : psF) pm->RemoveCustomPS(ps);
  }
  // Emptying the lists makes a second call harmless, which matters when OnDestroy runs after
  // Destroy.
  psE.clear();
  psF.clear();
}

void Mox_Exhaust::Destroy() {
  ReleaseEmitters();
  // The comparison keeps a newer exhaust registered on the controller from being cleared by an old
  // one.
  if (carController && carController->exhaust == this) carController->exhaust.reset();
  scene().Destroy(*this);
}

void Mox_Exhaust::OnDestroy() {
  ReleaseEmitters();
  if (carController && carController->exhaust == this) carController->exhaust.reset();
}

VAROKETT_COMPONENT(Mox_Exhaust);

}  // namespace game
