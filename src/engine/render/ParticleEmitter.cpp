/*
 * Simulates a pool of short-lived particles and turns the live ones into a quad mesh for drawing.
 * Each frame Simulate ages and moves them, then, while playing, turns the emission rate and the
 * bursts into Emit calls, which end in Spawn. The live particles are packed at the front of the
 * pool, so spawning appends and dying shrinks the count. Changes to the particles raise a shared
 * flag, and BuildMesh rewrites the mesh only when that flag or the over-life look has changed.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/data/Reflection.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Scene.h"

namespace engine {

VAROKETT_COMPONENT(engine::ParticleEmitter);

// An xorshift step on the emitter's own state. The top 24 bits fit a float exactly, so the result
// lies in [0, 1) and never rounds up to 1.
float ParticleEmitter::Random01() {
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

// Play, Spawn and Simulate call this first, so a changed maxParticles takes effect there.
// Shrinking drops the particles past the new end, and at least one slot remains.
void ParticleEmitter::EnsurePool() {
  const auto size = static_cast<size_t>(std::max(maxParticles, 1));
  if (pool_.size() != size) {
    pool_.resize(size);
    count_ = std::min(count_, static_cast<int>(size));
    particlesChanged_ = true;
  }
}

void ParticleEmitter::OnCreate() {
  // An odd multiplier keeps different 32-bit ids different, so emitters don't share one random
  // sequence.
  rng_ ^= static_cast<uint32_t>(id()) * 2654435761u;
  // Xorshift can't leave zero: every later draw would be 0.
  if (rng_ == 0) rng_ = 1;
  EnsurePool();
}

void ParticleEmitter::OnEnable() { scene().GetOrAddSystem<Renderer>().Add(this); }
void ParticleEmitter::OnDisable() {
  // Unlike OnEnable, this doesn't create a renderer just to be removed from it.
  if (auto* r = scene().GetSystem<Renderer>()) r->Remove(this);
}

void ParticleEmitter::OnBegin() {
  if (playOnStart) Play();
}

void ParticleEmitter::OnFrame() { Simulate(clock().deltaTime); }

void ParticleEmitter::Play() {
  EnsurePool();
  // Calling Play while already playing doesn't restart the cycle or repeat its bursts.
  if (!playing_) {
    playing_ = true;
    cycleTime_ = 0.0f;
    nextBurst_ = 0;
    emitDebt_ = 0.0f;
  }
}

void ParticleEmitter::Stop(bool clear) {
  playing_ = false;
  if (clear) Clear();
}

void ParticleEmitter::Clear() {
  count_ = 0;
  particlesChanged_ = true;
}

core::Vec3 ParticleEmitter::ToSimSpace(core::Vec3 world) const {
  return simulationSpace == ParticleSpace::World ? world : transform().InverseTransformPoint(world);
}

core::Vec3 ParticleEmitter::DirToSimSpace(core::Vec3 world) const {
  return simulationSpace == ParticleSpace::World ? world : transform().InverseTransformDirection(world);
}

void ParticleEmitter::Spawn(core::Vec3 position, core::Vec3 velocity, float size, float life, Color color) {
  EnsurePool();
  if (count_ >= static_cast<int>(pool_.size())) return;  // full pool: the newest wait
  Particle& p = pool_[static_cast<size_t>(count_++)];
  particlesChanged_ = true;
  p.position = position;
  p.velocity = velocity;
  p.age = 0.0f;
  // The floor keeps age / lifetime in BuildMesh finite.
  p.lifetime = std::max(life, 1e-3f);
  p.size = size;
  p.rotation = Random01() * glm::two_pi<float>();
  p.color = color;
}

void ParticleEmitter::Emit(int count) {
  for (int i = 0; i < count; ++i) {
    // A direction inside the cone around the local forward axis, a start point inside the radius.
    const float cone = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap
    // instead of crowding the axis. At 90 degrees cosA covers (0, 1], a half sphere.
    const float cosA = 1.0f - Random01() * (1.0f - std::cos(cone));
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    const float spin = Random01() * glm::two_pi<float>();
    const core::Vec3 dirLocal(sinA * std::cos(spin), sinA * std::sin(spin), cosA);
    core::Vec3 offset(Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f, Random01() * 2.0f - 1.0f);
    // Points in the cube's corners are pulled onto the unit sphere, so starts are somewhat denser
    // at the surface.
    if (glm::length(offset) > 1.0f) offset = glm::normalize(offset);
    const core::Vec3 startLocal = offset * shapeRadius;
    const float speed = Range(startSpeed);
    core::Vec3 pos, vel;
    if (simulationSpace == ParticleSpace::World) {
      pos = transform().TransformPoint(startLocal);
      vel = transform().TransformDirection(dirLocal) * speed;
    } else {
      pos = startLocal;
      vel = dirLocal * speed;
    }
    Spawn(pos, vel, Range(startSize), Range(lifetime), startColor);
  }
}

void ParticleEmitter::Emit(core::Vec3 position, core::Vec3 velocity, float size, float life, Color color) {
  Spawn(ToSimSpace(position), DirToSimSpace(velocity), size, life, color);
}

void ParticleEmitter::Simulate(float dt) {
  if (dt <= 0.0f) return;
  EnsurePool();
  // Checked before the loop, so a step in which the last particles die still counts as a change.
  particlesChanged_ |= count_ > 0;
  // Age and move; dead particles are replaced by the last live one (order does not matter).
  const core::Vec3 fall(0.0f, -9.81f * gravity * dt, 0.0f);
  // Gravity pulls along world down, so a rotated emitter simulating locally needs it turned into
  // its own axes.
  const core::Vec3 fallSim = DirToSimSpace(fall);
  for (int i = 0; i < count_;) {
    Particle& p = pool_[static_cast<size_t>(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The index stays put because the particle moved into this slot has not been aged yet in
      // this step.
      p = pool_[static_cast<size_t>(--count_)];
      continue;
    }
    p.velocity += fallSim;
    p.position += p.velocity * dt;
    ++i;
  }
  if (!playing_) return;
  cycleTime_ += dt;
  // The fraction carries over between frames: at 10 per second and 0.016 s steps the debt grows by
  // 0.16, reaches 1.12 on the seventh step, emits one and keeps 0.12.
  emitDebt_ += emissionRate * dt;
  const int whole = static_cast<int>(emitDebt_);
  emitDebt_ -= static_cast<float>(whole);
  Emit(whole);
  // Bursts are taken in list order and a later one blocks those behind it, so the list must be
  // sorted by time.
  while (nextBurst_ < static_cast<int>(bursts.size()) && bursts[static_cast<size_t>(nextBurst_)].time <= cycleTime_) {
    Emit(bursts[static_cast<size_t>(nextBurst_++)].count);
  }
  if (cycleTime_ >= duration) {
    if (loop) {
      // Keeping the remainder stops the cycle drifting: with a duration of 5, a time of 5.02
      // continues at 0.02.
      cycleTime_ = std::fmod(cycleTime_, std::max(duration, 1e-3f));
      nextBurst_ = 0;
    } else {
      playing_ = false;
    }
  }
}

core::Mat4 ParticleEmitter::drawMatrix() const {
  return simulationSpace == ParticleSpace::World ? core::Mat4(1.0f) : transform().localToWorld();
}

const Mesh* ParticleEmitter::BuildMesh() {
  if (count_ == 0) return nullptr;
  const auto same = [](const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  const bool lookChanged =
      !same(builtBirthColor_, birthColor) || !same(builtEndColor_, endColor) || builtSizeOverLife_ != sizeOverLife;
  if (mesh_ && !particlesChanged_ && !lookChanged) return mesh_.get();
  particlesChanged_ = false;
  builtBirthColor_ = birthColor;
  builtEndColor_ = endColor;
  builtSizeOverLife_ = sizeOverLife;
  const int capacity = static_cast<int>(pool_.size());
  if (!mesh_ || meshCapacity_ != capacity) {
    // Made once per pool size: four corners and two triangles per particle slot.
    mesh_ = std::make_shared<Mesh>("Particles");
    const auto n = static_cast<size_t>(capacity) * 4;
    std::vector<core::Vec3> zeros(n, core::Vec3(0.0f));
    std::vector<core::Vec4> tangents(n, core::Vec4(0.0f));
    std::vector<Color> colors(n);
    std::vector<core::Vec2> uv(n);
    std::vector<uint32_t> tri;
    tri.reserve(static_cast<size_t>(capacity) * 6);
    for (size_t i = 0; i < static_cast<size_t>(capacity); ++i) {
      const auto b = static_cast<uint32_t>(i * 4);
      // This corner order must match kCornerX and kCornerY below, or the texture would be twisted
      // on the quad.
      uv[i * 4] = {0, 0}, uv[i * 4 + 1] = {0, 1}, uv[i * 4 + 2] = {1, 1}, uv[i * 4 + 3] = {1, 0};
      tri.insert(tri.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
    mesh_->SetVertices(zeros);
    mesh_->SetTangents(tangents);
    mesh_->SetColors(colors);
    mesh_->SetUv(uv);
    mesh_->SetTriangles(tri);
    meshCapacity_ = capacity;
  }
  static constexpr float kCornerX[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
  static constexpr float kCornerY[4] = {-0.5f, 0.5f, 0.5f, -0.5f};
  auto& pos = mesh_->EditVertices();
  auto& tan = mesh_->EditTangents();
  auto& col = mesh_->EditColors();
  for (int i = 0; i < count_; ++i) {
    const Particle& p = pool_[static_cast<size_t>(i)];
    // Simulate removes particles that reach their lifetime, so t stays below 1. With sizeOverLife
    // 3, a half-aged particle is drawn at twice its size.
    const float t = p.age / p.lifetime;
    const Color c = p.color * core::Lerp(birthColor, endColor, t);
    const float size = p.size * (1.0f + (sizeOverLife - 1.0f) * t);
    for (int k = 0; k < 4; ++k) {
      const auto v = static_cast<size_t>(i * 4 + k);
      // All four corners share the particle's centre. The tangent carries the corner offset, size
      // and rotation, so the quad has no area until those are applied in drawing.
      pos[v] = p.position;
      tan[v] = core::Vec4(kCornerX[k], kCornerY[k], size, p.rotation);
      col[v] = c;
    }
  }
  mesh_->MarkChanged(kStreamPositions | kStreamTangents | kStreamColors, 0, count_ * 4);
  // Slots past the live count keep stale data, and this limit keeps them undrawn: 3 particles use
  // 12 vertices and 18 indices.
  mesh_->SetDrawIndexCount(0, count_ * 6);
  return mesh_.get();
}

}  // namespace engine
