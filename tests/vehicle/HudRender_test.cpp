// The driving HUD drawn for real over the test drive: the pedals, the steering arrows and
// the speedometer show where the layout puts them, in their colours.
#include <gtest/gtest.h>

#include <string>

#include "engine/render/RenderFixture.h"
#include "engine/ui/UIRect.h"
#include "vehicle/MobileControls.h"
#include "vehicle/TestDriveScene.h"

namespace {

using render_test::OffscreenTest;
using render_test::Rgb;

TEST_F(OffscreenTest, DrivingHudShowsOverTheTestDrive) {
  game::BuildTestDrive(world.scene());
  world.Advance(2);
  game::MobileControls* hud = game::MobileControls::I();
  ASSERT_NE(hud, nullptr);
  Draw();
  auto centre = [&](const std::string& path) {
    engine::Transform* t = hud->transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    const core::Vec2 c =
        t != nullptr ? t->entity().GetComponent<engine::UIRect>()->screenRect().center() : core::Vec2(0);
    return Pixel(static_cast<int>(c.x), static_cast<int>(c.y));
  };
  const Rgb gas = centre("Accelerate_UI");
  EXPECT_GT(gas.g, gas.r + 60) << "green gas pedal";
  const Rgb brake = centre("Brake_UI");
  EXPECT_GT(brake.r, brake.g + 60) << "red brake pedal";
  const Rgb arrow = centre("SteeringButtons/TurnLeft");
  EXPECT_GT(arrow.r, 200) << "white arrow";
  EXPECT_GT(arrow.b, 200);
  // Just left of the dial's hub: the dark face, not the sky behind it.
  engine::Transform* dial = hud->transform().Find("Speedometer");
  ASSERT_NE(dial, nullptr);
  const core::Rect r = dial->entity().GetComponent<engine::UIRect>()->screenRect();
  const Rgb face = Pixel(static_cast<int>(r.x + r.width * 0.3f), static_cast<int>(r.y + r.height * 0.5f));
  EXPECT_LT(face.r + face.g + face.b, 150) << "dark speedometer face";
}

}  // namespace
