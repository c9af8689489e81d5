#pragma once
// The desktop's clipboard for text. While a window is open the text goes to the system
// clipboard; without one (headless runs) it is kept for this program only, so the game's
// "copied" is still true for whatever reads it back here.
#include <string>

namespace engine {

class Clipboard {
 public:
  Clipboard() = delete;

  // Puts the text on the clipboard; false (logged) when the system refused it.
  static bool SetText(const std::string& text);
  // What the clipboard holds now (the system's while a window is open).
  static std::string Text();
};

}  // namespace engine
