// The older touch controls kept for development scenes: a button drawn from its texture
// and pressed by touches inside it, arrows that ease a steering value towards half lock,
// and the smoothed tilt.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "vehicle/SteeringArrows.h"
#include "vehicle/SteeringTilt.h"
#include "vehicle/TouchButton.h"

namespace game {
namespace {

// Takes the steering messages the arrows send.
struct SteeringInbox : engine::Component {
  std::vector<float> values;
  void OnCreate() override {
    ListenMessage("SetSteeringInput",
                  [this](std::string_view argument) { values.push_back(std::stof(std::string(argument))); });
  }
};

TouchButton& Button(engine::TestWorld& w, const char* name, core::Vec2 position, bool withTexture = true) {
  engine::Entity& e = w.Create(name);
  auto& b = e.AddComponent<TouchButton>();
  if (withTexture) b.texture = engine::AssetRef<engine::Texture>("", std::make_shared<engine::Texture>(200, 100));
  b.position = position;
  b.size = 0.25f;
  return b;
}

TEST(TouchButton, IsSizedFromItsTextureDrawnWhereItIsPressedAndPressedOnlyInside) {
  engine::TestWorld w;
  TouchButton& b = Button(w, "Button", {0.1f, 0.9f});
  w.Advance(1);
  const float sw = static_cast<float>(engine::Screen::Width()), sh = static_cast<float>(engine::Screen::Height());
  const float height = 0.25f * sw * 0.5f;  // a 2:1 picture a quarter of the screen wide
  EXPECT_FLOAT_EQ(b.drawRect.x, 0.1f * sw);
  EXPECT_FLOAT_EQ(b.drawRect.y, 0.9f * sh - height);
  EXPECT_FLOAT_EQ(b.drawRect.width, 0.25f * sw);
  EXPECT_FLOAT_EQ(b.drawRect.height, height);
  EXPECT_FLOAT_EQ(b.touchRect.y, sh - b.drawRect.y - height);

  // The picture is laid out on the touch rectangle, over the screen, and takes no pointers.
  w.scene().GetSystem<engine::UISystem>()->Layout(engine::Screen::Width(), engine::Screen::Height());
  const auto pictures = b.entity().GetComponentsInChildren<engine::UIImage>();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0]->texture.get(), b.texture.get());
  EXPECT_FALSE(pictures[0]->raycastTarget);
  const core::Rect laid = pictures[0]->GetComponent<engine::UIRect>()->screenRect();
  EXPECT_NEAR(laid.x, b.touchRect.x, 0.01f);
  EXPECT_NEAR(laid.y, b.touchRect.y, 0.01f);
  EXPECT_NEAR(laid.width, b.touchRect.width, 0.01f);
  EXPECT_NEAR(laid.height, b.touchRect.height, 0.01f);

  const core::Rect& r = b.touchRect;
  struct Case {
    core::Vec2 at;
    bool pressed;
  };
  const Case cases[] = {{{r.x + r.width * 0.5f, r.y + r.height * 0.5f}, true},
                        {{r.x + 1.0f, r.y + r.height - 1.0f}, true},
                        {{r.x, r.y + r.height * 0.5f}, false},  // on the edge is outside
                        {{r.x + r.width * 0.5f, r.y - 2.0f}, false}};
  engine::Input& in = engine::Input::Current();
  for (const Case& c : cases) {
    in.InjectTouch(0, engine::TouchPhase::Began, c.at);
    w.Advance(1);
    EXPECT_EQ(b.pressed, c.pressed) << c.at.x << ", " << c.at.y;
    in.InjectTouch(0, engine::TouchPhase::Ended, c.at);
    w.Advance(2);
    EXPECT_FALSE(b.pressed);
  }

  // A button with no picture draws nothing but still works.
  TouchButton& bare = Button(w, "Bare", {0.6f, 0.5f}, false);
  w.Advance(1);
  EXPECT_TRUE(bare.entity().GetComponentsInChildren<engine::UIImage>().empty());
  EXPECT_FLOAT_EQ(bare.drawRect.height, bare.drawRect.width);  // square without a texture
}

TEST(SteeringArrows, EaseTowardsHalfLockWhileHeldAndTellTheCar) {
  engine::TestWorld w;
  TouchButton& left = Button(w, "Left", {0.0f, 0.3f});
  TouchButton& right = Button(w, "Right", {0.5f, 0.3f});
  engine::Entity& car = w.Create("Car");
  car.SetTag("Car");
  auto& inbox = car.AddComponent<SteeringInbox>();
  auto& arrows = w.Create("Arrows").AddComponent<SteeringArrows>();
  arrows.left = engine::Ref<TouchButton>(&left);
  arrows.right = engine::Ref<TouchButton>(&right);
  w.Advance(1);
  EXPECT_EQ(arrows.car.get(), &car) << "found by its tag";

  engine::Input& in = engine::Input::Current();
  const core::Vec2 onRight(right.touchRect.x + 5.0f, right.touchRect.y + 5.0f);
  in.InjectTouch(0, engine::TouchPhase::Began, onRight);
  w.AdvanceSeconds(0.1);
  EXPECT_GT(arrows.value, 0.1f);
  EXPECT_LT(arrows.value, 0.3f);
  w.AdvanceSeconds(0.5);
  EXPECT_FLOAT_EQ(arrows.value, SteeringArrows::kHalfLock) << "and no further";
  ASSERT_FALSE(inbox.values.empty());
  EXPECT_FLOAT_EQ(inbox.values.back(), SteeringArrows::kHalfLock);
  in.InjectTouch(0, engine::TouchPhase::Ended, onRight);
  w.Advance(2);
  EXPECT_FLOAT_EQ(arrows.value, 0.0f) << "let go, straight back to the middle";
  EXPECT_FLOAT_EQ(inbox.values.back(), 0.0f);
}

TEST(SteeringTilt, SmoothsTheSidewaysTiltAndLimitsIt) {
  core::Vec3 accel(0.0f);
  // Tipped right (gravity along -y of the device held sideways) steers right, smoothed.
  float steer = 0.0f;
  for (int i = 0; i < 5; ++i) steer = TiltSteer(accel, {0.6f, 0.0f, -0.8f}, 5.0f, 0.02f);
  EXPECT_GT(steer, 0.0f);
  EXPECT_LT(steer, 0.6f);
  for (int i = 0; i < 500; ++i) steer = TiltSteer(accel, {0.6f, 0.0f, -0.8f}, 5.0f, 0.02f);
  EXPECT_NEAR(steer, 0.6f, 1e-3f);
  for (int i = 0; i < 500; ++i) steer = TiltSteer(accel, {3.0f, 4.0f, 0.0f}, 5.0f, 0.02f);
  EXPECT_NEAR(steer, 0.6f, 1e-3f) << "the tilt vector is limited to length 1";
}

}  // namespace
}  // namespace game
