/*
 * Feeds injected touches, keys, gamepad and tilt into the driving HUD and reads the result from
 * the car controller, then goes the other way: speed, nitro reserve, crash words and part damage
 * set on the car or HUD must show in its pictures. The tests go through a real layout, since
 * touches are aimed at the screen rectangles of named HUD objects. Injected input reaches the car
 * when the world is stepped, hence the short advances before the checks. Tests that build several
 * cars in a loop destroy the HUD and car at the end of each round.
 */
#include "vehicle/MobileControls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CarFixture.h"
#include "camera/PlayerCameraManager.h"
#include "damage/CarPart.h"
#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIFadeGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UIText.h"
#include "menu/UICarPart.h"
#include "support/TempStore.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/UIButton.h"
#include "vehicle/UISteeringWheel.h"

namespace game {
namespace {

using engine::Key;

// The shipped HUD template on the headless 1280x720 screen, driving a code-built car.
class Hud : public test::CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    Floor("Asphalt");
  }

  // Saves the steering method, spawns the HUD and a car with a CarPlayer, and sets it up.
  void Start(SteerType steer = SteerType::TouchSteer, bool nitroBought = true) {
    // Saved before the spawn so that the HUD comes up with this method; a change made later needs
    // ReloadControls.
    Serialization::SetInt(SaveKeys::kSteering, static_cast<int>(steer));
    car = &Car();
    auto& info = car->entity().AddComponent<CarInfo>();
    // The save slot is set before the unlock, and the nitro test clears the purchase under the
    // same number.
    info.saveID = 3;
    if (nitroBought) info.NitroUnlock();
    player = &EnsureCarPlayer(car->entity());
    hud = MobileControls::Spawn(world.scene());
    ASSERT_NE(hud, nullptr);
    hud->Setup(car);
    world.Advance(1);
    // Where a frame would draw the HUD, which the touches below aim at (and the wheel
    // measures itself by in the next frame).
    world.scene().GetSystem<engine::UISystem>()->Layout(engine::Screen::Width(), engine::Screen::Height());
    world.Advance(1);
  }

  engine::Entity& Named(const std::string& name) {
    engine::Transform* t = hud->transform().Find(name);
    if (t == nullptr) {
      // Records a failure without stopping the test, and hands back the HUD's own entity so that
      // the caller still has a valid reference.
      ADD_FAILURE() << "no HUD object " << name;
      return hud->entity();
    }
    return t->entity();
  }
  core::Vec2 Centre(const std::string& name) {
    return Named(name).GetComponent<engine::UIRect>()->screenRect().center();
  }
  engine::Input& input() { return engine::Input::Current(); }

  void Touch(int finger, const std::string& button) {
    // A finger keeps its number from Began to Ended, so Touch and Lift must be called with the
    // same one.
    input().InjectTouch(finger, engine::TouchPhase::Began, Centre(button));
  }
  void Lift(int finger, const std::string& button) {
    input().InjectTouch(finger, engine::TouchPhase::Ended, Centre(button));
  }

  testsupport::TempStore store;
  Mox_CarControllerV3* car = nullptr;
  CarPlayer* player = nullptr;
  MobileControls* hud = nullptr;
};

