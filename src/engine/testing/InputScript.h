#pragma once
// A timed script of input fed through the real input layer, for tests, bug reports and
// demos. One JSON object a line, applied once the run's simulated time (counted from the
// start of the run, across scene loads) reaches "t":
//   {"t": 2.5, "click": "购买"}        clicks the visible, pressable button showing that
//                                       text, or named by that object path
//   {"t": 3, "key": "Escape"}           taps a key
//   {"t": 4, "key": "W", "down": true}  holds it until a line with "down": false
//   {"t": 5, "compose": "wang"}         the input method is composing this (not yet typed)
//   {"t": 6, "text": "王"}              types the text (ends a composition)
// A line that cannot be read, a widget that is not on screen (or is covered) and an
// unknown key are `error` lines in the run report; the script goes on.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Input.h"
#include "engine/scene/Component.h"

namespace engine {

class UIButton;

struct InputStep {
  double t = 0.0;
  std::string click;                   // the widget's text or path, for a click
  Key key = Key::None;                 // for a key
  std::optional<bool> down;            // a hold (true) or release (false); a tap when empty
  std::optional<std::string> text;     // typed text
  std::optional<std::string> compose;  // the input method's text being composed ("" ends it)
};

struct ParsedInputScript {
  std::vector<InputStep> steps;     // in time order (lines with equal times keep their order)
  std::vector<std::string> errors;  // one per line that could not be read, naming the line
};

ParsedInputScript ParseInputScript(std::string_view text);
// "Escape", "Return" (or "Enter"), "Space", "W", "7", "LeftArrow" (or "Left") …; None when unknown.
Key KeyFromName(std::string_view name);

// The visible, pressable button a click names, or null.
UIButton* FindClickTarget(Scene& scene, std::string_view textOrPath);

// Plays a script in the scene it is on; lives on a kept object.
class InputScriptPlayer : public Component {
 public:
  void SetScript(ParsedInputScript script);
  void OnFrame() override;
  // Every line applied, and the frames their input needs to land (a click or key reaches
  // the game on the frame after it is fed) have passed.
  bool finished() const { return next_ >= script_.steps.size() && framesSinceLast_ > kLandingFrames; }

 private:
  void Apply(const InputStep& step);
  ParsedInputScript script_;
  static constexpr int kLandingFrames = 2;
  size_t next_ = 0;
  int framesSinceLast_ = 0;
  bool errorsReported_ = false;
};

}  // namespace engine
