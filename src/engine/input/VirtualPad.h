#pragma once
// A game controller made in software through SDL's virtual joystick driver, so a test or a
// demo can play the game as a person holding a pad would: the presses travel through SDL's
// controller events like a real pad's. Started when the environment variable
// VAROKETT_VIRTUAL_PAD names a file (a pipe or a file being appended to) and the game has a
// window; each line of it moves one control:
//   A 1            presses A (0 releases it); the buttons are GamepadButton's names
//   LeftX -0.5     a stick, -1..1 with up and right positive (LeftX LeftY RightX RightY)
//   RightTrigger 1 a trigger, 0..1 (LeftTrigger RightTrigger)
// A line is taken once the polling frame reads it whole. Each control changes at most once
// a frame, so a press and its release written together still read as one press. A line that
// names no control or has no number is logged and skipped.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/Input.h"

namespace engine {

struct PadControl {
  bool axis = false;
  int index = 0;  // a GamepadButton or GamepadAxis
  float value = 0.0f;
};

// One line of the pad file; empty for a line that names no control or has no number.
std::optional<PadControl> ParsePadLine(std::string_view line);

class VirtualPad {
 public:
  // Attaches the pad when the variable names a file that opens; needs SDL's controllers started.
  static std::unique_ptr<VirtualPad> FromEnvironment();
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  // Reads what was written since the last call and sets the controls; before SDL pumps events.
  void Poll();

 private:
  VirtualPad(int fd, int deviceIndex, void* joystick);
  void Set(const PadControl& c);

  int fd_ = -1;
  int deviceIndex_ = -1;
  void* joystick_ = nullptr;
  std::string pending_;  // read but not yet applied: a partial line, or lines for later frames
};

}  // namespace engine