TEST_F(Hud, ButtonsReachTheCarWithBrakeWinningAndNitroAccelerating) {
  struct Case {
    std::vector<std::string> held;
    float gas, brake, boost;
  };
  // Boost rests at 1, so 1 means no nitro. In the second row both pedals are held and the brake
  // takes the gas away; in the third, nitro alone gives full gas. The empty last row shows that
  // nothing sticks from the rows before.
  const Case cases[] = {
      {{"Accelerate_UI"}, 1.0f, 0.0f, 1.0f},
      {{"Accelerate_UI", "Brake_UI"}, 0.0f, 1.0f, 1.0f},
      {{"NitroGroup/Nitro_UI"}, 1.0f, 0.0f, kNitroBoostInput},
      {{"Brake_UI"}, 0.0f, 1.0f, 1.0f},
      {{}, 0.0f, 0.0f, 1.0f},
  };
  Start();
  for (const Case& c : cases) {
    std::string what;
    for (size_t i = 0; i < c.held.size(); ++i) {
      // The index serves as the finger number, so two buttons in one row are two separate touches.
      Touch(static_cast<int>(i), c.held[i]);
      what += c.held[i] + " ";
    }
    world.Advance(2);
    EXPECT_FLOAT_EQ(car->gasInput, c.gas) << what;
    EXPECT_FLOAT_EQ(car->brakeInput, c.brake) << what;
    EXPECT_FLOAT_EQ(car->boostInput, c.boost) << what;
    EXPECT_FLOAT_EQ(car->handbrakeInput, 0.0f) << what;
    // Lifted and stepped before the next row, which would otherwise start with these buttons still
    // held.
    for (size_t i = 0; i < c.held.size(); ++i) Lift(static_cast<int>(i), c.held[i]);
    world.Advance(2);
  }
}

TEST_F(Hud, SlidingOffAButtonLetsGo) {
  Start();
  Touch(0, "Accelerate_UI");
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 1.0f);
  auto* picture = Named("Accelerate_UI").GetComponent<engine::UIImage>();
  EXPECT_EQ(picture->stateTint, hud->accelerate->pressedTint);  // shown pressed
  // The middle of the 1280x720 screen, off the pedal. The finger moves but stays down, so the
  // release comes from leaving the button.
  input().InjectTouch(0, engine::TouchPhase::Moved, {640, 360});
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 0.0f);
  EXPECT_EQ(picture->stateTint, engine::Color::White());
}

TEST_F(Hud, NitroButtonAndGaugeOnlyWhenBought) {
  for (const bool bought : {false, true}) {
    Start(SteerType::TouchSteer, bought);
    EXPECT_EQ(hud->nitro->activeInHierarchy(), bought);
    EXPECT_EQ(hud->pnlBoostMeter->activeInHierarchy(), bought);
    // Shift asks for nitro only where the button exists.
    input().InjectKey(engine::Key::LeftShift, true);
    world.Advance(2);
    EXPECT_FLOAT_EQ(car->boostInput, bought ? kNitroBoostInput : 1.0f) << bought;
    input().InjectKey(engine::Key::LeftShift, false);
    world.Advance(1);
    // The purchase is a saved value and would outlive the car, so it is cleared along with the HUD
    // and the car to give each round a fresh start.
    Serialization::DeleteKey(SaveKeys::CarNitro(3));
    world.scene().DestroyNow(hud->HudRoot());
    world.scene().DestroyNow(car->entity());
  }
}

TEST_F(Hud, TouchSteeringRampsInTwoThirdsOfASecondAndDropsAtOnce) {
  Start(SteerType::TouchSteer);
  Touch(0, "SteeringButtons/TurnLeft");
  // Full lock in two thirds of a second is 1.5 per second, so a third of a second gives 0.5. One
  // 0.02 s step is worth 0.03, which the tolerance covers.
  world.AdvanceSeconds(1.0 / 3.0);
  EXPECT_NEAR(car->steerInput, -0.5f, 0.04f);
  // 0.73 s in total, past the end of the ramp, so the value must have stopped at exactly -1.
  world.AdvanceSeconds(0.4);
  EXPECT_FLOAT_EQ(car->steerInput, -1.0f);
  Lift(0, "SteeringButtons/TurnLeft");
  world.Advance(1);
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);
  Touch(0, "SteeringButtons/TurnRight");
  world.AdvanceSeconds(0.7);
  EXPECT_FLOAT_EQ(car->steerInput, 1.0f);
}

