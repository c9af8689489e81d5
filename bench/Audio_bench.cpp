// The audio device's per-frame cost with a full grid of cars: every source changes pitch and
// volume each frame, the listener moves, and the loudest sources share the output voices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

#include "AllocationCounter.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/testing/TestWorld.h"

namespace {

constexpr int kRate = 48000;
constexpr int kSourcesPerCar = 11;  // engine on/off/idle, reversing, brake, nitro, blow-off, turbo, gear, wheel, skid

std::shared_ptr<engine::AudioClip> Tone(double hz) {
  std::vector<float> samples(kRate / 2);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * float(std::sin(2.0 * std::numbers::pi * hz * double(i) / kRate));
  return engine::AudioClip::FromSamples("tone", kRate, 1, samples);
}

struct Grid {
  explicit Grid(int cars, engine::AudioBackend backend)
      : device(world.scene().AddSystem<engine::AudioDevice>(world.scene(),
                                                            engine::AudioDeviceOptions{backend, 32, kRate})),
        ear(world.Create("Ear")) {
    ear.AddComponent<engine::AudioListener>();
    const auto clip = Tone(220.0);
    for (int c = 0; c < cars; ++c) {
      engine::Entity& car = world.Create("Car");
      car.transform().SetPosition({float(c % 4) * 6.0f, 0.0f, float(c / 4) * 8.0f});
      for (int s = 0; s < kSourcesPerCar; ++s) {
        engine::Entity& e = world.Create("Sound", &car.transform());
        auto& source = e.AddComponent<engine::AudioSource>();
        source.SetClip(clip);
        source.loop = true;
        source.spatialBlend = 1.0f;
        source.minDistance = 2.0f;
        source.maxDistance = 50.0f;
        source.Play();
        sources.push_back(&source);
      }
    }
  }
  void Drive(long frame) {
    const float t = float(frame) * 0.02f;
    for (size_t i = 0; i < sources.size(); ++i) {
      sources[i]->pitch = 0.8f + 0.5f * std::sin(t + float(i));
      sources[i]->volume = 0.5f + 0.5f * std::sin(0.7f * t + float(i) * 0.3f);
    }
    ear.transform().SetPosition({std::sin(t) * 10.0f, 2.0f, t});
    world.scene().Frame(0.02f);
  }

  engine::TestWorld world;
  engine::AudioDevice& device;
  engine::Entity& ear;
  std::vector<engine::AudioSource*> sources;
};

void Audio_Render(benchmark::State& state) {
  Grid grid(int(state.range(0)), engine::AudioBackend::Loopback);
  long frame = 0;
  for (int i = 0; i < 10; ++i) grid.Drive(frame++);
  const std::size_t before = bench::Allocations();
  for (auto _ : state) grid.Drive(frame++);
  state.counters["allocs_per_frame"] = double(bench::Allocations() - before) / double(state.iterations());
  state.counters["voices"] = grid.device.busyVoiceCount();
  state.SetItemsProcessed(state.iterations() * long(grid.sources.size()));
}
BENCHMARK(Audio_Render)->Name("Audio/Render/cars")->Arg(12);

// Mixing one 20 ms frame of 32 busy voices on the loopback output (what the sound card's
// thread does in the real program).
void Audio_Mix(benchmark::State& state) {
  Grid grid(12, engine::AudioBackend::Loopback);
  long frame = 0;
  for (int i = 0; i < 10; ++i) grid.Drive(frame++);
  for (auto _ : state) benchmark::DoNotOptimize(grid.device.RenderLoopback(kRate / 50));
  state.counters["voices"] = grid.device.busyVoiceCount();
}
BENCHMARK(Audio_Mix)->Name("Audio/Mix/voices")->Arg(32);

}  // namespace
