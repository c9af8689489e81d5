#pragma once
// Fuzz targets: each feeds one reader of outside data with arbitrary bytes. A target must
// return normally for every input; a crash, a sanitizer report, an uncaught exception or
// an abort is a finding. Targets register themselves by name, so one program holds them
// all (README.md, "Fuzzing", tells how to run them).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Log.h"

namespace fuzz {

using Input = std::span<const std::uint8_t>;
using TargetFunction = void (*)(Input data);

struct Target {
  std::string_view name;
  TargetFunction run;
};

std::vector<Target>& Targets();
const Target* FindTarget(std::string_view name);
bool RegisterTarget(std::string_view name, TargetFunction run);

// Readers log what they refuse; the fuzzer keeps them quiet while it runs.
class QuietLog {
 public:
  QuietLog() { core::Log::SetConsoleLevel(core::LogLevel::Error); }
  // The capture would otherwise keep every line of a long run.
  void Clear() { capture_.Clear(); }

 private:
  core::LogCapture capture_;
};

inline std::string_view Text(Input data) {
  return std::string_view(reinterpret_cast<const char*>(data.data()), data.size());
}

// A scratch folder of this process (under /dev/shm when there is one), removed at exit.
const std::filesystem::path& ScratchDir();
// Writes `data` to a file of that name in the scratch folder and returns its path, for
// readers that take a file.
std::filesystem::path WriteScratch(std::string_view name, Input data);

}  // namespace fuzz

#define VAROKETT_FUZZ_TARGET(name, function) \
  [[maybe_unused]] static const bool kFuzzTarget_##function = ::fuzz::RegisterTarget(name, function)