TEST_F(Hud, WheelFollowsTheFingerAndSpringsBack) {
  Start(SteerType::Wheel);
  UISteeringWheel* wheel = hud->wheel.get();
  ASSERT_NE(wheel, nullptr);
  const core::Vec2 c = wheel->wheelCenter;

  // Within 20 px of the centre a finger does not turn the wheel.
  input().InjectTouch(0, engine::TouchPhase::Began, c + core::Vec2(0, 15));
  world.Advance(1);
  // The finger goes from the top to the right, a quarter turn, yet only 15 px out: the wheel
  // counts as held but its angle stays 0.
  input().InjectTouch(0, engine::TouchPhase::Moved, c + core::Vec2(15, 0));
  world.Advance(1);
  EXPECT_TRUE(wheel->wheelBeingHeld);
  EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
  input().InjectTouch(0, engine::TouchPhase::Ended, c + core::Vec2(15, 0));
  world.Advance(1);

  // A quarter turn clockwise from the top steers right.
  input().InjectTouch(0, engine::TouchPhase::Began, c + core::Vec2(0, 100));
  world.Advance(1);
  // A halfway point at 45 degrees, also 100 px from the centre, so the turn arrives as two moves
  // of 45 degrees.
  input().InjectTouch(0, engine::TouchPhase::Moved, c + core::Vec2(70.7f, 70.7f));
  world.Advance(1);
  input().InjectTouch(0, engine::TouchPhase::Moved, c + core::Vec2(100, 0));
  world.Advance(1);
  EXPECT_NEAR(wheel->wheelAngle, -90.0f, 0.5f);
  // Clockwise angles are negative and 500 degrees is full lock, so -90 degrees steers 0.18 to the
  // right.
  EXPECT_NEAR(car->steerInput, 90.0f / 500.0f, 0.002f);
  input().InjectTouch(0, engine::TouchPhase::Ended, c + core::Vec2(100, 0));
  world.Advance(1);

  // A finger sliding onto the wheel from outside grips it where it lands.
  input().InjectTouch(0, engine::TouchPhase::Began, c + core::Vec2(-400, 0));
  world.Advance(1);
  // The wheel is still springing back from the last turn, about 4 degrees a step. An unchanged
  // angle after the next step therefore shows both that the grip stops the return and that landing
  // on the wheel adds no turn.
  const float before = wheel->wheelAngle;
  input().InjectTouch(0, engine::TouchPhase::Moved, c + core::Vec2(-70.7f, -70.7f));
  world.Advance(1);
  EXPECT_TRUE(wheel->wheelBeingHeld);
  EXPECT_FLOAT_EQ(wheel->wheelAngle, before);
  input().InjectTouch(0, engine::TouchPhase::Ended, c + core::Vec2(-70.7f, -70.7f));
  world.Advance(1);

  // Turned 250 degrees anticlockwise: half lock to the left; let go, centred in 1.25 s.
  wheel->wheelAngle = 250.0f;
  // A step of zero length updates the steering without any spring back, so the return below starts
  // from the full 250 degrees.
  world.Advance(1, 0.0f);
  EXPECT_FLOAT_EQ(wheel->steerInput, -0.5f);
  // The wheel returns at 200 degrees a second: 50 steps of 0.02 s take it from 250 to 50, and 12
  // more take off another 48.
  world.Advance(50);  // 1 s
  EXPECT_NEAR(wheel->wheelAngle, 50.0f, 0.01f);
  world.Advance(12);  // 1.24 s
  EXPECT_NEAR(wheel->wheelAngle, 2.0f, 0.01f);
  // Two degrees are left and a step is worth four, so the wheel has to stop at 0 and not swing
  // past it.
  world.Advance(1);  // 1.26 s
  EXPECT_FLOAT_EQ(wheel->wheelAngle, 0.0f);
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);
}

