// The garage camera drawn for real: it circles a catalogue car on a turning target point,
// keeping the car in the middle of the picture. With VAROKETT_SHOT_DIR set, the picture is
// also written there as garage-orbit.png (the picture in docs/ is made this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "camera/MenuCameraControl.h"
#include "camera/RotateAround.h"
#include "camera/SmoothFollow.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Quality.h"
#include "engine/render/Screenshot.h"
#include "engine/testing/TestWorld.h"
#include "engine/ui/UICanvas.h"
#include "support/TempStore.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestDriveScene.h"

namespace {

TEST(GarageCameraRender, CirclesTheCarKeepingItInTheMiddle) {
  // Mesa reads this when a context is created, so it has to be set before CreateGraphics.
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  engine::Quality::SetLevel("High");
  const char* shots = std::getenv("VAROKETT_SHOT_DIR");
  // The larger size is only for the saved picture. The checks below use fractions of the width and
  // height, so they hold at both sizes.
  const int width = shots != nullptr ? 1280 : 320;
  const int height = shots != nullptr ? 720 : 180;
  auto device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, width, height);
  ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen);
  testsupport::TempStore store;
  engine::TestWorld world;
  game::Mox_CarControllerV3& car = game::BuildTestDrive(world.scene(), 5);
  car.canControl = false;
  // The garage view instead of the test drive's chase camera.
  for (engine::Camera* other : world.scene().FindAllOfType<engine::Camera>()) other->SetEnabled(false);
  // The HUD would otherwise be drawn over the garage picture.
  for (engine::UICanvas* hud : world.scene().FindAllOfType<engine::UICanvas>()) hud->entity().SetActive(false);
  engine::Entity& target = world.Create("GarageTarget");
  // The position is copied once and the target is not attached to the car, so the car has to stay
  // where it is for the orbit to remain centred on it.
  target.transform().SetPosition(car.transform().position());
  auto& turn = target.AddComponent<game::RotateAround>();
  turn.rotationSpeed = 15.0f;
  engine::Entity& camera = world.Create("GarageCamera");
  camera.SetTag("MainCamera");
  auto& view = camera.AddComponent<engine::Camera>();
  view.fieldOfView = 45.0f;
  auto& follow = camera.AddComponent<game::SmoothFollow>();
  follow.target = engine::Ref<engine::Entity>(target);
  follow.distance = 8.5f;
  follow.height = 3.0f;
  follow.moveToTargetAtStart = true;
  camera.AddComponent<game::MenuCameraControl>().camTargetRotation = engine::Ref<game::RotateAround>(turn);

  // The camera trails the turning target, so it gets two seconds to reach a steady lag. After that
  // it swings as fast as the target does, and the lag cancels out of the difference.
  world.AdvanceSeconds(2.0);
  const core::Vec3 first = camera.transform().position() - target.transform().position();
  world.AdvanceSeconds(4.0);  // 60 degrees more
  const core::Vec3 second = camera.transform().position() - target.transform().position();
  // 15 degrees per second for 4 seconds gives the expected 60. Height is zeroed so that only the
  // swing about the up axis is measured.
  const float turned =
      core::SignedAngle(core::Vec3(first.x, 0, first.z), core::Vec3(second.x, 0, second.z), core::kVecUp);
  EXPECT_NEAR(turned, 60.0f, 6.0f) << "the camera swings round with the target";

  engine::Image image;
  ASSERT_TRUE(device->ReadPixels(image.rgba, image.width, image.height));
  const core::Vec3 onScreen = view.WorldToScreenPoint(car.transform().position());
  ASSERT_GT(onScreen.z, 0.0f);
  EXPECT_NEAR(onScreen.x, width / 2.0f, width * 0.05f);
  // The vertical tolerance is wider than the horizontal one: at 320 by 180 the car may be 27
  // pixels off in height but only 16 sideways.
  EXPECT_NEAR(onScreen.y, height / 2.0f, height * 0.15f);
  if (shots != nullptr) {
    EXPECT_TRUE(engine::WritePng(std::string(shots) + "/garage-orbit.png", image));
  }
}

}  // namespace
