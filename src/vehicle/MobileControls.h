#pragma once
// The driving HUD of a track scene: accelerate, brake and nitro buttons, one of three
// steering methods (left/right buttons, a drag wheel, tilting the device), the
// speedometer with gear and speed, the nitro gauge, the crash pop-up, the damage diagram
// and the camera button. It publishes the driver's inputs, which the player's CarPlayer
// reads every frame. On a desktop the keyboard and a gamepad feed the same inputs.
#include <string>
#include <vector>

#include "core/Curve.h"
#include "core/Math.h"
#include "engine/data/Fields.h"
#include "engine/scene/Component.h"
#include "engine/scene/Entity.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Singleton.h"

namespace engine {
class Scene;
class UIText;
class UIFadeGroup;
class UIButton;
}  // namespace engine

namespace game {

class Mox_CarControllerV3;
class UIButton;
class UISteeringWheel;
class UICarPart;

enum class SteerType { TouchSteer = 0, Wheel = 1, TiltToSteer = 2 };

class MobileControls : public engine::Component, public engine::SceneSingleton<MobileControls> {
 public:
  static constexpr int kHookOrder = -10;  // after the buttons ramp, before CarPlayer reads

  SteerType steerType = SteerType::TouchSteer;
  std::vector<engine::Ref<engine::Entity>> steeringControls;  // one group per SteerType, by index
  int steering = 0;                                           // the saved steering choice

  engine::Ref<engine::Entity> needle;        // speedometer needle
  float minNeedleAngle = -20.0f;             // needle angle at 0 km/h (deg), typical -20
  float maxNeedleAngle = 220.0f;             // needle angle at speedoMeterMax (deg), typical 220
  float speedoMeterMax = 240.0f;             // speed at full scale (km/h), typical 240
  core::Curve lengthScale;                   // needle scale over speed / speedoMeterMax
  engine::Ref<engine::UIText> currentSpeed;  // "123 码"
  engine::Ref<engine::UIText> currentGear;   // "3 档"

  engine::Ref<engine::Entity> pnlBoostMeter;    // nitro gauge panel
  engine::Ref<engine::Entity> boostNeedle;      // nitro gauge needle
  core::Vec2 boostNeedleAngles{0.0f, -270.0f};  // needle angle empty (x) .. full (y) (deg)
  engine::Ref<engine::Entity> nitro;            // the nitro button's group

  engine::Ref<UICarPart> carBody, carEngine, carWheelFL, carWheelFR, carWheelRL, carWheelRR;  // damage diagram

  engine::Ref<Mox_CarControllerV3> car;  // the player's car
  engine::Ref<UIButton> accelerate, brake, right, left, boost;
  engine::Ref<UISteeringWheel> wheel;
  engine::Ref<engine::UIButton> cameraButton;  // cycles the player cameras when clicked

  core::Vec3 accel{0.0f};  // smoothed device acceleration (g)
  float filter = 5.0f;     // tilt smoothing rate (1/s), typical 5

  engine::Ref<engine::UIText> txtCrash;
  engine::Ref<engine::UIFadeGroup> cGrpCrash;
  float timerCrash = 0.0f;  // seconds the crash text stays opaque
  bool reloadControls = false;

  bool useKeyboard = true;  // the keyboard and a gamepad feed the inputs too (desktop)

  // The published inputs, refreshed every frame.
  float steerInput = 0.0f;      // -1 left .. 1 right
  float powerInput = 0.0f;      // 1 while accelerate or nitro is held
  float brakeInput = 0.0f;      // 1 while brake is held (the brake key ramps to it)
  float boostInput = 0.0f;      // 1 while nitro is held (and offered)
  float handbrakeInput = 0.0f;  // desktop only: Space or gamepad X held (touch has no handbrake)

  template <class V>
  void Visit(V& v) {
    v("steeringControls", steeringControls);
    v("needle", needle);
    v("minNeedleAngle", minNeedleAngle);
    v("maxNeedleAngle", maxNeedleAngle);
    v("speedoMeterMax", speedoMeterMax);
    v("lengthScale", lengthScale);
    v("currentSpeed", currentSpeed);
    v("currentGear", currentGear);
    v("pnlBoostMeter", pnlBoostMeter);
    v("boostNeedle", boostNeedle);
    v("boostNeedleAngles", boostNeedleAngles);
    v("nitro", nitro);
    v("carBody", carBody);
    v("carEngine", carEngine);
    v("carWheelFL", carWheelFL);
    v("carWheelFR", carWheelFR);
    v("carWheelRL", carWheelRL);
    v("carWheelRR", carWheelRR);
    v("cameraButton", cameraButton);
    v("filter", filter);
    v("txtCrash", txtCrash);
    v("cGrpCrash", cGrpCrash);
    v("useKeyboard", useKeyboard);
  }

  void OnCreate() override;
  void OnDestroy() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnBegin() override;
  void OnFrame() override;

  void Setup(Mox_CarControllerV3* c);
  void SetupControls();
  void Toggle(bool show, Mox_CarControllerV3* c);
  void ReloadControls();
  void Disable();
  void CycleCameras();
  void CrashPopup(const std::string& s);

  // Makes the HUD from its template (assets/Templates/UI/MobileControls.json) in the scene;
  // null, with the reason logged, when the template cannot be loaded.
  static MobileControls* Spawn(engine::Scene& scene);

  // The steering value of the chosen method from the on-screen controls alone.
  float TouchSteerValue();
  // The object the whole HUD hangs from (shown and hidden as one).
  engine::Entity& HudRoot() const;

 private:
  engine::Entity* FindInHud(std::string_view name) const;
  UIButton* ButtonNamed(std::string_view name) const;
  void ReadDesktopInputs(float& power, float& brakeValue, float& steer, float& boostValue, float& handbrake);
  void UpdateDisplay();
  void ClearInputs();

  int cameraListener_ = 0;
  // The keyboard's controls as they ramp after the keys (see ReadDesktopInputs).
  float keySteer_ = 0.0f, keyGas_ = 0.0f, keyBrake_ = 0.0f;
};

}  // namespace game

VAROKETT_ENUM_NAMES(game::SteerType, {game::SteerType::TouchSteer, "TouchSteer"}, {game::SteerType::Wheel, "Wheel"},
                    {game::SteerType::TiltToSteer, "TiltToSteer"});
