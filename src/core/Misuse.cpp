/*
 * Logs the message, then aborts if the environment variable, read once on the first call and
 * cached, is exactly "1".
 */
#include "core/Misuse.h"

#include <cstdlib>
#include <string>

#include "core/Log.h"

namespace core {

void ReportMisuse(std::string_view what) {
  Log::Error("engine misuse: " + std::string(what));
  static const bool abortOnMisuse = [] {
    const char* v = std::getenv("VAROKETT_MISUSE_ABORT");
    return v != nullptr && std::string(v) == "1";
  }();
  if (abortOnMisuse) std::abort();
}

}  // namespace core
