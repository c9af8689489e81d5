/*
 * Turns SDL events, injected events and delayed releases into per-frame input state: held tables,
 * one-frame edges, touches, text, smoothed axes and tilt. PollInput() is the step to run once per
 * frame: it clears the edges, applies releases held over from the last poll, drains SDL, applies
 * the injected events that are due, then derives mouse touches, the back request, axes and tilt
 * from the result. The setters hold back a release that lands in the same poll as its press, so a
 * quick tap still shows as held for that frame.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "engine/input/VirtualPad.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Screen.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

// Scancodes name physical key positions, so the result does not depend on the keyboard layout. The
// three ranges are mapped by offset, which needs Key to keep A to Z, Alpha1 to Alpha9 and F1 to
// F12 in unbroken order: SDL_SCANCODE_C is 2 past A and gives Key::A + 2.
Key FromScancode(SDL_Scancode s) {
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha1) + (s - SDL_SCANCODE_1));
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
  switch (s) {
    // SDL places 0 after 9, so it falls outside the 1 to 9 range above.
    case SDL_SCANCODE_0: return Key::Alpha0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_DELETE: return Key::Delete;
    case SDL_SCANCODE_INSERT: return Key::Insert;
    case SDL_SCANCODE_HOME: return Key::Home;
    case SDL_SCANCODE_END: return Key::End;
    case SDL_SCANCODE_PAGEUP: return Key::PageUp;
    case SDL_SCANCODE_PAGEDOWN: return Key::PageDown;
    case SDL_SCANCODE_LEFT: return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT: return Key::RightArrow;
    case SDL_SCANCODE_UP: return Key::UpArrow;
    case SDL_SCANCODE_DOWN: return Key::DownArrow;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    // Android's back button arrives as this scancode; PollInput() treats it like Escape.
    case SDL_SCANCODE_AC_BACK: return Key::Back;
    default: return Key::None;
  }
}

// Count stands for "no such button"; callers must test for it before using the result as an index.
GamepadButton FromSdlButton(int b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B: return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X: return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DpadRight;
    default: return GamepadButton::Count;
  }
}

// As with buttons, Count means the axis is not tracked and must not be used as an index.
GamepadAxis FromSdlAxis(int a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return GamepadAxis::RightTrigger;
    default: return GamepadAxis::Count;
  }
}

constexpr float kStickDeadZone = 0.2f;

// Rescales what lies beyond the dead zone to 0..1, so the value grows from zero at the edge
// instead of jumping to 0.2. A stick at 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, -0.6 gives -0.5, and
// full deflection still gives 1.
float DeadZone(float v) {
  const float a = std::abs(v);
  if (a < kStickDeadZone) return 0.0f;
  return std::copysign((a - kStickDeadZone) / (1.0f - kStickDeadZone), v);
}

// SDL window points (origin top left) to our pixels (origin bottom left).
core::Vec2 WindowToScreen(float x, float y) {
  // Screen::Height() is in pixels, so y is scaled before it is flipped. With 2 pixels per point
  // and a height of 1200, the point (50, 100) becomes (100, 1000).
  const float ppp = Screen::PixelsPerPoint();
  return {x * ppp, static_cast<float>(Screen::Height()) - y * ppp};
}

}  // namespace

Input::Input(Scene& scene) : scene_(scene) {}

Input::~Input() {
  // Injected pads are connected without a controller behind them, hence the null test.
  for (Pad& p : pads_) {
    if (p.controller) SDL_GameControllerClose(static_cast<SDL_GameController*>(p.controller));
  }
  if (sensor_) SDL_SensorClose(static_cast<SDL_Sensor*>(sensor_));
}

// Creates the system on first use; a scene must be current, as the pointer is not tested.
Input& Input::Current() { return Scene::Current()->GetOrAddSystem<Input>(); }

bool Input::anyKey() const {
  // The search starts at slot 1, so slot 0 of the table does not count as a key.
  return std::any_of(held_.begin() + 1, held_.end(), [](bool b) { return b; });
}
bool Input::anyKeyDown() const {
  return std::any_of(down_.begin() + 1, down_.end(), [](bool b) { return b; });
}

void Input::EnableDevices() {
  if (devicesEnabled_) return;
  // Set before anything can fail, so a failed start is not tried again on each poll.
  devicesEnabled_ = true;
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
    core::Log::Warning(std::string("Game controllers unavailable: ") + SDL_GetError());
    return;
  }
  // Controllers present at start arrive as "added" events too; so does the virtual pad.
  virtualPad_ = VirtualPad::FromEnvironment();
  // Sensors are optional: when this fails, controllers still work and UpdateTilt() supplies the
  // tilt.
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) == 0) {
    for (int i = 0; i < SDL_NumSensors(); ++i) {
      if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
        sensor_ = SDL_SensorOpen(i);
        // Stays false when the sensor cannot be opened, which leaves tilt to the steering keys.
        hasAccelerometer_ = sensor_ != nullptr;
        break;
      }
    }
  }
}

// Clears what lasts one frame and leaves the held tables alone. It has to run before any event of
// the new poll is applied: SetKey() and its siblings read a set down flag as "pressed in this
// poll" and would keep putting a release off. The composition stays too, since an unfinished one
// spans frames.
void Input::BeginFrame() {
  down_.fill(false);
  up_.fill(false);
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  scroll_ = core::Vec2(0.0f);
  text_.clear();
  backPressed_ = false;
  for (Pad& p : pads_) p.down.fill(false);
  // Finished touches go; the rest stand still until they move.
  std::erase_if(touches_,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  // Deltas restart at zero because SetTouch() adds up the moves within a poll.
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = core::Vec2(0.0f);
  }
}

void Input::PollInput() {
  BeginFrame();
  // Devices are opened once a window backend is active; other runs live on injected events unless
  // EnableDevices() is called directly.
  if (!devicesEnabled_ && ActiveGraphics() && ActiveGraphics()->backend() == GraphicsBackend::Window) EnableDevices();
  // Read before any event is applied, so that comparing it with the state after them gives the
  // mouse edges of the whole poll.
  const bool mouseWasHeld = mouseHeld_[0];
  // Releases of last poll's short presses come first, before anything new.
  std::swap(releases_, releasing_);
  // Walks the swapped-out list while releases_ is empty and free to collect this poll's own
  // delayed releases. The down flags were just cleared, so these releases now take effect and set
  // the up edge.
  for (const Event& e : releasing_) Apply(e);
  releasing_.clear();
  PumpPlatform();
  // Injected events due now; the rest wait their frames.
  std::swap(queue_, later_);
  queue_.clear();
  for (Event& e : later_) {
    if (e.delay > 0) {
      --e.delay;
      queue_.push_back(std::move(e));
    } else {
      Apply(e);
    }
  }
  later_.clear();
  // Runs after platform and injected events, so a mouse press from either source becomes a touch
  // in the same frame.
  EmulateMouseTouch(!mouseWasHeld && mouseHeld_[0], mouseWasHeld && !mouseHeld_[0]);
  if (down_[Index(Key::Escape)] || down_[Index(Key::Back)]) backPressed_ = true;
  for (const Pad& p : pads_) {
    backPressed_ |= p.down[static_cast<size_t>(GamepadButton::B)] || p.down[static_cast<size_t>(GamepadButton::Start)];
  }
  // Unscaled time keeps axes and tilt moving at their usual rate whatever the scene's time scale
  // is.
  const float dt = scene_.clock().unscaledDeltaTime;
  UpdateAxes(dt);
  UpdateTilt(dt);
}

void Input::PumpPlatform() {
  // Without SDL's event subsystem there is nothing to drain; injected events still get applied by
  // the caller.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return;
  if (virtualPad_) virtualPad_->Poll();
  SDL_Event ev;
  while (SDL_PollEvent(&ev) != 0) {
    switch (ev.type) {
      case SDL_QUIT: scene_.Quit(); break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && ActiveGraphics()) ActiveGraphics()->OnWindowResized();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Key repeat is dropped because the tables track the physical press; repeated characters
        // still come in as text input.
        if (ev.key.repeat) break;
        const Key k = FromScancode(ev.key.keysym.scancode);
        const bool down = ev.type == SDL_KEYDOWN;
        // Alt+Enter and F11 switch between a window and the full screen.
        if (down && (k == Key::F11 || (k == Key::Return && (ev.key.keysym.mod & KMOD_ALT)))) {
          Screen::SetFullscreen(!Screen::Fullscreen());
        }
        if (k != Key::None) SetKey(k, down);
        break;
      }
      case SDL_TEXTINPUT:
        text_ += ev.text.text;
        // Committed text replaces the composition it came from, so keeping both would show it
        // twice.
        composition_.clear();
        break;
      case SDL_TEXTEDITING: composition_ = ev.edit.text; break;
      case SDL_MOUSEMOTION:
        // SDL can also report a touch as mouse motion; taking it would move the pointer for a
        // finger already handled below.
        if (ev.motion.which != SDL_TOUCH_MOUSEID) {
          mouse_ = WindowToScreen(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
          mousePresent_ = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // real touches arrive as finger events
        // Maps to 0 left, 1 right, 2 middle. Other buttons give -1: they still update the pointer
        // position but press nothing.
        const int b = ev.button.button == SDL_BUTTON_LEFT     ? 0
                      : ev.button.button == SDL_BUTTON_RIGHT  ? 1
                      : ev.button.button == SDL_BUTTON_MIDDLE ? 2
                                                              : -1;
        mouse_ = WindowToScreen(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
        mousePresent_ = true;
        if (b >= 0) Apply({EventKind::MouseButton, b, 0, ev.type == SDL_MOUSEBUTTONDOWN, {}, {}, 0});
        break;
      }
      case SDL_MOUSEWHEEL: scroll_ += core::Vec2(static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)); break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions come as fractions of the window with the origin at the top left. At a
        // height of 800, y = 0.25 becomes (1 - 0.25) * 800 = 600 from the bottom.
        const core::Vec2 p(ev.tfinger.x * static_cast<float>(Screen::Width()),
                           (1.0f - ev.tfinger.y) * static_cast<float>(Screen::Height()));
        const TouchPhase phase = ev.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : ev.type == SDL_FINGERUP ? TouchPhase::Ended
                                                           : TouchPhase::Moved;
        // SDL's finger id is 64 bits wide; the mask keeps the low 31 so that it fits a
        // non-negative int.
        SetTouch(static_cast<int>(ev.tfinger.fingerId & 0x7FFFFFFF), phase, p);
        realTouches_ = true;
        break;
      }
      case SDL_CONTROLLERDEVICEADDED: {
        // In an "added" event `which` is a device index, while later events carry the instance id,
        // so the instance id is what the slot stores.
        SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which);
        if (c == nullptr) break;
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        for (Pad& p : pads_) {
          // The first free slot wins. Slots taken by injected pads count as used.
          if (!p.connected) {
            p = Pad{};
            p.connected = true;
            p.instanceId = id;
            p.controller = c;
            core::Log::Info(std::string("Controller connected: ") +
                            (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
            // Marks the controller as owned by the slot; if no slot was free, the pointer is still
            // set after the loop and the controller is closed.
            c = nullptr;
            break;
          }
        }
        if (c) SDL_GameControllerClose(c);
        break;
      }
      case SDL_CONTROLLERDEVICEREMOVED:
        // Resetting the slot also lets go of its held buttons and centres its axes. Other pads
        // keep their numbers.
        if (Pad* p = PadByInstance(ev.cdevice.which)) {
          SDL_GameControllerClose(static_cast<SDL_GameController*>(p->controller));
          *p = Pad{};
          core::Log::Info("Controller disconnected");
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (Pad* p = PadByInstance(ev.cbutton.which)) {
          const GamepadButton b = FromSdlButton(ev.cbutton.button);
          if (b != GamepadButton::Count) {
            // The pointer's distance from the start of the array is the pad number.
            SetPadButton(static_cast<int>(p - pads_.data()), static_cast<size_t>(b),
                         ev.type == SDL_CONTROLLERBUTTONDOWN);
          }
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (Pad* p = PadByInstance(ev.caxis.which)) {
          const GamepadAxis a = FromSdlAxis(ev.caxis.axis);
          if (a == GamepadAxis::Count) break;
          // The raw range is -32768 to 32767, so the lowest value divides to just below -1; the
          // clamp below brings it back to -1.
          float v = static_cast<float>(ev.caxis.value) / 32767.0f;
          if (a == GamepadAxis::LeftY || a == GamepadAxis::RightY) v = -v;  // up is positive
          p->axes[static_cast<size_t>(a)] = std::clamp(v, -1.0f, 1.0f);
        }
        break;
      case SDL_SENSORUPDATE:
        // Once an acceleration has been injected, the real sensor no longer overwrites it.
        if (sensor_ && !injectedAcceleration_) {
          // SDL reports metres per second squared; dividing by standard gravity gives units of g.
          acceleration_ = core::Vec3(ev.sensor.data[0], ev.sensor.data[1], ev.sensor.data[2]) / SDL_STANDARD_GRAVITY;
        }
        break;
      default: break;
    }
  }
}

// Returns null for a controller that found no free slot, and callers then ignore its events. The
// pointer leads into pads_, so its offset gives the slot number.
Input::Pad* Input::PadByInstance(int instanceId) {
  for (Pad& p : pads_) {
    if (p.connected && p.instanceId == instanceId) return &p;
  }
  return nullptr;
}

// A press that comes while its release still waits (down, up and down again in one poll)
// keeps the button held: the release is dropped rather than applied after it.
bool Input::DropPendingRelease(EventKind kind, int a, int b) {
  // Both ids have to match: for pads `a` is the slot and `b` the button, so the same button on
  // another pad keeps its release.
  const auto it = std::find_if(releases_.begin(), releases_.end(),
                               [&](const Event& e) { return e.kind == kind && e.a == a && e.b == b; });
  if (it == releases_.end()) return false;
  releases_.erase(it);
  return true;
}

// Turns key changes into held state and edges. When press and release come in one poll, the
// release goes to releases_ and is applied at the start of the next: the first frame reads down
// and held, the second reads up and not held.
void Input::SetKey(Key key, bool down) {
  const size_t i = Index(key);
  if (down && DropPendingRelease(EventKind::Key, static_cast<int>(key), 0)) return;
  if (!down && down_[i]) {
    releases_.push_back({EventKind::Key, static_cast<int>(key), 0, false, {}, {}, 0});
    return;
  }
  // A press of a key already held makes no second down edge, and a release of a key not held makes
  // no up edge.
  if (down && !held_[i]) down_[i] = true;
  if (!down && held_[i]) up_[i] = true;
  held_[i] = down;
}

// Follows the same rules as SetKey(). `button` must already be a valid index; Apply() checks it.
void Input::SetMouseButton(int button, bool down) {
  const auto i = static_cast<size_t>(button);
  if (down && DropPendingRelease(EventKind::MouseButton, button, 0)) return;
  if (!down && mouseDown_[i]) {
    releases_.push_back({EventKind::MouseButton, button, 0, false, {}, {}, 0});
    return;
  }
  if (down && !mouseHeld_[i]) mouseDown_[i] = true;
  if (!down && mouseHeld_[i]) mouseUp_[i] = true;
  mouseHeld_[i] = down;
}

// Follows SetKey() as well, but keeps no up edge for pads. The caller must make sure that the slot
// and the button are in range.
void Input::SetPadButton(int pad, size_t button, bool down) {
  Pad& p = pads_[static_cast<size_t>(pad)];
  if (down && DropPendingRelease(EventKind::PadButton, pad, static_cast<int>(button))) return;
  if (!down && p.down[button]) {
    releases_.push_back({EventKind::PadButton, pad, static_cast<int>(button), false, {}, {}, 0});
    return;
  }
  if (down && !p.held[button]) p.down[button] = true;
  p.held[button] = down;
}

// Updates the live touch of this finger or starts a new one. Entries already ended are passed
// over, so a finger that lands again in the same poll gets its own entry beside the ended one.
void Input::SetTouch(int finger, TouchPhase phase, core::Vec2 position) {
  for (Touch& t : touches_) {
    if (t.fingerId == finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) {
      const bool ending = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
      // A tap that begins and ends within one poll would otherwise never show as Began; the end is
      // kept with its position and applied at the next poll.
      if (ending && t.phase == TouchPhase::Began) {
        releases_.push_back({EventKind::Touch, finger, static_cast<int>(phase), false, {position, 0.0f}, {}, 0});
        return;
      }
      // Several moves in one poll add up: going from x = 10 to 14 and then 20 leaves a delta of
      // 10.
      t.deltaPosition += position - t.position;
      t.position = position;
      // A touch that began this frame keeps reading Began so nobody misses it.
      if (t.phase != TouchPhase::Began) t.phase = phase;
      return;
    }
  }
  // A move from an unknown finger starts a touch as well, reported as Began; an end or cancel
  // without a live touch is dropped.
  if (phase == TouchPhase::Began || phase == TouchPhase::Moved)
    touches_.push_back({finger, position, core::Vec2(0.0f), TouchPhase::Began});
}

// Presents the left mouse button as one finger, kMouseFinger. `pressed` and `released` are the
// edges of the whole poll, worked out by PollInput(). Any other touch in the list, even one that
// ended this frame, turns the emulation off for this poll.
void Input::EmulateMouseTouch(bool pressed, bool released) {
  if (!mouseActsAsTouch) return;
  const bool anyReal =
      std::any_of(touches_.begin(), touches_.end(), [](const Touch& t) { return t.fingerId != kMouseFinger; });
  if (anyReal) return;
  if (pressed) SetTouch(kMouseFinger, TouchPhase::Began, mouse_);
  // On the frame of the release the button is no longer held, so `released` is tested too; the
  // final position and the end still have to be written.
  if (mouseHeld_[0] || released) {
    for (Touch& t : touches_) {
      if (t.fingerId != kMouseFinger) continue;
      // A pointer that has not moved leaves the touch Stationary, as a resting finger would be.
      if (t.position != mouse_) SetTouch(kMouseFinger, TouchPhase::Moved, mouse_);
      if (released) t.phase = TouchPhase::Ended;
    }
  }
}

// The common path for injected events, delayed releases and SDL mouse buttons, so they follow the
// same rules. Which fields count depends on the kind: `a` and `b` hold ids or a phase, `v` a
// position or value.
void Input::Apply(const Event& e) {
  switch (e.kind) {
    case EventKind::Key: SetKey(static_cast<Key>(e.a), e.down); break;
    case EventKind::MouseMove:
      mouse_ = core::Vec2(e.v);
      mousePresent_ = true;
      break;
    case EventKind::MouseButton:
      mousePresent_ = true;
      // The button number may come from an injecting caller, so it is checked before it becomes an
      // index.
      if (ValidButton(e.a)) SetMouseButton(e.a, e.down);
      break;
    case EventKind::Scroll: scroll_ += core::Vec2(e.v); break;
    case EventKind::Touch:
      SetTouch(e.a, static_cast<TouchPhase>(e.b), core::Vec2(e.v));
      // Mouse touches call SetTouch() directly and so do not set this flag.
      realTouches_ = true;
      break;
    case EventKind::Text:
      text_ += e.text;
      composition_.clear();
      break;
    case EventKind::Composition: composition_ = e.text; break;
    case EventKind::PadConnect:
      if (e.a >= 0 && e.a < kMaxGamepads) {
        pads_[static_cast<size_t>(e.a)] = Pad{};
        pads_[static_cast<size_t>(e.a)].connected = e.down;
      }
      break;
    case EventKind::PadButton:
      // Buttons for an unconnected slot are ignored; an injected pad has to be connected first.
      if (e.a >= 0 && e.a < kMaxGamepads && pads_[static_cast<size_t>(e.a)].connected && e.b >= 0 &&
          e.b < static_cast<int>(GamepadButton::Count)) {
        SetPadButton(e.a, static_cast<size_t>(e.b), e.down);
      }
      break;
    case EventKind::PadAxis:
      if (e.a >= 0 && e.a < kMaxGamepads && pads_[static_cast<size_t>(e.a)].connected) {
        pads_[static_cast<size_t>(e.a)].axes[static_cast<size_t>(e.b)] = std::clamp(e.v.x, -1.0f, 1.0f);
      }
      break;
    case EventKind::Accel:
      acceleration_ = e.v;
      // From here on neither the sensor nor UpdateTilt() writes the acceleration.
      injectedAcceleration_ = true;
      break;
    case EventKind::Quit: scene_.Quit(); break;
  }
}

// Adds keys and left stick, then clamps. Opposite keys cancel out; D held with the stick at rest
// gives 1, and D with the stick's dead-zoned value at -0.5 gives 0.5. An unknown axis name gives
// 0.
float Input::GetAxisRaw(std::string_view name) const {
  float keys = 0.0f, stick = 0.0f;
  if (name == "Horizontal") {
    keys = static_cast<float>((GetKey(Key::D) || GetKey(Key::RightArrow)) - (GetKey(Key::A) || GetKey(Key::LeftArrow)));
    stick = DeadZone(GetGamepadAxis(GamepadAxis::LeftX));
  } else if (name == "Vertical") {
    keys = static_cast<float>((GetKey(Key::W) || GetKey(Key::UpArrow)) - (GetKey(Key::S) || GetKey(Key::DownArrow)));
    stick = DeadZone(GetGamepadAxis(GamepadAxis::LeftY));
  } else {
    return 0.0f;
  }
  return std::clamp(keys + stick, -1.0f, 1.0f);
}

// Returns the value eased by the last poll, so it does not change between polls.
float Input::GetAxis(std::string_view name) const {
  if (name == "Horizontal") return horizontal_;
  if (name == "Vertical") return vertical_;
  return 0.0f;
}

// Moves each axis towards its raw value by at most axisSensitivity * dt. With a sensitivity of 3
// and a frame of 0.02 s the step is 0.06, so a fresh key press reads 0.06, 0.12 and so on up to 1.
// Letting go eases back to 0 at the same rate.
void Input::UpdateAxes(float dt) {
  auto ease = [&](float current, float raw) {
    if (raw != 0.0f && current != 0.0f && (raw > 0.0f) != (current > 0.0f)) current = 0.0f;  // reversing snaps
    const float step = axisSensitivity * dt;
    // Landing exactly on the target when it is within one step keeps the value from swinging
    // around it.
    if (std::abs(raw - current) <= step) return raw;
    return current + std::copysign(step, raw - current);
  };
  horizontal_ = ease(horizontal_, GetAxisRaw("Horizontal"));
  vertical_ = ease(vertical_, GetAxisRaw("Vertical"));
}

void Input::UpdateTilt(float dt) {
  // A real or injected acceleration takes precedence over the imitation.
  if (hasAccelerometer_ || injectedAcceleration_) return;
  // A desktop has no accelerometer: tilt follows the steering keys or stick instead.
  const float target = GetAxisRaw("Horizontal");
  const float step = keyTiltSpeed * dt;
  // Approaches the target at a fixed rate and stops on it. Unlike the axes, a reversal does not
  // snap to zero first, so the tilt passes through the middle.
  keyTilt_ = std::abs(target - keyTilt_) <= step ? target : keyTilt_ + std::copysign(step, target - keyTilt_);
  acceleration_ = core::Vec3(keyTilt_, 0.0f, -1.0f);
}

int Input::gamepadCount() const {
  return static_cast<int>(std::count_if(pads_.begin(), pads_.end(), [](const Pad& p) { return p.connected; }));
}

// A pad number out of range or Count reads as not pressed, and a disconnected slot does too
// because its state is reset.
bool Input::GetGamepadButton(GamepadButton b, int pad) const {
  if (pad < 0 || pad >= kMaxGamepads || b == GamepadButton::Count) return false;
  return pads_[static_cast<size_t>(pad)].held[static_cast<size_t>(b)];
}

bool Input::GetGamepadButtonDown(GamepadButton b, int pad) const {
  if (pad < 0 || pad >= kMaxGamepads || b == GamepadButton::Count) return false;
  return pads_[static_cast<size_t>(pad)].down[static_cast<size_t>(b)];
}

// Returns the value without a dead zone; GetAxisRaw() applies that itself.
float Input::GetGamepadAxis(GamepadAxis a, int pad) const {
  if (pad < 0 || pad >= kMaxGamepads || a == GamepadAxis::Count) return 0.0f;
  return pads_[static_cast<size_t>(pad)].axes[static_cast<size_t>(a)];
}

// `rect` is x, y of the lower left corner, then width and height, in pixels. SDL wants the top
// left in window points: with a height of 1000, y = 100, a field 40 high and 2 pixels per point,
// the top is (1000 - 100 - 40) / 2 = 430. The flag is set even without video.
void Input::StartTextInput(core::Vec4 rect) {
  textInput_ = true;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  const float ppp = Screen::PixelsPerPoint();
  SDL_Rect r{static_cast<int>(rect.x / ppp),
             static_cast<int>((static_cast<float>(Screen::Height()) - rect.y - rect.w) / ppp),
             static_cast<int>(rect.z / ppp), static_cast<int>(rect.w / ppp)};
  SDL_SetTextInputRect(&r);  // the IME candidate list opens beside the field
  SDL_StartTextInput();
}

void Input::StopTextInput() {
  textInput_ = false;
  // An unfinished composition is dropped, so it cannot show up in the next field.
  composition_.clear();
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_StopTextInput();
}

// Like the other Inject calls, this just queues; the state changes inside a later PollInput().
// `frames` is how many polls the event sits out before it is applied.
void Input::InjectKey(Key key, bool down, int frames) {
  queue_.push_back({EventKind::Key, static_cast<int>(key), 0, down, {}, {}, frames});
}
void Input::InjectMouseMove(core::Vec2 p, int frames) {
  queue_.push_back({EventKind::MouseMove, 0, 0, false, {p, 0}, {}, frames});
}
void Input::InjectMouseButton(int button, bool down, int frames) {
  queue_.push_back({EventKind::MouseButton, button, 0, down, {}, {}, frames});
}
void Input::InjectScroll(core::Vec2 d, int frames) {
  queue_.push_back({EventKind::Scroll, 0, 0, false, {d, 0}, {}, frames});
}
// The phase travels in `b` and the position in the first two parts of `v`, where Apply() reads
// them back.
void Input::InjectTouch(int finger, TouchPhase phase, core::Vec2 p, int frames) {
  queue_.push_back({EventKind::Touch, finger, static_cast<int>(phase), false, {p, 0}, {}, frames});
}
void Input::InjectText(std::string text, int frames) {
  queue_.push_back({EventKind::Text, 0, 0, false, {}, std::move(text), frames});
}
void Input::InjectComposition(std::string text, int frames) {
  queue_.push_back({EventKind::Composition, 0, 0, false, {}, std::move(text), frames});
}
void Input::InjectGamepad(int pad, bool connected, int frames) {
  queue_.push_back({EventKind::PadConnect, pad, 0, connected, {}, {}, frames});
}
void Input::InjectGamepadButton(int pad, GamepadButton b, bool down, int frames) {
  queue_.push_back({EventKind::PadButton, pad, static_cast<int>(b), down, {}, {}, frames});
}
// The value travels in v.x and is clamped to -1..1 when applied.
void Input::InjectGamepadAxis(int pad, GamepadAxis a, float value, int frames) {
  queue_.push_back({EventKind::PadAxis, pad, static_cast<int>(a), false, {value, 0, 0}, {}, frames});
}
void Input::InjectAcceleration(core::Vec3 g, int frames) {
  queue_.push_back({EventKind::Accel, 0, 0, false, g, {}, frames});
}
// The move is queued ahead of the press so that the press lands at the new position. The release
// waits one extra poll, put back by the first and applied by the second.
void Input::InjectClick(core::Vec2 position) {
  InjectMouseMove(position);
  InjectMouseButton(0, true);
  InjectMouseButton(0, false, 1);
}

}  // namespace engine