TEST_F(Hud, SpeedometerPinsAtFullScaleAndShowsTheSpeedAndGear) {
  Start();
  world.SetTimeScale(0.0f);  // no physics steps: the read-outs show the speed set here
  struct Case {
    float speed;
    float needle;
    const char* text;
  };
  // The needle stands at speed minus 20 degrees, up to 240: 120 gives 100, while 300 is held at
  // 220. The text is not capped and still shows 300.
  for (const Case c : {Case{0.0f, -20.0f, "0 码"}, Case{120.0f, 100.0f, "120 码"}, Case{300.0f, 220.0f, "300 码"}}) {
    car->speed = c.speed;
    car->currentGear = 2;
    world.Advance(1);
    const float z = hud->needle->transform().localEulerAngles().z;
    // Euler angles may come back a full turn away, such as 340 for -20; the remainder makes both
    // count as equal.
    EXPECT_NEAR(std::remainder(z - c.needle, 360.0f), 0.0f, 0.01f) << c.speed;
    EXPECT_FLOAT_EQ(hud->needle->transform().localScale().x, hud->lengthScale.Evaluate(c.speed / 240.0f));
    EXPECT_EQ(hud->currentSpeed->text, c.text);
    // Gears count from 0 on the car and from 1 on the dial, so gear 2 reads as 3.
    EXPECT_EQ(hud->currentGear->text, "3 档");
  }
}

TEST_F(Hud, NitroGaugeFollowsTheReserve) {
  Start();
  world.SetTimeScale(0.0f);
  car->useNOS = true;
  car->boostCur = car->boostMax / 3.0f;
  world.Advance(1);
  EXPECT_NEAR(std::remainder(hud->boostNeedle->transform().localEulerAngles().z + 90.0f, 360.0f), 0.0f, 0.01f);
}

TEST_F(Hud, SteeringChosenWhileHiddenTakesEffectWhenShown) {
  Start(SteerType::TouchSteer);
  EXPECT_TRUE(Named("SteeringButtons").activeSelf());
  hud->Disable();
  Serialization::SetInt(SaveKeys::kSteering, static_cast<int>(SteerType::Wheel));
  hud->ReloadControls();
  EXPECT_TRUE(hud->reloadControls);
  EXPECT_TRUE(Named("SteeringButtons").activeSelf());  // unchanged while hidden
  // Showing the HUD applies the waiting change at once: the checks below follow without a step.
  hud->HudRoot().SetActive(true);
  EXPECT_EQ(hud->steerType, SteerType::Wheel);
  EXPECT_FALSE(Named("SteeringButtons").activeSelf());
  EXPECT_TRUE(Named("SteeringWheel").activeSelf());
  EXPECT_FALSE(hud->reloadControls);
}

TEST_F(Hud, HiddenHudSendsNothing) {
  Start();
  Touch(0, "Accelerate_UI");
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 1.0f);
  hud->Disable();
  // The finger is still down on the pedal, so the gas drops because the HUD is hidden and not
  // because of a release.
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 0.0f);
}

TEST_F(Hud, TiltSteersByTheSmoothedSidewaysAcceleration) {
  Start(SteerType::TiltToSteer);
  input().InjectAcceleration({0.5f, 0.0f, -0.85f});
  // The reading is smoothed, so it needs time to settle near 0.5.
  world.AdvanceSeconds(2.0);
  EXPECT_NEAR(car->steerInput, 0.5f, 0.01f);
  input().InjectAcceleration({3.0f, 0.0f, 0.0f});  // a shake: limited to full lock
  world.AdvanceSeconds(2.0);
  EXPECT_NEAR(car->steerInput, 1.0f, 1e-4f);
}

TEST_F(Hud, KeyboardDrivesThroughTheSameRules) {
  Start();
  input().InjectKey(engine::Key::W, true);
  input().InjectKey(engine::Key::Space, true);
  world.AdvanceSeconds(0.5);
  EXPECT_GT(car->gasInput, 0.9f);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
  input().InjectKey(engine::Key::S, true);  // brake wins
  // W is still held. Two steps are enough for the gas to be cut completely, while the brake is
  // still ramping up.
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 0.0f);
  EXPECT_GT(car->brakeInput, 0.0f);  // pressing in, as a pedal would
  EXPECT_LT(car->brakeInput, 0.5f);
  world.AdvanceSeconds(0.5);
  EXPECT_FLOAT_EQ(car->gasInput, 0.0f);
  EXPECT_FLOAT_EQ(car->brakeInput, 1.0f);
}

