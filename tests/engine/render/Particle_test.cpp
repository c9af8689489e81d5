#include <gtest/gtest.h>

#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderFixture.h"

TEST(Particles, RateBurstsLifetimeAndStop) {
  engine::TestWorld w;
  auto& p = w.Add<engine::ParticleEmitter>("Smoke");
  p.emissionRate = 50.0f;
  p.lifetime = {1.0f, 1.0f};
  p.bursts = {{0.5f, 20}};
  p.maxParticles = 100;
  w.Advance(24, 0.02f);  // 0.48 s: 24 from the rate, the burst not yet
  EXPECT_EQ(p.particleCount(), 24);
  w.Advance(2, 0.02f);  // past 0.5 s: the burst too
  EXPECT_EQ(p.particleCount(), 46);
  p.Stop();
  w.Advance(1, 0.02f);
  EXPECT_EQ(p.particleCount(), 46);  // stopped: no new ones, none old enough to die
  w.Advance(50, 0.02f);              // 1 s later every one has lived its second
  EXPECT_EQ(p.particleCount(), 0);
  EXPECT_FALSE(p.isAlive());
}

TEST(Particles, PoolIsReusedWithoutGrowing) {
  engine::TestWorld w;
  auto& p = w.Add<engine::ParticleEmitter>("Sparks");
  p.playOnStart = false;
  p.maxParticles = 8;
  w.Advance(1);
  p.Emit(20);  // more than the pool holds: the extras are dropped
  EXPECT_EQ(p.particleCount(), 8);
  const engine::Particle* first = &p.particle(0);
  p.Clear();
  EXPECT_EQ(p.particleCount(), 0);
  p.Emit({1, 2, 3}, {0, 1, 0}, 0.5f, 2.0f, engine::Color::Red());
  EXPECT_EQ(&p.particle(0), first);
  EXPECT_FLOAT_EQ(p.particle(0).position.y, 2.0f);
  w.Advance(10, 0.1f);
  EXPECT_NEAR(p.particle(0).position.y, 3.0f, 1e-4f);
}

TEST(Particles, LocalSpaceFollowsTheEmitter) {
  engine::TestWorld w;
  auto& p = w.Add<engine::ParticleEmitter>("Exhaust");
  p.playOnStart = false;
  p.simulationSpace = engine::ParticleSpace::Local;
  w.Advance(1);
  p.Emit({0, 0, 0}, {0, 0, 0}, 1.0f, 5.0f, engine::Color::White());
  p.transform().SetPosition({10, 0, 0});
  const core::Vec3 world = p.transform().TransformPoint(p.particle(0).position);
  EXPECT_FLOAT_EQ(world.x, 10.0f);
}

using ParticleRender = render_test::OffscreenTest;

TEST_F(ParticleRender, BillboardsShowTheirColour) {
  AddCamera({0, 0, -5}, {0, 0, 0});
  auto& e = world.Create("Puff");
  auto& p = e.AddComponent<engine::ParticleEmitter>();
  p.playOnStart = false;
  auto mat = std::make_shared<engine::Material>("Particles");
  mat->SetMainTexture(engine::Texture::Solid(engine::Color::White()));
  p.material = engine::AssetRef<engine::Material>("", mat);
  world.Advance(1);
  p.Emit({0, 0, 0}, {0, 0, 0}, 2.0f, 10.0f, {1, 0.5f, 0, 1});
  Draw();
  render_test::ExpectNear(Centre(), {255, 128, 0}, 4, "one opaque particle faces the camera");
  EXPECT_EQ(device->stats().drawCalls, 1);
}
