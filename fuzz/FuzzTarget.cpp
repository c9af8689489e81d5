/*
 * Keeps the name-sorted list of fuzz targets, filled during static initialization, and a
 * per-process scratch folder through which input bytes reach readers that take a file.
 */
#include "FuzzTarget.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <system_error>

namespace fuzz {

std::vector<Target>& Targets() {
  // Built on first call, so registrations from other files' static initializers find it ready
  // whatever their order.
  static std::vector<Target> targets;
  return targets;
}

const Target* FindTarget(std::string_view name) {
  for (const Target& t : Targets()) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

bool RegisterTarget(std::string_view name, TargetFunction run) {
  Targets().push_back({name, run});
  // Sorting moves elements, so a pointer from FindTarget holds only until the next registration.
  std::sort(Targets().begin(), Targets().end(), [](const Target& a, const Target& b) { return a.name < b.name; });
  return true;
}

namespace {

struct Scratch {
  std::filesystem::path dir;
  Scratch() {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    // The process id keeps parallel runs apart.
    dir = base / ("varokett-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir, ec);
  }
  ~Scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

std::filesystem::path WriteScratch(std::string_view name, Input data) {
  std::filesystem::path file = ScratchDir() / name;
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // path is returned.
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return file;
}

}  // namespace fuzz
