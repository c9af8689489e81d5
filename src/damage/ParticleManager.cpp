/*
 * Feeds a small set of shared particle emitters from many virtual ones. An owner gets a record
 * from AddCustomPS, keeps it and updates it; OnAfterFrame goes through the records and emits a
 * particle for each one that is due, through the emitter its psId selects. That id is an index
 * into particleSystems, so the order of the list matters. I() supplies the one manager in use,
 * creating it if necessary.
 */
#include "damage/ParticleManager.h"

#include <algorithm>

#include "data/CarEffects.h"
#include "engine/data/Reflection.h"
#include "engine/data/SceneFile.h"
#include "engine/render/Material.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace game {
namespace {

// Held in a function so that it is constructed at first use, whatever the order in which other
// statics start.
engine::Ref<ParticleManager>& Instance() {
  static engine::Ref<ParticleManager> instance;
  return instance;
}

// Settings for one built-in emitter. The order of the kPools table gives the ids: Exhaust is 0,
// Flame 1, Skid 2, Smoke 3 and Fire 4, so rows must not be reordered without changing the ids that
// owners use.
struct PoolSpec {
  const char* name;
  float rate;           // particles per second
  float lifetime;       // s
  float speed;          // m/s
  float size;           // m
  engine::Color color;  // a particle's colour; the owners may tint it (tyre smoke takes a paint)
  float opacity;        // at birth, fading to none: smoke stays smoke whatever colour it is given
  float sizeOverLife;
  float gravity;
  bool lit;  // smoke takes the scene's light and shade; flames shine by themselves
};

// Exhaust, flame, tyre smoke, wreck smoke, fire: the kinds the cars emit through.
constexpr PoolSpec kPools[] = {
    {"Exhaust", 30.0f, 1.0f, 1.0f, 0.3f, {0.6f, 0.6f, 0.6f, 1.0f}, 0.35f, 3.0f, -0.05f, true},
    {"Flame", 40.0f, 0.15f, 2.0f, 0.25f, {1.0f, 0.45f, 0.1f, 1.0f}, 1.0f, 0.5f, 0.0f, false},
    {"Skid", 25.0f, 1.5f, 1.0f, 0.8f, {0.85f, 0.85f, 0.85f, 1.0f}, 0.3f, 3.0f, -0.02f, true},
    {"Smoke", 15.0f, 3.0f, 1.5f, 1.5f, {0.15f, 0.15f, 0.15f, 1.0f}, 0.6f, 3.0f, -0.1f, true},
    {"Fire", 25.0f, 0.8f, 1.5f, 1.0f, {1.0f, 0.5f, 0.1f, 1.0f}, 1.0f, 0.4f, -0.2f, false},
};

// One material for every smoke kind: the default soft dot, lit.
std::shared_ptr<engine::Material> LitSmoke() {
  // Made on the first call and then shared by all lit pools, so a change to it shows in each of
  // them.
  static const std::shared_ptr<engine::Material> m = [] {
    auto smoke = std::make_shared<engine::Material>("Particles");
    smoke->name = "LitSmoke";
    smoke->SetFloat("_Lit", 1.0f);
    return smoke;
  }();
  return m;
}

}  // namespace

// Tries the remembered manager first, then one already in the scene, then a copy of the template,
// and last the built-in pool. Returns null without a current scene or once quitting has been
// requested, so callers must check; this also keeps a late call from creating entities during
// shutdown.
ParticleManager* ParticleManager::I() {
  engine::Ref<ParticleManager>& inst = Instance();
  if (inst) return inst.get();
  engine::Scene* scene = engine::Scene::Current();
  if (scene == nullptr || scene->quitRequested()) return nullptr;
  if (ParticleManager* found = scene->FindFirstOfType<ParticleManager>(true)) {
    inst = found;
    return found;
  }
  CarEffects* effects = CarEffects::I();
  if (effects != nullptr && effects->particleManagerPrefab) {
    if (engine::Entity* copy = engine::Clone(*effects->particleManagerPrefab)) {
      if (ParticleManager* pm = copy->GetComponent<ParticleManager>()) {
        inst = pm;
        return pm;
      }
      core::Log::Warning("The particle manager template has no ParticleManager; using the built-in pool");
      // The useless copy is removed before falling through to the built-in pool.
      scene->Destroy(*copy);
    }
  }
  return &CreateDefault(*scene);
}

// Unlike I(), this neither searches nor creates, and gives null if no manager is remembered.
ParticleManager* ParticleManager::Existing() { return Instance().get(); }

ParticleManager& ParticleManager::CreateDefault(engine::Scene& scene) {
  engine::Entity& root = scene.CreateEntity("ParticleManager");
  auto& pm = root.AddComponent<ParticleManager>();
  Instance() = &pm;
  for (const PoolSpec& spec : kPools) {
    engine::Entity& e = scene.CreateEntity(spec.name, &root.transform());
    auto& em = e.AddComponent<engine::ParticleEmitter>();
    em.maxParticles = 512;
    em.emissionRate = spec.rate;
    em.lifetime = {spec.lifetime, spec.lifetime};
    em.startSpeed = {spec.speed, spec.speed};
    // Sizes spread 20 percent either way: 0.3 gives 0.24 to 0.36.
    em.startSize = {spec.size * 0.8f, spec.size * 1.2f};
    em.startColor = spec.color;
    // The fade is kept in white birth and end colours, apart from startColor, so an owner can
    // change the tint without changing the opacity.
    em.birthColor = engine::Color{1, 1, 1, spec.opacity};
    em.endColor = engine::Color{1, 1, 1, 0};
    em.sizeOverLife = spec.sizeOverLife;
    em.gravity = spec.gravity;
    em.playOnStart = false;  // particles only come from the virtual emitters
    em.simulationSpace = engine::ParticleSpace::World;
    if (spec.lit) em.material = engine::AssetRef<engine::Material>("", LitSmoke());
    pm.particleSystems.push_back(&em);
  }
  return pm;
}

