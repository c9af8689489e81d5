#pragma once
// Programming errors against the engine: always logged as errors (tests see them in the
// captured log), then the call fails safely. Set VAROKETT_MISUSE_ABORT=1 to stop at the
// first one under a debugger.
#include <string_view>

namespace core {
void ReportMisuse(std::string_view what);
}  // namespace core
