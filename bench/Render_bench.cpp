// A rendered frame with twelve car-sized meshes of three materials each (body paint,
// glass, trim; engine/testing/DenseBody.h) at 1280×720 offscreen, and the draw calls each car costs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "AllocationCounter.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/testing/DenseBody.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/CarInfo.h"
#include "vehicle/TestCar.h"

namespace {

// A 1280×720 offscreen device at the medium quality level, or null (the benchmark skipped).
std::unique_ptr<engine::GraphicsDevice> OffscreenDevice(benchmark::State& state) {
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  auto device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, 1280, 720);
  if (device->backend() != engine::GraphicsBackend::Offscreen) {
    state.SkipWithError("offscreen OpenGL is not available");
    return nullptr;
  }
  engine::Quality::SetLevel("Medium");
  return device;
}

// The camera (returned) looking down on the cars' rows, the sun, and the ground.
engine::Entity& Stage(engine::TestWorld& world) {
  auto& cam = world.Create("Camera");
  cam.transform().SetPosition({0, 12, -22});
  cam.transform().LookAt({0, 0, 4});
  cam.AddComponent<engine::Camera>();
  auto& sun = world.Create("Sun");
  sun.transform().SetRotation(core::Facing({-0.3f, -1.0f, 0.5f}));
  sun.AddComponent<engine::Light>();
  auto& ground = world.Create("Ground").AddComponent<engine::MeshRenderer>();
  ground.SetMesh(engine::Mesh::CreatePlane(200.0f, 4));
  ground.SetMaterial(std::make_shared<engine::Material>("Standard"));
  ground.castShadows = false;
  return cam;
}

// Frames until the run ends, the camera swaying a centimetre each frame as in a race, so
// every frame draws anew.
void DrawFrames(benchmark::State& state, engine::TestWorld& world, engine::Entity& cam,
                engine::GraphicsDevice& device) {
  int frame = 0;
  for (auto _ : state) {
    cam.transform().SetPosition({0.01f * static_cast<float>(++frame % 2), 12, -22});
    world.scene().Frame(1.0f / 60.0f);
    device.Finish();
  }
}

void Render_Frame_Cars(benchmark::State& state) {
  auto device = OffscreenDevice(state);
  if (!device) return;
  engine::TestWorld world;
  engine::Entity& cam = Stage(world);

  auto body = engine::testing::DenseCarBody();
  auto paint = std::make_shared<engine::Material>("Standard");
  paint->SetColor("_Color0", {0.8f, 0.1f, 0.1f, 1});
  auto glass = std::make_shared<engine::Material>("Transparent/Diffuse");
  glass->SetColor({0.2f, 0.3f, 0.4f, 0.5f});
  auto trim = std::make_shared<engine::Material>("Standard");
  trim->SetColor({0.1f, 0.1f, 0.1f, 1});
  const int cars = static_cast<int>(state.range(0));
  for (int i = 0; i < cars; ++i) {
    auto& r = world.Create("Car").AddComponent<engine::MeshRenderer>();
    r.transform().SetPosition({static_cast<float>(i % 4) * 5.0f - 7.5f, 0.7f, static_cast<float>(i / 4) * 7.0f});
    r.SetMesh(body);
    r.SetMaterials({paint, glass, trim});
  }
  world.Advance(3);
  device->Finish();
  const std::size_t before = bench::Allocations();
  DrawFrames(state, world, cam, *device);
  const engine::DrawStats& stats = device->stats();
  state.counters["draw_calls_per_car"] = static_cast<double>(stats.drawCalls - 1) / cars;  // the ground is one
  state.counters["shadow_draw_calls_per_car"] = static_cast<double>(stats.shadowDrawCalls) / cars;
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(Render_Frame_Cars)->Name("Render/Frame/Cars")->Arg(12)->Unit(benchmark::kMillisecond);

// The twelve catalogue cars as a race spawns them, in their paint and wheels, held still:
// with the wheels drawn as one skinned mesh per car (as shipped, merged:1) or each wheel
// on its own (merged:0). Both ways run in this one program, so their ratio is one run's.
void Render_Frame_ShippedCars(benchmark::State& state) {
  auto device = OffscreenDevice(state);
  if (!device) return;
  engine::TestWorld world;
  game::CarCustomization::InitializeFromDefault();
  game::Cars::InitializeFromDefault();
  game::EnsureCarServices(world.scene());
  const game::Cars* catalogue = game::Cars::I();
  if (catalogue == nullptr) {
    state.SkipWithError("no car catalogue");
    return;
  }
  engine::Entity& cam = Stage(world);
  const int cars = static_cast<int>(state.range(0));
  const bool merged = state.range(1) != 0;
  for (int i = 0; i < cars; ++i) {
    const engine::EntityTemplate* t =
        catalogue->playerCars[static_cast<size_t>(i) % catalogue->playerCars.size()].carTemplate.get();
    engine::Entity* car =
        t != nullptr
            ? engine::Clone(*t, {static_cast<float>(i % 4) * 5.0f - 7.5f, 0.7f, static_cast<float>(i / 4) * 7.0f},
                            core::IdentityQuat())
            : nullptr;
    if (car == nullptr) continue;
    if (auto* body = car->GetComponent<engine::Rigidbody>()) body->isKinematic = true;
    if (!merged) {
      for (engine::Component* c : car->GetComponentsInChildren<engine::Component>(true)) {
        if (c->type().name == "WheelMeshMerger") world.scene().DestroyNow(*c);
      }
    }
    if (auto* info = car->GetComponent<game::CarInfo>()) info->ApplyCustomization();
  }
  world.Advance(3);
  device->Finish();
  DrawFrames(state, world, cam, *device);
  const engine::DrawStats& stats = device->stats();
  state.counters["draw_calls_per_car"] = static_cast<double>(stats.drawCalls - 1) / cars;  // the ground is one
  state.counters["shadow_draw_calls_per_car"] = static_cast<double>(stats.shadowDrawCalls) / cars;
}
BENCHMARK(Render_Frame_ShippedCars)
    ->Name("Render/Frame/ShippedCars")
    ->ArgNames({"", "merged"})
    ->Args({12, 0})
    ->Args({12, 1})
    ->Unit(benchmark::kMillisecond);

// The cheapest frame the device draws at the same size: one camera clearing to the sky and
// nothing in view. Set beside Render/Frame/Cars, the ratio of the two holds when the machine
// is busy with other work, where the absolute times do not.
void Render_Frame_Empty(benchmark::State& state) {
  auto device = OffscreenDevice(state);
  if (!device) return;
  engine::TestWorld world;
  auto& cam = world.Create("Camera");
  cam.transform().SetPosition({0, 12, -22});
  cam.AddComponent<engine::Camera>();
  world.Advance(3);
  device->Finish();
  int frame = 0;
  for (auto _ : state) {
    cam.transform().SetPosition({0.01f * static_cast<float>(++frame % 2), 12, -22});
    world.scene().Frame(1.0f / 60.0f);
    device->Finish();
  }
}
BENCHMARK(Render_Frame_Empty)->Name("Render/Frame/Empty")->Unit(benchmark::kMillisecond);

}  // namespace
