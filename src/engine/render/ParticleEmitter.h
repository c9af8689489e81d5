#pragma once
// A pooled particle emitter drawn as camera-facing quads. Particles live in a fixed pool
// of maxParticles made once; playing, stopping, clearing and emitting again never
// allocate. Emission: `emissionRate` per second while playing, plus `bursts` at times
// into each cycle of `duration` seconds; Emit() adds particles on demand.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Math.h"
#include "engine/data/AssetRef.h"
#include "engine/data/Fields.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

enum class ParticleSpace { Local, World };

struct ParticleBurst {
  float time = 0.0f;  // seconds into the cycle
  int count = 10;     // particles emitted at once
  template <class V>
  void Visit(V& v) {
    v("time", time);
    v("count", count);
  }
};

struct Particle {
  core::Vec3 position{0.0f};  // in the emitter's simulation space
  core::Vec3 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float size = 1.0f;
  float rotation = 0.0f;  // radians
  Color color;
};

class ParticleEmitter : public Component {
 public:
  static constexpr int kHookOrder = 100;  // after the game's movers have placed the emitter

  int maxParticles = 256;  // pool size; typical 64–1000
  float duration = 5.0f;   // length of one cycle (s)
  bool loop = true;
  bool playOnStart = true;
  float emissionRate = 10.0f;  // particles per second while playing
  std::vector<ParticleBurst> bursts;
  core::Vec2 lifetime{1.0f, 1.0f};    // start lifetime range (s); typical 1–3
  core::Vec2 startSpeed{1.0f, 2.0f};  // start speed range (m/s)
  core::Vec2 startSize{0.5f, 0.5f};   // start size range (m)
  Color startColor = Color::White();  // a particle's own colour (Emit() may give another)
  // Colour over life, multiplying each particle's own colour: from birthColor at birth to
  // endColor at death. The effect's translucency lives here, so a particle handed an opaque
  // colour (smoke tinted by a paint) still draws as the effect made it: a translucent puff.
  Color birthColor = Color::White();
  Color endColor = Color{1, 1, 1, 0};
  float sizeOverLife = 1.0f;  // size multiplier reached at death; typical 0.5–3
  float gravity = 0.0f;       // fraction of gravity (9.81 m/s² down); typical 0–1
  float coneAngle = 25.0f;    // emission cone around the forward axis (degrees)
  float shapeRadius = 0.0f;   // particles start within this radius (m)
  ParticleSpace simulationSpace = ParticleSpace::World;
  AssetRef<Material> material;  // a "Particles" material; a soft dot when null

  template <class V>
  void Visit(V& v) {
    v("maxParticles", maxParticles);
    v("duration", duration);
    v("loop", loop);
    v("playOnStart", playOnStart);
    v("emissionRate", emissionRate);
    v("bursts", bursts);
    v("lifetime", lifetime);
    v("startSpeed", startSpeed);
    v("startSize", startSize);
    v("startColor", startColor);
    v("birthColor", birthColor);
    v("endColor", endColor);
    v("sizeOverLife", sizeOverLife);
    v("gravity", gravity);
    v("coneAngle", coneAngle);
    v("shapeRadius", shapeRadius);
    v("simulationSpace", simulationSpace);
    v("material", material);
  }

  void Play();
  // Stops emitting; live particles finish their lives (or vanish with clear).
  void Stop(bool clear = false);
  void Clear();
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || count_ > 0; }
  int particleCount() const { return count_; }
  const Particle& particle(int i) const { return pool_[static_cast<size_t>(i)]; }

  // Emits count particles from the emitter's shape with its start values.
  void Emit(int count);
  // Emits one particle with explicit values (world position and velocity).
  void Emit(core::Vec3 position, core::Vec3 velocity, float size, float lifetime, Color color);
  // The largest constant emission rate (particles per second).
  float maxEmissionRate() const { return emissionRate; }

  // Advances the simulation by dt seconds (done each frame in scaled time).
  void Simulate(float dt);
  // Writes the billboards into the emitter's mesh; returns it (null when nothing to draw).
  const Mesh* BuildMesh();
  core::Mat4 drawMatrix() const;

  void OnCreate() override;
  void OnEnable() override;
  void OnBegin() override;
  void OnFrame() override;
  void OnDisable() override;

 private:
  void EnsurePool();
  void Spawn(core::Vec3 position, core::Vec3 velocity, float size, float lifetime, Color color);
  core::Vec3 ToSimSpace(core::Vec3 world) const;
  core::Vec3 DirToSimSpace(core::Vec3 world) const;

  std::vector<Particle> pool_;
  int count_ = 0;  // live particles are pool_[0, count_)
  bool playing_ = false;
  float cycleTime_ = 0.0f;
  float emitDebt_ = 0.0f;
  int nextBurst_ = 0;
  float Random01();
  float Range(core::Vec2 r) { return r.x + (r.y - r.x) * Random01(); }

  std::shared_ptr<Mesh> mesh_;
  int meshCapacity_ = 0;
  // What the mesh was last built from: it is built again only when the particles moved or
  // their look changed, so a paused game's particles keep one mesh (and its frame is kept).
  bool particlesChanged_ = true;
  Color builtBirthColor_;
  Color builtEndColor_;
  float builtSizeOverLife_ = 0.0f;
  uint32_t rng_ = 0x9E3779B9u;  // its own stream: visual randomness must not shift game draws
};

}  // namespace engine

VAROKETT_ENUM_NAMES(engine::ParticleSpace, {engine::ParticleSpace::Local, "Local"},
                    {engine::ParticleSpace::World, "World"});
