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

// Smoke ("_Lit" particles) takes the light where it is: dimmer in a shadow than in the sun,
// never full-bright in the shade of a car; a flame (unlit) shines the same anywhere.
TEST_F(ParticleRender, LitSmokeTakesTheShadeItStandsInAndFlamesDoNot) {
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.2f, 0.2f, 0.2f);
  AddCamera({0, 0, -6}, {0, 0, 0});
  AddSun({0, -1, 0});
  // A roof out of view above the right-hand puffs.
  auto& roof = world.Create("Roof");
  roof.transform().SetPosition({1.5f, 5, 0});
  roof.transform().SetLocalScale({2.5f, 0.2f, 6});
  roof.AddComponent<engine::MeshRenderer>().SetMesh(engine::Mesh::CreateCube(1.0f));
  roof.GetComponent<engine::MeshRenderer>()->SetMaterial(std::make_shared<engine::Material>("Standard"));
  auto emitter = [&](bool lit) -> engine::ParticleEmitter& {
    auto& p = world.Create(lit ? "Smoke" : "Flame").AddComponent<engine::ParticleEmitter>();
    p.playOnStart = false;
    auto mat = std::make_shared<engine::Material>("Particles");
    mat->SetMainTexture(engine::Texture::Solid(engine::Color::White()));
    if (lit) mat->SetFloat("_Lit", 1.0f);
    p.material = engine::AssetRef<engine::Material>("", mat);
    return p;
  };
  engine::ParticleEmitter& smoke = emitter(true);
  engine::ParticleEmitter& flame = emitter(false);
  world.Advance(1);
  const engine::Color white{1, 1, 1, 1};
  smoke.Emit({-1.5f, 0.8f, 0}, {0, 0, 0}, 1.2f, 10.0f, white);  // in the sun
  smoke.Emit({1.5f, 0.8f, 0}, {0, 0, 0}, 1.2f, 10.0f, white);   // under the roof
  flame.Emit({-1.5f, -1.0f, 0}, {0, 0, 0}, 1.2f, 10.0f, white);
  flame.Emit({1.5f, -1.0f, 0}, {0, 0, 0}, 1.2f, 10.0f, white);
  Draw();
  auto at = [&](float x, float y) {
    // World point on the puffs' plane to pixel: the camera looks along +Z from 6 m.
    const float f = 0.5f * static_cast<float>(image.height) / std::tan(glm::radians(30.0f)) / 6.0f;
    return Pixel(image.width / 2 + static_cast<int>(x * f), image.height / 2 + static_cast<int>(y * f));
  };
  const render_test::Rgb sunny = at(-1.5f, 0.8f), shaded = at(1.5f, 0.8f);
  render_test::ExpectNear(sunny, {179, 179, 179}, 12, "smoke in the sun: ambient and half the sun");
  render_test::ExpectNear(shaded, {51, 51, 51}, 12, "smoke in the shade: the ambient only");
  render_test::ExpectNear(at(-1.5f, -1.0f), {255, 255, 255}, 4, "a flame in the sun");
  render_test::ExpectNear(at(1.5f, -1.0f), {255, 255, 255}, 4, "a flame in the shade");
}
