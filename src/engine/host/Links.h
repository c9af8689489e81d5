#pragma once
// Opening an outside address (a web page, a store page) and the system share sheet. On
// the desktop a link goes to the desktop's opener when there is a display; a share copies
// nothing anywhere and only logs. Tests and automation put their own handler in place.
#include <functional>
#include <string>

namespace engine {

class Links {
 public:
  Links() = delete;
  using Handler = std::function<void(const std::string& address)>;

  static void Open(const std::string& address);
  // Replaces how addresses open (null restores the desktop's).
  static void SetHandler(Handler handler);
};

}  // namespace engine
