// The entry points clang's libFuzzer calls, for coverage-guided runs of one target, named
// by VAROKETT_FUZZ_TARGET (README.md, "Fuzzing").
#include <cstdio>
#include <cstdlib>

#include "FuzzTarget.h"

namespace {
const fuzz::Target* g_target = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("VAROKETT_FUZZ_TARGET");
  g_target = name != nullptr ? fuzz::FindTarget(name) : nullptr;
  if (g_target == nullptr) {
    std::fputs("fuzz: set VAROKETT_FUZZ_TARGET to one of:", stderr);
    for (const fuzz::Target& t : fuzz::Targets())
      std::fprintf(stderr, " %.*s", static_cast<int>(t.name.size()), t.name.data());
    std::fputs("\n", stderr);
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::QuietLog quiet;
  g_target->run(fuzz::Input(data, size));
  quiet.Clear();
  return 0;
}