// A quick tap on a steering key at speed is a small correction, as a nudge of a stick would
// be: the heading changes by a few degrees and the car stays well within its lane two
// seconds later, yet it does turn.
TEST_F(Hud, SteeringKeyTapAtSpeedIsASmallCorrection) {
  struct Case {
    float kmh;
    Key key;
    float sign;
  };
  // The sign mirrors the left-hand case, so that one set of limits serves both directions.
  const Case cases[] = {{80.0f, Key::D, 1.0f}, {80.0f, Key::LeftArrow, -1.0f}, {140.0f, Key::D, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kmh);
    TestCarOptions o;
    // The top speed is the case's speed, so with W held the car levels off there instead of
    // accelerating through the tap.
    o.maxspeed = c.kmh;
    o.position = {0.0f, 0.6f, -900.0f};
    car = &Car(o);
    EnsureCarPlayer(car->entity());
    hud = MobileControls::Spawn(world.scene());
    ASSERT_NE(hud, nullptr);
    hud->Setup(car);
    world.AdvanceSeconds(1.0);
    input().InjectKey(Key::W, true);
    // Gives up after 1500 steps, 30 s, so that a car that cannot reach the speed fails the checks
    // below instead of looping forever.
    for (int i = 0; i < 50 * 30 && car->speed < c.kmh - 1.0f; ++i) world.Advance(1);
    world.AdvanceSeconds(1.0);
    const core::Vec3 from = car->transform().position();
    const core::Vec3 heading = car->transform().forward();
    input().InjectKey(c.key, true);
    world.AdvanceSeconds(0.2);
    input().InjectKey(c.key, false);
    world.AdvanceSeconds(2.0);
    const core::Vec3 now = car->transform().forward();
    // Signed turn about the vertical axis, from the cross and dot products of the two headings.
    // Starting along +z, a heading of (sin 2°, 0, cos 2°) gives +2 degrees, so right is positive.
    const float turned =
        c.sign * glm::degrees(std::atan2(heading.z * now.x - heading.x * now.z, glm::dot(heading, now)));
    const float aside = c.sign * (car->transform().position().x - from.x);
    EXPECT_GT(turned, 0.5f);
    EXPECT_LT(turned, 4.0f);
    EXPECT_LT(aside, 3.0f);
    EXPECT_GT(car->speed, c.kmh - 10.0f) << "the car is not thrown off its line";
    // W is let go and stepped through before the car is destroyed, so the next case begins without
    // gas.
    input().InjectKey(Key::W, false);
    world.Advance(1);
    world.scene().DestroyNow(hud->HudRoot());
    world.scene().DestroyNow(car->entity());
  }
}

TEST_F(Hud, GamepadTriggersStickAndButtonsDrive) {
  Start();
  using engine::GamepadAxis;
  using engine::GamepadButton;
  input().InjectGamepad(0, true);
  // An analogue trigger goes to the gas as it is, with no ramp like the one the keys have.
  input().InjectGamepadAxis(0, GamepadAxis::RightTrigger, 0.6f);
  input().InjectGamepadAxis(0, GamepadAxis::LeftX, -0.05f);  // inside the dead zone
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 0.6f);
  EXPECT_FLOAT_EQ(car->steerInput, 0.0f);
  input().InjectGamepadAxis(0, GamepadAxis::LeftX, -0.7f);
  input().InjectGamepadButton(0, GamepadButton::A, true);
  input().InjectGamepadButton(0, GamepadButton::X, true);
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 1.0f);  // nitro accelerates fully
  EXPECT_FLOAT_EQ(car->boostInput, kNitroBoostInput);
  EXPECT_FLOAT_EQ(car->handbrakeInput, 1.0f);
  EXPECT_LT(car->steerInput, -0.5f);
  // The right trigger and both buttons are still down, so this shows the brake beating nitro as
  // well as gas.
  input().InjectGamepadAxis(0, GamepadAxis::LeftTrigger, 1.0f);
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 0.0f);
  EXPECT_FLOAT_EQ(car->brakeInput, 1.0f);
}

