#pragma once
// A scratch assets folder the resource loader reads from while it lives. Write files
// into it by resource-relative name; everything loaded is unloaded at the end.
#include <fstream>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "engine/data/Resources.h"
#include "support/TempStore.h"

namespace testsupport {

// Whether an error line contains `part` (LogCapture matches whole lines).
inline bool HasError(const core::LogCapture& log, std::string_view part) {
  for (const core::LogLine& line : log.Lines()) {
    if (line.level == core::LogLevel::Error && line.message.find(part) != std::string::npos) return true;
  }
  return false;
}

class TempAssets {
 public:
  TempAssets() { engine::Resources::SetRoot(dir_.Path()); }
  ~TempAssets() {
    engine::Resources::UnloadAll();
    engine::Resources::SetRoot({});
  }
  TempAssets(const TempAssets&) = delete;
  TempAssets& operator=(const TempAssets&) = delete;

  // Writes assets/<relative> (folders made as needed).
  void Write(const std::string& relative, const std::string& text) const {
    const std::filesystem::path file = dir_.Path() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  const std::filesystem::path& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
};

}  // namespace testsupport
