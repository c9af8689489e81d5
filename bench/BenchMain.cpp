/*
 * Replaces the global operator new and delete so that each call to the plain forms adds one to
 * g_allocations, then runs the registered benchmarks. Array new forwards to the scalar form and so
 * counts once.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>

#include "AllocationCounter.h"
#include "core/Log.h"

namespace bench {
std::atomic<std::size_t> g_allocations{0};
}

void* operator new(std::size_t size) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would read as failure here.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

int main(int argc, char** argv) {
  core::Log::SetConsoleLevel(core::LogLevel::Warning);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
