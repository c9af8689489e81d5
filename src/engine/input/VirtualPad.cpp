/*
 * Plays a scripted controller: text lines from a file or pipe become button and axis states of an
 * SDL virtual joystick. FromEnvironment opens the path, attaches the joystick and hands both to a
 * VirtualPad, whose destructor gives them back. On each Poll new bytes are added to pending_, and
 * whole lines go through ParsePadLine to Set, which writes to the joystick. Lines that can't be
 * applied yet stay in pending_ for a later Poll, so the order of the text is kept.
 */
#include "engine/input/VirtualPad.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"

namespace engine {

namespace {

// A name's position here is the index that ParsePadLine returns, so the order has to follow
// GamepadButton exactly.
constexpr std::array<std::string_view, static_cast<size_t>(GamepadButton::Count)> kButtonNames = {"A",
                                                                                                  "B",
                                                                                                  "X",
                                                                                                  "Y",
                                                                                                  "Back",
                                                                                                  "Guide",
                                                                                                  "Start",
                                                                                                  "LeftStick",
                                                                                                  "RightStick",
                                                                                                  "LeftShoulder",
                                                                                                  "RightShoulder",
                                                                                                  "DpadUp",
                                                                                                  "DpadDown",
                                                                                                  "DpadLeft",
                                                                                                  "DpadRight"};
constexpr std::array<std::string_view, static_cast<size_t>(GamepadAxis::Count)> kAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY", "LeftTrigger", "RightTrigger"};

// Ours and SDL's controller buttons and axes come in the same order, which the virtual
// driver maps one to one when no mask is given.
static_assert(static_cast<int>(GamepadButton::DpadRight) == SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
static_assert(static_cast<int>(GamepadAxis::RightTrigger) == SDL_CONTROLLER_AXIS_TRIGGERRIGHT);

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  // The result is a view into the caller's text and lives no longer than it. Dropping a trailing
  // '\r' lets files with CRLF line ends parse the same.
  return s;
}

std::optional<float> Number(std::string_view s) {
  float v = 0.0f;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text has to be a number: "1x" stops before its end and fails, and so does an empty
  // string. from_chars also accepts "inf" and "nan", which the isfinite test turns away before
  // they reach the rounding in AxisValue.
  if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// A joystick axis runs the whole range; mapped to a trigger, its bottom reads released.
Sint16 AxisValue(const PadControl& c) {
  // A trigger at 0 becomes -32768 and at 1 becomes 32767. Values must already be within the ranges
  // ParsePadLine clamps to, or the cast to Sint16 would not fit.
  const auto axis = static_cast<GamepadAxis>(c.index);
  if (axis == GamepadAxis::LeftTrigger || axis == GamepadAxis::RightTrigger)
    return static_cast<Sint16>(std::lround(c.value * 65535.0f - 32768.0f));
  // Up is positive in the game and negative in SDL's sticks.
  const float v = axis == GamepadAxis::LeftY || axis == GamepadAxis::RightY ? -c.value : c.value;
  // LeftX -0.5 gives -16384 (-16383.5 rounded away from zero), and LeftY 1 gives -32767.
  return static_cast<Sint16>(std::lround(v * 32767.0f));
}

}  // namespace

// "LeftX -0.5" gives {true, 0, -0.5}. A name alone, such as "A", has no blank after it and gives
// nothing.
std::optional<PadControl> ParsePadLine(std::string_view line) {
  line = Trim(line);
  const size_t space = line.find_first_of(" \t");
  if (space == std::string_view::npos) return std::nullopt;
  const std::string_view name = line.substr(0, space);
  const std::optional<float> value = Number(Trim(line.substr(space)));
  if (!value) return std::nullopt;
  for (size_t i = 0; i < kButtonNames.size(); ++i) {
    // A nonzero number of either sign counts as pressed, so "A 0.2" reads as 1.
    if (kButtonNames[i] == name) return PadControl{false, static_cast<int>(i), *value != 0.0f ? 1.0f : 0.0f};
  }
  for (size_t i = 0; i < kAxisNames.size(); ++i) {
    if (kAxisNames[i] != name) continue;
    // This relies on the two triggers being last in GamepadAxis. "RightTrigger -1" is clamped to
    // 0, while "LeftX -3" is clamped to -1.
    const bool trigger = i >= static_cast<size_t>(GamepadAxis::LeftTrigger);
    return PadControl{true, static_cast<int>(i), std::clamp(*value, trigger ? 0.0f : -1.0f, 1.0f)};
  }
  return std::nullopt;
}

std::unique_ptr<VirtualPad> VirtualPad::FromEnvironment() {
  const char* path = std::getenv("VAROKETT_VIRTUAL_PAD");
  // An unset or empty variable is the normal case and stays silent; failures further down log a
  // warning.
  if (path == nullptr || *path == '\0') return nullptr;
  // Not blocking: a pipe with no writer yet, or nothing new, reads as nothing this frame.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    core::Log::Warning(std::string("Virtual pad: cannot open ") + path + ": " + std::strerror(errno));
    return nullptr;
  }
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "Varokett virtual pad";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
  if (joystick == nullptr) {
    core::Log::Warning(std::string("Virtual pad: SDL could not attach it: ") + SDL_GetError());
    // Attaching may have worked even though opening failed, so the device is taken away again
    // before returning.
    if (index >= 0) SDL_JoystickDetachVirtual(index);
    close(fd);
    return nullptr;
  }
  // Triggers rest released, not half way down.
  for (GamepadAxis a : {GamepadAxis::LeftTrigger, GamepadAxis::RightTrigger}) {
    // An axis value of 0 is the middle of the range, which on a trigger would mean half pulled;
    // AxisValue turns this 0.0 into -32768.
    const PadControl released{true, static_cast<int>(a), 0.0f};
    SDL_JoystickSetVirtualAxis(joystick, released.index, AxisValue(released));
  }
  core::Log::Info(std::string("Virtual pad: reading ") + path);
  // The constructor is private, so make_unique could not call it. From here on the pad owns the
  // descriptor and the joystick.
  return std::unique_ptr<VirtualPad>(new VirtualPad(fd, index, joystick));
}

VirtualPad::VirtualPad(int fd, int deviceIndex, void* joystick)
    : fd_(fd), deviceIndex_(deviceIndex), joystick_(joystick) {}

VirtualPad::~VirtualPad() {
  // The joystick is closed before its device is detached, the reverse of how FromEnvironment set
  // them up.
  SDL_JoystickClose(static_cast<SDL_Joystick*>(joystick_));
  SDL_JoystickDetachVirtual(deviceIndex_);
  close(fd_);
}

void VirtualPad::Poll() {
  std::array<char, 512> buffer{};
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    // Zero means the end of the file or a pipe with no writer, and a negative result includes
    // having nothing new to read. Both just end this frame's reading; the descriptor stays open,
    // so text appended later is picked up by a later Poll.
    if (n <= 0) break;
    pending_.append(buffer.data(), static_cast<size_t>(n));
  }
  // SDL sees only a control's last value in a frame: a second change of one control waits.
  std::array<bool, static_cast<size_t>(GamepadButton::Count) + static_cast<size_t>(GamepadAxis::Count)> changed{};
  // start is the first byte not yet dealt with; it moves past a line only when that line was
  // applied, blank or unreadable.
  size_t start = 0;
  for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line = Trim(std::string_view(pending_).substr(start, end - start));
    if (line.empty()) continue;
    const std::optional<PadControl> c = ParsePadLine(line);
    if (!c) {
      core::Log::Warning("Virtual pad: cannot read the line \"" + std::string(line) + "\"");
      continue;
    }
    // Buttons take the first slots and axes follow: A is slot 0, LeftX is slot 15.
    const size_t slot = static_cast<size_t>(c->index) + (c->axis ? static_cast<size_t>(GamepadButton::Count) : 0);
    // Leaving the loop here keeps start at this line, so it and everything after it wait. With "A
    // 1", "A 0", "B 1" the first line applies now and the other two on the next Poll.
    if (changed[slot]) break;
    changed[slot] = true;
    Set(*c);
  }
  // What remains is either waiting lines or the beginning of a line whose newline hasn't arrived.
  pending_.erase(0, start);
}

void VirtualPad::Set(const PadControl& c) {
  auto* joystick = static_cast<SDL_Joystick*>(joystick_);
  if (c.axis) {
    SDL_JoystickSetVirtualAxis(joystick, c.index, AxisValue(c));
  } else {
    SDL_JoystickSetVirtualButton(joystick, c.index, c.value != 0.0f ? SDL_PRESSED : SDL_RELEASED);
  }
}

}  // namespace engine
