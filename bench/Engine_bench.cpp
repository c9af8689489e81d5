// The frame loop's own cost: dispatching hooks and resuming routines.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "engine/testing/TestWorld.h"

namespace {

struct Ticker : engine::Component {
  float acc = 0.0f;
  void OnFrame() override { acc += clock().deltaTime; }
  // Both hooks write acc, so a Ticker costs a frame dispatch as well as a physics dispatch.
  void OnPhysicsStep() override { acc -= clock().deltaTime * 0.5f; }
};

struct Waiter : engine::Component {
  int wakes = 0;
  // Never finishes: each resume adds one wake and suspends again, so n routines stay alive for the
  // whole run.
  engine::Routine Loop() {
    for (;;) {
      co_await engine::NextFrame();
      ++wakes;
    }
  }
};

void Frame_Components(benchmark::State& state) {
  engine::TestWorld world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) world.Add<Ticker>("ticker");
  world.Advance(2);  // let every component begin
  // Read after the warm-up, so allocations from creating entities and beginning components stay
  // out of allocs_per_frame.
  const std::size_t before = bench::Allocations();
  for (auto _ : state) world.scene().Frame(0.02f);
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
  // One item is one component in one frame: 50 iterations of 10000 components report 500000 items,
  // though Ticker has two hooks.
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Frame_Components)->Name("Frame/Components")->Arg(10000);

void Routines(benchmark::State& state) {
  engine::TestWorld world;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    auto& w = world.Add<Waiter>("waiter");
    w.StartRoutine(w.Loop());
  }
  world.Advance(2);
  const std::size_t before = bench::Allocations();
  for (auto _ : state) world.scene().Frame(0.02f);
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(Routines)->Name("Routines")->Arg(10000);

}  // namespace
