#pragma once
// Player input, polled once per frame before OnFrame: keyboard, mouse, touches (the mouse
// acts as one touch when the screen has no real touches), game controllers (hot-plugged),
// tilt (the accelerometer where there is one, else a tilt made from keys or the stick),
// text typed with IME composition, and the back key (Escape, the device back key,
// controller B). Screen positions are pixels with the origin at the lower left.
//
// Tests and tools inject events; they take effect at the next poll (or `frames` polls later).
// A release that arrives in the same poll as its press waits for the next poll, so a click,
// tap or key press shorter than a frame still reads as down and held for one frame.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Math.h"
#include "engine/scene/SceneSystem.h"

namespace engine {

class Scene;
class VirtualPad;

enum class Key : int {
  None = 0,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Alpha0,
  Alpha1,
  Alpha2,
  Alpha3,
  Alpha4,
  Alpha5,
  Alpha6,
  Alpha7,
  Alpha8,
  Alpha9,
  Space,
  Return,
  Escape,
  Backspace,
  Tab,
  Delete,
  Insert,
  Home,
  End,
  PageUp,
  PageDown,
  LeftArrow,
  RightArrow,
  UpArrow,
  DownArrow,
  LeftShift,
  RightShift,
  LeftControl,
  RightControl,
  LeftAlt,
  RightAlt,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Back,  // the device back key
  Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;  // kMouseFinger for the mouse acting as a touch
  core::Vec2 position{0.0f};
  core::Vec2 deltaPosition{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

enum class GamepadButton {
  A,
  B,
  X,
  Y,
  Back,
  Guide,
  Start,
  LeftStick,
  RightStick,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  Count
};
// Sticks run -1..1 (up and right positive); triggers 0..1.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

class Input final : public SceneSystem {
 public:
  static constexpr int kMouseFinger = -1;
  static constexpr int kMaxGamepads = 4;

  explicit Input(Scene& scene);
  ~Input() override;
  int order() const override { return -100; }  // before the UI reads pointers
  void PollInput() override;

  // The current scene's input (made on first use).
  static Input& Current();

  bool GetKey(Key key) const { return held_[Index(key)]; }
  bool GetKeyDown(Key key) const { return down_[Index(key)]; }
  bool GetKeyUp(Key key) const { return up_[Index(key)]; }
  bool anyKey() const;
  bool anyKeyDown() const;

  core::Vec2 mousePosition() const { return mouse_; }
  // Whether a mouse has reported in (moved or clicked); until then none points at the screen.
  bool mousePresent() const { return mousePresent_; }
  core::Vec2 mouseScrollDelta() const { return scroll_; }
  // 0 left, 1 right, 2 middle.
  bool GetMouseButton(int button) const { return ValidButton(button) && mouseHeld_[button]; }
  bool GetMouseButtonDown(int button) const { return ValidButton(button) && mouseDown_[button]; }
  bool GetMouseButtonUp(int button) const { return ValidButton(button) && mouseUp_[button]; }

  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[static_cast<size_t>(index)]; }
  const std::vector<Touch>& touches() const { return touches_; }
  // Whether the mouse stands in for a touch while no real finger is down (default on).
  bool mouseActsAsTouch = true;

  // "Horizontal" (A/D, arrows, left stick x) and "Vertical" (W/S, arrows, left stick y):
  // -1..1, eased towards the raw value at `axisSensitivity` per second, back to 0 at once
  // when the direction reverses. Unknown names read 0.
  float GetAxis(std::string_view name) const;
  float GetAxisRaw(std::string_view name) const;
  float axisSensitivity = 3.0f;  // axis change per second; typical 3

  int gamepadCount() const;
  bool GetGamepadButton(GamepadButton b, int pad = 0) const;
  bool GetGamepadButtonDown(GamepadButton b, int pad = 0) const;
  float GetGamepadAxis(GamepadAxis a, int pad = 0) const;

  // Acceleration in g (about (0, 0, -1) lying flat). Without an accelerometer x is a
  // tilt made from the steering keys or the left stick, so tilt steering plays on a desktop.
  core::Vec3 acceleration() const { return acceleration_; }
  bool hasAccelerometer() const { return hasAccelerometer_; }
  float keyTiltSpeed = 2.0f;  // how fast key tilt follows the keys (1/s); typical 2

  // Escape, the device back key, or controller B or Start went down this frame.
  bool backPressed() const { return backPressed_; }
  // A screen that acted on the back press takes it, so nothing behind acts on it again.
  void UseBackPress() { backPressed_ = false; }

  // Text typed this frame (UTF-8) and the IME text being composed (not yet committed).
  const std::string& inputString() const { return text_; }
  const std::string& compositionString() const { return composition_; }
  // Opens the on-screen keyboard or IME near the given screen rectangle (x, y, w, h).
  void StartTextInput(core::Vec4 rect);
  void StopTextInput();
  bool textInputActive() const { return textInput_; }

  // ---- injection --------------------------------------------------------------
  void InjectKey(Key key, bool down, int frames = 0);
  void InjectMouseMove(core::Vec2 position, int frames = 0);
  void InjectMouseButton(int button, bool down, int frames = 0);
  void InjectScroll(core::Vec2 delta, int frames = 0);
  void InjectTouch(int fingerId, TouchPhase phase, core::Vec2 position, int frames = 0);
  void InjectText(std::string text, int frames = 0);
  void InjectComposition(std::string text, int frames = 0);
  void InjectGamepad(int pad, bool connected, int frames = 0);
  void InjectGamepadButton(int pad, GamepadButton button, bool down, int frames = 0);
  void InjectGamepadAxis(int pad, GamepadAxis axis, float value, int frames = 0);
  void InjectAcceleration(core::Vec3 g, int frames = 0);
  // Moves the mouse there and presses the left button now, releasing it one poll later.
  void InjectClick(core::Vec2 position);

  // Opens game controllers and sensors through SDL (done on first poll when a window exists),
  // and the virtual pad when VAROKETT_VIRTUAL_PAD asks for one (see VirtualPad.h).
  void EnableDevices();

 private:
  enum class EventKind {
    Key,
    MouseMove,
    MouseButton,
    Scroll,
    Touch,
    Text,
    Composition,
    PadConnect,
    PadButton,
    PadAxis,
    Accel,
    Quit
  };
  struct Event {
    EventKind kind;
    int a = 0;  // key, button, finger, pad
    int b = 0;  // axis/button index, phase
    bool down = false;
    core::Vec3 v{0.0f};
    std::string text;
    int delay = 0;
  };
  struct Pad {
    bool connected = false;
    int instanceId = -1;
    void* controller = nullptr;
    std::array<bool, static_cast<size_t>(GamepadButton::Count)> held{}, down{};
    std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};
  };

