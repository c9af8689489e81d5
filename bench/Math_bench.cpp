// Math helpers that run per wheel or per car every step: curve lookups, noise, draws.
#include <benchmark/benchmark.h>

#include "core/Curve.h"
#include "core/Noise.h"
#include "core/Random.h"

namespace {

// A gear torque curve has three keys; a tuned rubber band or friction curve about eight.
void Math_CurveEvaluate(benchmark::State& state) {
  core::Curve curve;
  const int keys = static_cast<int>(state.range(0));
  for (int i = 0; i < keys; ++i) curve.AddKey(static_cast<float>(i) * 10.0f, static_cast<float>(i % 3));
  const float span = static_cast<float>(keys) * 10.0f;
  float t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(curve.Evaluate(t));
    t += 0.37f;
    if (t > span) t -= span;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Math_CurveEvaluate)->Name("Math/CurveEvaluate")->Arg(3)->Arg(8);

void Math_PerlinNoise(benchmark::State& state) {
  float x = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::PerlinNoise(x, 42.5f));
    x += 0.013f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Math_PerlinNoise)->Name("Math/PerlinNoise");

void Math_RandomRange(benchmark::State& state) {
  core::Rng rng(1);
  for (auto _ : state) benchmark::DoNotOptimize(rng.Range(-1.0f, 1.0f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Math_RandomRange)->Name("Math/RandomRange");

}  // namespace
