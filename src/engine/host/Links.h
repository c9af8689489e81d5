#pragma once
// Opening an outside address (a web page, a store page). Only web addresses (http and
// https) and the app store's own "market" address open; anything else is refused with a
// log line, so text from outside can never start a program or open a local file. On the
// desktop an address goes to the desktop's opener as one argument, never through a shell,
// when there is a display. Tests and automation put their own handler in place.
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Links {
 public:
  Links() = delete;
  using Handler = std::function<void(const std::string& address)>;

  // Opens the address; false (logged) when it is refused.
  static bool Open(const std::string& address);
  // Whether the address may open: "http://", "https://" (followed by a host) or "market://",
  // the scheme in any case, with no spaces or control characters.
  static bool IsAllowed(std::string_view address);
  // Replaces how addresses open (null restores the desktop's).
  static void SetHandler(Handler handler);
};

}  // namespace engine