  static size_t Index(Key key) { return static_cast<size_t>(key); }
  static bool ValidButton(int b) { return b >= 0 && b < 3; }
  void BeginFrame();
  void PumpPlatform();
  void Apply(const Event& e);
  bool DropPendingRelease(EventKind kind, int a, int b);
  void SetKey(Key key, bool down);
  void SetMouseButton(int button, bool down);
  void SetPadButton(int pad, size_t button, bool down);
  void SetTouch(int finger, TouchPhase phase, core::Vec2 position);
  void EmulateMouseTouch(bool pressed, bool released);
  void UpdateAxes(float dt);
  void UpdateTilt(float dt);
  Pad* PadByInstance(int instanceId);

  Scene& scene_;
  static constexpr size_t kKeys = static_cast<size_t>(Key::Count);
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  core::Vec2 mouse_{0.0f}, scroll_{0.0f};
  bool mousePresent_ = false;
  std::array<bool, 3> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  std::vector<Touch> touches_;
  bool realTouches_ = false;
  std::array<Pad, kMaxGamepads> pads_{};
  float horizontal_ = 0.0f, vertical_ = 0.0f;
  core::Vec3 acceleration_{0.0f, 0.0f, -1.0f};
  float keyTilt_ = 0.0f;
  bool hasAccelerometer_ = false;
  bool injectedAcceleration_ = false;
  void* sensor_ = nullptr;
  bool backPressed_ = false;
  std::string text_, composition_;
  bool textInput_ = false;
  bool devicesEnabled_ = false;
  std::unique_ptr<VirtualPad> virtualPad_;
  std::vector<Event> queue_;
  std::vector<Event> later_;
  std::vector<Event> releases_;  // releases held back to the next poll, in arrival order
  std::vector<Event> releasing_;
};

}  // namespace engine
