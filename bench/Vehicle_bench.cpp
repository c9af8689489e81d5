// Twelve full cars (controller, wheels, sounds on the null audio device, exhaust and tyre
// particles, skidmarks) driving on a flat ground: one frame of one physics step. The
// PhysicsOnly variant runs the same bodies and wheels with the controllers switched off,
// so the difference is what the game's car code costs on top of the physics.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "AllocationCounter.h"
#include "engine/audio/AudioDevice.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/Mox_WheelCollider.h"
#include "vehicle/TestCar.h"

namespace {

constexpr float kDt = 0.02f;

struct Derby {
  engine::TestWorld world;
  std::vector<game::Mox_CarControllerV3*> cars;

  explicit Derby(int count, bool controllers) {
    engine::Scene& scene = world.scene();
    scene.GetOrAddSystem<engine::PhysicsWorld>();
    scene.GetOrAddSystem<engine::AudioDevice>();
    game::EnsureCarServices(scene);
    engine::Entity& ground = world.Create("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    auto& box = ground.AddComponent<engine::BoxCollider>();
    box.size = {1000, 1, 1000};
    if (auto* gs = game::GameSettings::I(); gs != nullptr && !gs->groundTypes.empty()) {
      box.SetMaterial(gs->groundTypes.front().physicsMaterial.shared());
    }
    box.Refresh();
    for (int i = 0; i < count; ++i) {
      game::TestCarOptions o;
      o.name = "Car" + std::to_string(i);
      o.position = {static_cast<float>(i % 4) * 30.0f - 45.0f, 0.6f, static_cast<float>(i / 4) * 30.0f - 30.0f};
      o.yawDegrees = 30.0f * static_cast<float>(i);
      cars.push_back(&game::BuildTestCar(scene, o));
    }
    world.AdvanceSeconds(2.5, kDt);  // engines started, cars settled
    for (size_t i = 0; i < cars.size(); ++i) {
      cars[i]->gasInput = 0.8f;
      cars[i]->steerInput = i % 2 == 0 ? 0.6f : -0.6f;
      if (!controllers) cars[i]->SetEnabled(false);
    }
    world.AdvanceSeconds(3.0, kDt);  // under way, sliding, marking the ground
    if (!controllers) {
      // Without a controller the wheels keep the torque they last had.
      for (auto* car : cars) {
        for (auto& w : car->allWheelColliders) {
          if (w) w->WC()->motorTorque = 600.0f;
        }
      }
    }
  }
};

void Run(benchmark::State& state, bool controllers) {
  Derby derby(static_cast<int>(state.range(0)), controllers);
  size_t allocs = 0, frames = 0;
  for (auto _ : state) {
    const size_t before = bench::Allocations();
    derby.world.scene().Frame(kDt);
    allocs += bench::Allocations() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(std::max<size_t>(frames, 1));
  state.counters["realtime_x"] = benchmark::Counter(kDt, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_VehicleStep(benchmark::State& state) { Run(state, true); }
void BM_VehicleStepPhysicsOnly(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(BM_VehicleStep)->Name("Vehicle/Step")->Arg(12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VehicleStepPhysicsOnly)->Name("Vehicle/Step/PhysicsOnly")->Arg(12)->Unit(benchmark::kMicrosecond);