TEST_F(Hud, CrashWordsShowForASecondThenFade) {
  Start();
  hud->CrashPopup("漂亮!");
  EXPECT_EQ(hud->txtCrash->text, "漂亮!");
  world.AdvanceSeconds(0.9);
  EXPECT_FLOAT_EQ(hud->cGrpCrash->alpha, 1.0f);
  // 1.1 s in, the words are partly faded; by 1.3 s they must be gone, so the fade lasts no more
  // than about 0.3 s.
  world.AdvanceSeconds(0.2);
  EXPECT_GT(hud->cGrpCrash->alpha, 0.0f);
  EXPECT_LT(hud->cGrpCrash->alpha, 1.0f);
  world.AdvanceSeconds(0.2);
  EXPECT_FLOAT_EQ(hud->cGrpCrash->alpha, 0.0f);
}

TEST_F(Hud, DamagedPartsFlashYellowThenShowTheirHealth) {
  Start();
  const auto parts = car->entity().GetComponentsInChildren<CarPart>(true);
  CarPart* body = nullptr;
  for (CarPart* p : parts) body = p->part == CarPart::Part::Body ? p : body;
  ASSERT_NE(body, nullptr);
  UICarPart* icon = hud->carBody.get();
  ASSERT_NE(icon, nullptr);
  // A quarter of the health is lost, so the icon's lasting colour is three quarters of the way
  // from red to white, (1, 0.75, 0.75). The picture itself flashes yellow first and then settles
  // on that colour.
  body->Hit(body->maxHealth * 0.25f, true);
  EXPECT_EQ(icon->img->color, engine::Color::Yellow());
  EXPECT_EQ(icon->color, core::Lerp(engine::Color::Red(), engine::Color::White(), 0.75f));
  world.AdvanceSeconds(5.0);
  EXPECT_TRUE(core::ApproxEqual(icon->img->color, icon->color, 0.01f));
  // More damage than the health that is left. A destroyed part turns black, not the pure red that
  // the blend would give at zero.
  body->Hit(body->maxHealth, true);
  EXPECT_EQ(icon->color, engine::Color::Black());
  // The other pieces are untouched.
  EXPECT_EQ(hud->carEngine->img->color, engine::Color::White());
}

TEST_F(Hud, OnlyTheCarTheHudWasSetUpForTakesItsInputs) {
  Start();
  test::CarWorld::Car({.name = "Other", .position = {10.0f, 0.6f, 0.0f}});
  auto* other = world.scene().Find("Other")->GetComponent<Mox_CarControllerV3>();
  // The other car gets a CarPlayer too, so what sets the two apart is the Setup call on the HUD.
  EnsureCarPlayer(other->entity());
  Touch(0, "Accelerate_UI");
  world.Advance(2);
  EXPECT_FLOAT_EQ(car->gasInput, 1.0f);
  EXPECT_FLOAT_EQ(other->gasInput, 0.0f);
}

TEST_F(Hud, CameraButtonCyclesThePlayerCameras) {
  Start();
  const auto rig = engine::Resources::Load<engine::EntityTemplate>("CameraRig");
  ASSERT_TRUE(rig);
  auto* cameras = engine::Clone(*rig)->GetComponent<PlayerCameraManager>();
  ASSERT_NE(cameras, nullptr);
  cameras->SetPlayerCar(car->entity());
  world.Advance(1);
  input().InjectClick(Centre("CameraButton"));
  // Several steps after a single click: the index must move on by one and stay there, not advance
  // again with each frame.
  world.Advance(3);
  EXPECT_EQ(cameras->cameraIndex, 1);
}

}  // namespace
}  // namespace game
