// All twelve cars drawn offscreen side by side: every car shows up in its own paint.
// With VAROKETT_SHOT_DIR set, the picture is also written there as cars.png (the
// picture in docs/ is made this way).
#include "vehicle/CarLineup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Quality.h"
#include "engine/render/Screenshot.h"
#include "engine/testing/TestWorld.h"
#include "support/TempStore.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestDriveScene.h"

namespace game {
namespace {

TEST(CarLineup, TwelveCarsSideBySideEachInItsPaint) {
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  engine::Quality::SetLevel("High");
  const bool big = std::getenv("VAROKETT_SHOT_DIR") != nullptr;
  const int width = big ? 1600 : 480;
  const int height = big ? 900 : 270;
  auto device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, width, height);
  ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen);
  engine::TestWorld world;
  std::vector<engine::Entity*> cars = BuildCarLineup(world.scene());
  ASSERT_EQ(cars.size(), 12u);
  world.Advance(2);
  engine::Image image;
  ASSERT_TRUE(device->ReadPixels(image.rgba, image.width, image.height));

  // Each car's body centre, projected, shows a colour near its paint (lit or shaded).
  const engine::Camera* cam = world.scene().FindFirstOfType<engine::Camera>(false);
  ASSERT_NE(cam, nullptr);
  int painted = 0;
  for (engine::Entity* car : cars) {
    CarInfo* info = car->GetComponent<CarInfo>();
    const engine::Color paint = info->BodyMaterial()->GetColor("_Color0");
    const engine::Bounds b = info->bodyMR->worldBounds();
    // Three points along the side that faces the camera, a little below mid height.
    const float c[3] = {paint.r, paint.g, paint.b};
    const int top = c[0] >= c[1] && c[0] >= c[2] ? 0 : (c[1] >= c[2] ? 1 : 2);
    const bool grey = std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}) < 0.1f;
    int hits = 0;
    std::string seen;
    for (float along : {-0.3f, 0.0f, 0.3f}) {
      const core::Vec3 side = b.center + core::Vec3(along * b.extents.x, -b.extents.y * 0.1f, b.extents.z * 0.95f);
      const core::Vec3 screen = cam->WorldToScreenPoint(side);
      const uint8_t* p = image.At(static_cast<int>(screen.x), static_cast<int>(screen.y));
      // The paint's strongest channel is the strongest on screen too (grey stays grey).
      const bool ok = grey ? std::abs(p[0] - p[2]) < 40 : p[top] >= p[(top + 1) % 3] && p[top] >= p[(top + 2) % 3];
      hits += ok ? 1 : 0;
      seen += " " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
    }
    const bool match = hits >= 2;
    EXPECT_TRUE(match) << car->name() << " shows" << seen;
    painted += match ? 1 : 0;
  }
  EXPECT_EQ(painted, 12);
  if (const char* dir = std::getenv("VAROKETT_SHOT_DIR")) {
    EXPECT_TRUE(engine::WritePng(std::string(dir) + "/cars.png", image));
  }
}

// The garage preview drives the chosen catalogue car in the player's saved paint and wheels.
TEST(CarLineup, TestDriveShowsTheCatalogueCarAsSaved) {
  testsupport::TempStore store;
  engine::TestWorld world;
  CarCustomization::InitializeFromDefault();
  store->SetInt("Car_7_BodyColor", 5);
  store->SetInt("Car_7_Wheels", 6);
  Mox_CarControllerV3& car = BuildTestDrive(world.scene(), 7);
  CarInfo* info = car.entity().GetComponent<CarInfo>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->saveID, 7);
  EXPECT_EQ(car.entity().tag(), "Player");
  EXPECT_EQ(info->BodyMaterial()->GetColor("_Color0"), CarCustomization::I()->colors[5].color);
  EXPECT_EQ(info->wheelFL->GetComponent<engine::MeshRenderer>()->mesh.path(), "Meshes/Wheels/Wheel6");
  car.canControl = true;
  engine::Input::Current().InjectKey(engine::Key::W, true);
  world.AdvanceSeconds(4.0);
  engine::Input::Current().InjectKey(engine::Key::W, false);
  EXPECT_GT(car.speed, 30.0f);
  Cars::OnQuit();
}

}  // namespace
}  // namespace game