// The first manager to arrive keeps the place; a later one does not replace it.
void ParticleManager::OnCreate() {
  if (!Instance()) Instance() = this;
}

// Only the remembered manager clears the reference, so destroying a second one leaves the first in
// use.
void ParticleManager::OnDestroy() {
  if (Instance().get() == this) Instance().reset();
}

// Gives null for an id outside the list, and callers rely on that instead of checking ids
// themselves.
engine::ParticleEmitter* ParticleManager::Emitter(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= particleSystems.size()) return nullptr;
  return particleSystems[static_cast<size_t>(id)].get();
}

// Registers a virtual emitter. The caller must hold on to the returned pointer: if the list is the
// only holder left, the next OnAfterFrame drops the record. The id is not checked here, and one
// without an emitter spawns nothing.
ParticleManager::CustomPS ParticleManager::AddCustomPS(int id, bool active, float pps, float lifetime,
                                                       engine::Color startColor, core::Vec2 startSize,
                                                       float startSpeed) {
  auto ps = std::make_shared<ParticleSystemCustom>();
  ps->psId = id;
  ps->enabled = active;
  ps->particlesPS = pps;
  ps->lifetime = lifetime;
  ps->startColor = startColor;
  ps->startSize = startSize;
  ps->startSpeed = startSpeed;
  customParticleSystems.push_back(ps);
  return ps;
}

// Finds the record by pointer identity; one that is not listed is ignored.
void ParticleManager::RemoveCustomPS(const CustomPS& ps) {
  auto it = std::find(customParticleSystems.begin(), customParticleSystems.end(), ps);
  if (it != customParticleSystems.end()) customParticleSystems.erase(it);
}

// Points a record at another pool and takes over that pool's settings, using the upper end of its
// ranges. The record comes back disabled, so the owner has to enable it again. If there is no such
// emitter, the id has still changed but the other settings stay.
const ParticleManager::CustomPS& ParticleManager::ChangeTo(const CustomPS& ps, int id) {
  if (!ps) return ps;
  ps->psId = id;
  ps->enabled = false;
  ParticleManager* pm = I();
  engine::ParticleEmitter* em = pm != nullptr ? pm->Emitter(id) : nullptr;
  if (em == nullptr) return ps;
  ps->particlesPS = em->maxEmissionRate();
  ps->lifetime = em->lifetime.y;
  ps->startColor = em->startColor;
  ps->startSpeed = em->startSpeed.y;
  const float size = em->startSize.y;
  ps->startSize = {size * 0.8f, size * 1.2f};
  return ps;
}

void ParticleManager::SpawnParticle(int id, core::Vec3 pos, core::Vec3 vel, float lifetime, engine::Color color) {
  engine::ParticleEmitter* em = Emitter(id);
  if (em == nullptr) return;
  // Colours go out as 8-bit channels, as the emitters store them.
  const engine::Color c = engine::Color::FromBytes(color.Byte(0), color.Byte(1), color.Byte(2), color.Byte(3));
  // The size is drawn from the pool emitter's range; position, velocity, lifetime and colour come
  // from the caller.
  const float size = rng_.Range(em->startSize.x, em->startSize.y);
  em->Emit(pos, vel, size, lifetime, c);
}

// Emits what is due and compacts the list in one sweep, moving the kept records forward in their
// order. A record emits at most one particle per frame, so the frame rate limits high rates.
void ParticleManager::OnAfterFrame() {
  const double now = clock().time;
  size_t keep = 0;
  for (size_t i = 0; i < customParticleSystems.size(); ++i) {
    // Must stay a reference: a copied shared_ptr would raise the use count, and the test for 1
    // below would never succeed.
    CustomPS& ps = customParticleSystems[i];
    // Only this list holds it: its owner is gone, so it is dropped rather than kept forever.
    if (!ps || ps.use_count() == 1) continue;
    // At 25 particles per second the wait is more than 0.04 s. A rate of 0 is excluded before the
    // division.
    if (ps->enabled && ps->particlesPS > 0.0f && (now - ps->lastSpawn) > 1.0 / ps->particlesPS) {
      SpawnParticle(ps->psId, ps->pos, ps->vel, ps->lifetime, ps->startColor);
      // Counts from the present time, so a long frame is not made up for with a burst. The random
      // delay keeps records of equal rate from emitting in step.
      ps->lastSpawn = now + rng_.Value() * 0.02;
    }
    if (keep != i) customParticleSystems[keep] = std::move(ps);
    ++keep;
  }
  // Cuts off the tail, which holds only dropped or moved-from entries.
  customParticleSystems.resize(keep);
}

VAROKETT_COMPONENT(ParticleManager);

}  // namespace game
