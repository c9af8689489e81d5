/*
 * Gathers touch, keyboard and gamepad input into a few public values each frame and draws the
 * HUD's needles, texts and crash word. It only reads the car; CarPlayer takes the values from here
 * and writes them into the controller. Setup binds a car, and SetupControls then finds the buttons
 * by name for the saved steering choice. When that choice changes, ReloadControls repeats this at
 * once or, on an inactive HUD, leaves it to the next OnEnable. OnFrame starts from the touch
 * values, lets ReadDesktopInputs raise or replace them, and ends with UpdateDisplay.
 */
#include "vehicle/MobileControls.h"

#include <algorithm>
#include <cmath>

#include "camera/PlayerCameraManager.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/scene/Clock.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIFadeGroup.h"
#include "engine/ui/UIText.h"
#include "menu/UICarPart.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/SteeringTilt.h"
#include "vehicle/UIButton.h"
#include "vehicle/UISteeringWheel.h"

namespace game {
namespace {

constexpr std::string_view kTemplate = "UI/MobileControls";
constexpr float kCrashShowSeconds = 1.0f;  // the crash words stay opaque this long
constexpr float kCrashFadeRate = 5.0f;     // then fade out at this alpha per second (0.2 s)
constexpr float kStickDeadZone = 0.1f;     // gamepad stick travel ignored round the centre
// Keys are all or nothing, a stick is not: a held key pushes its control towards full at a
// thumb's pace and, let go, the control springs back faster. The steering keys also reach
// less far with speed, as a driver's hands do, so a tap at speed is a small correction.
constexpr float kKeyPushRate = 2.5f;         // per second: full in 0.4 s
constexpr float kKeyReleaseRate = 6.0f;      // per second, also through the centre when reversing
constexpr float kKeySteerHalfReach = 60.0f;  // km/h at which the steering keys reach half way

// The control's next value with its keys asking for `target` (-1, 0 or 1).
float KeyRamp(float value, float target, float dt) {
  // Pushing means moving further out on the same side, or out from 0. From 0.5 with target -1 the
  // product is negative, so the faster release rate applies until the centre is crossed. In a
  // frame of 0.02 s a push moves 0.05 and a release 0.12.
  const bool pushing = std::abs(target) > std::abs(value) && value * target >= 0.0f;
  return core::MoveTowards(value, target, (pushing ? kKeyPushRate : kKeyReleaseRate) * dt);
}

// How far full steering-key travel turns the wheel at `kmh`, as a share of full lock.
float KeySteerReach(float kmh) {
  // Gives 1 at rest, 0.8 at 30 km/h, 0.5 at 60 and 0.2 at 120.
  const float u = kmh / kKeySteerHalfReach;
  return 1.0f / (1.0f + u * u);
}

// Depth first, with a parent before its children; among objects of the same name the first in that
// order wins.
engine::Entity* FindByName(engine::Transform& t, std::string_view name) {
  if (t.entity().name() == name) return &t.entity();
  for (engine::Transform* child : t.children()) {
    if (engine::Entity* e = FindByName(*child, name)) return e;
  }
  return nullptr;
}

// Keeps the x and y angles as they are. A null entity is accepted, so callers can pass an empty
// reference's result.
void SetZRotation(engine::Entity* e, float degrees) {
  if (e == nullptr) return;
  core::Vec3 euler = e->transform().localEulerAngles();
  euler.z = degrees;
  e->transform().SetLocalEulerAngles(euler);
}

}  // namespace

MobileControls* MobileControls::Spawn(engine::Scene& scene) {
  std::string whyNot;
  const auto tmpl = engine::Resources::TryLoad<engine::EntityTemplate>(kTemplate, &whyNot);
  if (!tmpl) {
    core::Log::Error("MobileControls: cannot load the HUD template " + std::string(kTemplate) + ": " + whyNot);
    return nullptr;
  }
  // Clone takes no scene and builds into the current one, so a request for another scene is
  // refused instead of putting the HUD in the wrong place.
  if (engine::Scene::Current() != &scene) {
    core::Log::Error("MobileControls: the HUD can only be made in the current scene");
    return nullptr;
  }
  engine::Entity* hud = engine::Clone(*tmpl);
  MobileControls* controls = hud != nullptr ? hud->GetComponentInChildren<MobileControls>(true) : nullptr;
  if (controls == nullptr)
    core::Log::Error("MobileControls: the HUD template " + std::string(kTemplate) + " has no MobileControls");
  return controls;
}

void MobileControls::OnCreate() { SetInstance(this); }

void MobileControls::OnDestroy() {
  // The listener captures this, so it is removed in case the button lives longer. An id of 0 is
  // treated as no listener.
  if (engine::UIButton* b = cameraButton.get(); b != nullptr && cameraListener_ != 0)
    b->onClick.Remove(cameraListener_);
  ClearInstance(this);
}

void MobileControls::OnBegin() {
  if (engine::UIButton* b = cameraButton.get()) cameraListener_ = b->onClick.Add([this] { CycleCameras(); });
}

void MobileControls::OnEnable() {
  if (reloadControls) SetupControls();
}

// Without this the last gas or steering would stay set for whoever reads the inputs while the HUD
// is off.
void MobileControls::OnDisable() { ClearInputs(); }

void MobileControls::ClearInputs() {
  steerInput = powerInput = brakeInput = boostInput = handbrakeInput = 0.0f;
  // The key ramps are zeroed too, or the next frame would start from the old key travel.
  keySteer_ = keyGas_ = keyBrake_ = 0.0f;
}

// Toggle and Disable switch this object, so whatever lies beside MobileControls under the same
// parent goes with it.
engine::Entity& MobileControls::HudRoot() const {
  engine::Transform* parent = transform().parent();
  return parent != nullptr ? parent->entity() : entity();
}

// The search starts at the top of the hierarchy, which may lie above HudRoot.
engine::Entity* MobileControls::FindInHud(std::string_view name) const { return FindByName(transform().root(), name); }

UIButton* MobileControls::ButtonNamed(std::string_view name) const {
  engine::Entity* e = FindInHud(name);
  UIButton* b = e != nullptr ? e->GetComponent<UIButton>() : nullptr;
  if (b == nullptr) core::Log::Warning("MobileControls: no hold button named '" + std::string(name) + "'");
  return b;
}

void MobileControls::Setup(Mox_CarControllerV3* c) {
  car = c;
  SetupControls();
}

void MobileControls::SetupControls() {
  reloadControls = false;
  steering = Serialization::GetInt(SaveKeys::kSteering, SaveKeys::kDefaultSteering);
  steerType = static_cast<SteerType>(steering);
  // All groups go off first, so at most the chosen one is left showing. A saved value outside the
  // list leaves none and only logs a warning.
  for (auto& group : steeringControls) {
    if (engine::Entity* g = group.get()) g->SetActive(false);
  }
  if (steering >= 0 && steering < static_cast<int>(steeringControls.size())) {
    if (engine::Entity* g = steeringControls[static_cast<size_t>(steering)].get()) g->SetActive(true);
  } else {
    core::Log::Warning("MobileControls: no steering controls for the saved choice " + std::to_string(steering));
  }
  // Both start out shown. Once a car is bound, its nitro purchase decides further down, and a car
  // without a CarInfo counts as not having bought it.
  if (engine::Entity* p = pnlBoostMeter.get()) p->SetActive(true);
  if (engine::Entity* n = nitro.get()) n->SetActive(true);

  accelerate = ButtonNamed("Accelerate_UI");
  brake = ButtonNamed("Brake_UI");
  boost = ButtonNamed("Nitro_UI");
  // Only the chosen type's references are refreshed, since TouchSteerValue reads no others. Tilt
  // needs none, as it works from the device's acceleration.
  if (steerType == SteerType::Wheel) {
    engine::Entity* w = FindInHud("SteeringWheel");
    wheel = w != nullptr ? w->GetComponentInChildren<UISteeringWheel>(true) : nullptr;
    if (!wheel) wheel = scene().FindFirstOfType<UISteeringWheel>(true);
  } else if (steerType == SteerType::TouchSteer) {
    right = ButtonNamed("TurnRight");
    left = ButtonNamed("TurnLeft");
  }

  if (Mox_CarControllerV3* c = car.get()) {
    const CarInfo* info = c->GetComponent<CarInfo>();
    const bool nitroBought = info != nullptr && info->NitroUnlocked();
    if (engine::Entity* n = nitro.get()) n->SetActive(nitroBought);
    if (engine::Entity* p = pnlBoostMeter.get()) p->SetActive(nitroBought);
  }

  // Clears a crash word still on screen, so a newly bound car does not begin with the last one's.
  if (engine::UIText* t = txtCrash.get()) t->SetText("");
  if (engine::UIFadeGroup* g = cGrpCrash.get()) g->alpha = 0.0f;
  timerCrash = 0.0f;
}

void MobileControls::Toggle(bool show, Mox_CarControllerV3* c) {
  // Switching the root on may already run SetupControls through OnEnable, still with the old car;
  // the call below, after the assignment, settles things for c.
  HudRoot().SetActive(show);
  if (show) {
    car = c;
    SetupControls();
  }
}

void MobileControls::ReloadControls() {
  if (entity().activeInHierarchy()) {
    SetupControls();
  } else {
    reloadControls = true;
  }
}

void MobileControls::Disable() { HudRoot().SetActive(false); }

void MobileControls::CycleCameras() {
  PlayerCameraManager* cameras = PlayerCameraManager::I();
  if (cameras == nullptr) {
    core::Log::Warning("MobileControls: no player camera rig to cycle");
    return;
  }
  cameras->CycleCameras();
}

// A second crash replaces the word and starts its time afresh.
void MobileControls::CrashPopup(const std::string& s) {
  if (engine::UIText* t = txtCrash.get()) t->SetText(s);
  if (engine::UIFadeGroup* g = cGrpCrash.get()) g->alpha = 1.0f;
  timerCrash = kCrashShowSeconds;
}

float MobileControls::TouchSteerValue() {
  switch (steerType) {
    case SteerType::TouchSteer: {
      UIButton* l = left.get();
      UIButton* r = right.get();
      // Left is tested first, so with both buttons held the car turns left.
      if (l != nullptr && l->buttonPressed) return -l->inputValue;
      if (r != nullptr && r->buttonPressed) return r->inputValue;
      return 0.0f;
    }
    case SteerType::Wheel: return wheel ? wheel->steerInput : 0.0f;
    case SteerType::TiltToSteer: {
      return TiltSteer(accel, engine::Input::Current().acceleration(), filter, clock().deltaTime);
    }
  }
  return 0.0f;
}

// Arrows/WASD, Shift nitro, Space handbrake; a gamepad's left stick, triggers, A or the
// right shoulder for nitro and X for the handbrake. B and Escape stay the back key.
void MobileControls::ReadDesktopInputs(float& power, float& brakeValue, float& steer, float& boostValue,
                                       float& handbrake) {
  engine::Input& in = engine::Input::Current();
  using engine::Key;
  const float dt = clock().deltaTime;
  auto held = [&](Key a, Key b) { return in.GetKey(a) || in.GetKey(b) ? 1.0f : 0.0f; };
  keyGas_ = KeyRamp(keyGas_, held(Key::W, Key::UpArrow), dt);
  keyBrake_ = KeyRamp(keyBrake_, held(Key::S, Key::DownArrow), dt);
  // Opposite keys cancel out: with both held the target is 0 and the control springs back to the
  // centre.
  keySteer_ = KeyRamp(keySteer_, held(Key::D, Key::RightArrow) - held(Key::A, Key::LeftArrow), dt);
  // Gas and brake held together: the brake wins where the car reads them.
  power = std::max(power, keyGas_);
  // Gas and brake take the stronger of touch and key, so an idle keyboard does not cancel a touch
  // button.
  brakeValue = std::max(brakeValue, keyBrake_);
  const Mox_CarControllerV3* c = car.get();
  // Keys replace the touch steering only while their ramp is off centre. A ramp of 0.5 at 60 km/h
  // steers 0.25; without a car the speed counts as 0 and the reach is full.
  if (keySteer_ != 0.0f) steer = keySteer_ * KeySteerReach(c != nullptr ? std::abs(c->speed) : 0.0f);
  // A HUD with no nitro object counts as offering nitro. Otherwise the object must be showing,
  // which SetupControls ties to the purchase.
  const bool nitroOffered = nitro.get() == nullptr || nitro->activeInHierarchy();
  const bool shift = in.GetKey(Key::LeftShift) || in.GetKey(Key::RightShift);
  bool pad = false;
  bool padNitro = false;
  if (in.gamepadCount() > 0) {
    using engine::GamepadAxis;
    using engine::GamepadButton;
    power = std::max(power, in.GetGamepadAxis(GamepadAxis::RightTrigger));
    // Braking by trigger or stick is a switch, full beyond 0.1 of travel, whereas the gas keeps
    // its analogue value.
    if (in.GetGamepadAxis(GamepadAxis::LeftTrigger) > kStickDeadZone) brakeValue = 1.0f;
    const float stickY = in.GetGamepadAxis(GamepadAxis::LeftY);  // up drives, down brakes
    if (stickY > kStickDeadZone) power = std::max(power, stickY);
    if (stickY < -kStickDeadZone) brakeValue = 1.0f;
    const float stick = in.GetGamepadAxis(GamepadAxis::LeftX);
    // Read after the keys, so a deflected stick overrides them. Unlike theirs, its reach does not
    // shrink with speed.
    if (std::abs(stick) > kStickDeadZone) steer = std::clamp(stick, -1.0f, 1.0f);
    padNitro = in.GetGamepadButton(GamepadButton::A) || in.GetGamepadButton(GamepadButton::RightShoulder);
    pad = in.GetGamepadButton(GamepadButton::X);
  }
  if ((shift || padNitro) && nitroOffered) {
    boostValue = 1.0f;
    power = 1.0f;  // the nitro button accelerates too
  }
  if (in.GetKey(Key::Space) || pad) handbrake = 1.0f;
}

void MobileControls::OnFrame() {
  UIButton* acc = accelerate.get();
  UIButton* brk = brake.get();
  UIButton* nos = boost.get();
  // A button hidden while pressed may still be marked as pressed, so it must also be active to
  // count.
  const bool nitroHeld = nos != nullptr && nos->buttonPressed && nos->entity().activeInHierarchy();
  float power = (acc != nullptr && acc->buttonPressed) || nitroHeld ? 1.0f : 0.0f;
  float brakeValue = brk != nullptr && brk->buttonPressed ? 1.0f : 0.0f;
  float steer = TouchSteerValue();
  float boostValue = nitroHeld ? 1.0f : 0.0f;
  float handbrake = 0.0f;
  if (useKeyboard) ReadDesktopInputs(power, brakeValue, steer, boostValue, handbrake);
  // The inputs are assigned anew each frame, so a released button falls to 0 without a call to
  // ClearInputs.
  powerInput = power;
  brakeInput = brakeValue;
  steerInput = steer;
  boostInput = boostValue;
  handbrakeInput = handbrake;
  UpdateDisplay();
}

void MobileControls::UpdateDisplay() {
  const float dt = clock().deltaTime;
  timerCrash -= dt;
  // Comes before the car test below, so the word fades even with no car bound.
  if (timerCrash <= 0.0f) {
    if (engine::UIFadeGroup* g = cGrpCrash.get()) g->alpha = core::MoveTowards(g->alpha, 0.0f, kCrashFadeRate * dt);
  }
  Mox_CarControllerV3* c = car.get();
  if (c == nullptr) return;
  // A maximum of 0 is taken as 1, which keeps the divisions below valid.
  const float full = speedoMeterMax != 0.0f ? speedoMeterMax : 1.0f;
  if (engine::Entity* n = needle.get()) {
    // The absolute speed makes the needle rise in reverse as well: with a maximum of 200, a speed
    // of 50 either way puts it a quarter of the way between the two angles.
    SetZRotation(n, core::Lerp(minNeedleAngle, maxNeedleAngle, std::abs(c->speed) / full));
    // A curve without keys leaves the needle at its full length, scale 1.
    const float s = lengthScale.keys().empty() ? 1.0f : lengthScale.Evaluate(c->speed / full);
    n->transform().SetLocalScale(core::Vec3(s));
  }
  // Without useNOS the boost needle stays where it was. A boostMax of 0 reads as empty.
  if (c->useNOS) {
    const float fill = c->boostMax != 0.0f ? c->boostCur / c->boostMax : 0.0f;
    SetZRotation(boostNeedle.get(), core::Lerp(boostNeedleAngles.x, boostNeedleAngles.y, fill));
  }
  // currentGear counts from 0, so gear 0 is shown as 1.
  if (engine::UIText* t = currentGear.get()) t->SetText(std::to_string(c->currentGear + 1) + " 档");
  // The cast drops the fraction instead of rounding: 87.9 shows as 87, and -12.4 in reverse as
  // -12.
  if (engine::UIText* t = currentSpeed.get()) t->SetText(std::to_string(static_cast<int>(c->speed)) + " 码");
}

VAROKETT_COMPONENT(MobileControls);

}  // namespace game
