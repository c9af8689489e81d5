#pragma once
// Counts heap allocations in the benchmark program, so steady-state loops can show they make none.
#include <atomic>
#include <cstddef>

namespace bench {
extern std::atomic<std::size_t> g_allocations;
inline std::size_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }
}  // namespace bench
