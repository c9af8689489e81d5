#pragma once
// The scene-wide particle pool: a handful of real emitters that many light virtual
// emitters (wheel smoke, exhaust, wreck smoke and fire) spawn through, so no car carries a
// particle system of its own. Owners hold their virtual emitters; the manager's list only
// references them and forgets the ones an owner dropped, so the list stays bounded by the
// number of live owners however long a session runs.
#include <memory>
#include <vector>

#include "core/Math.h"
#include "core/Random.h"
#include "engine/render/Color.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Scene;
}

namespace game {

class ParticleManager : public engine::Component {
 public:
  // Indices into particleSystems of the pool emitters the game names.
  static constexpr int IdSkid = 2;
  static constexpr int IdSmoke = 3;
  static constexpr int IdFire = 4;
  // The exhaust's kinds (its pmIdExhaust / pmIdFlame defaults).
  static constexpr int IdExhaust = 0;
  static constexpr int IdFlame = 1;

  // A virtual emitter: a small record its owner moves every frame.
  struct ParticleSystemCustom {
    int psId = 0;                // pool emitter it emits through
    bool enabled = false;        // whether it emits
    core::Vec3 pos{0.0f};        // world spawn point, written by the owner
    core::Vec3 vel{0.0f};        // world start velocity, written by the owner
    float lifetime = 1.0f;       // particle lifetime (s), typical 1-3
    float particlesPS = 0.0f;    // particles per second, typical 5-50
    double lastSpawn = 0.0;      // scaled time of the last spawn (s)
    engine::Color startColor;    // particle colour
    core::Vec2 startSize{1.0f};  // (min, max) size kept for the owner (m)
    float startSpeed = 0.0f;     // start speed kept for the owner (m/s)
  };
  using CustomPS = std::shared_ptr<ParticleSystemCustom>;

  std::vector<engine::Ref<engine::ParticleEmitter>> particleSystems;  // the pool emitters, by kind

  template <class V>
  void Visit(V& v) {
    v("particleSystems", particleSystems);
  }

  // The scene's manager; made from the car effects' template (or a built-in set of pool
  // emitters when there is none) the first time it is asked for.
  static ParticleManager* I();
  // The manager if one exists; never creates one (for owners handing emitters back on teardown).
  static ParticleManager* Existing();
  // Creates a manager entity with the five pool emitters the game uses.
  static ParticleManager& CreateDefault(engine::Scene& scene);

  CustomPS AddCustomPS(int id, bool active, float pps, float lifetime, engine::Color startColor, core::Vec2 startSize,
                       float startSpeed);
  void RemoveCustomPS(const CustomPS& ps);
  // Re-targets a virtual emitter to pool emitter `id` with that emitter's rate and start
  // values; leaves it disabled until its owner enables it.
  static const CustomPS& ChangeTo(const CustomPS& ps, int id);
  void SpawnParticle(int id, core::Vec3 pos, core::Vec3 vel, float lifetime, engine::Color color);

  // The pool emitter of a kind, or null.
  engine::ParticleEmitter* Emitter(int id) const;
  size_t customCount() const { return customParticleSystems.size(); }
  const std::vector<CustomPS>& customs() const { return customParticleSystems; }

  void OnCreate() override;
  void OnAfterFrame() override;
  void OnDestroy() override;

 private:
  std::vector<CustomPS> customParticleSystems;
  core::Rng rng_{0x5EED};  // visual randomness keeps off the game's shared sequence
};

}  // namespace game
