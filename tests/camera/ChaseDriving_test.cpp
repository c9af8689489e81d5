// The chase camera behind a real wheeled car driving a turn.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "camera/PlayerCameraManager.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "vehicle/CarFixture.h"

namespace game::test {
namespace {

using ChaseDriving = CarWorld;

// Dropping the height keeps the heading check on the ground plane, so neither the camera's raised
// position nor the car's pitch can lower the dot product.
core::Vec3 Flat(core::Vec3 v) { return {v.x, 0.0f, v.z}; }

TEST_F(ChaseDriving, ChaseCameraKeepsTheTurningCarInViewFromBehind) {
  Floor("Asphalt");
  Mox_CarControllerV3& car = Car();
  auto tmpl = engine::Resources::Load<engine::EntityTemplate>("CameraRig");
  ASSERT_NE(tmpl, nullptr);
  engine::Entity* rig = engine::Clone(*tmpl);
  ASSERT_NE(rig, nullptr);
  world.Advance(1);
  auto* cams = PlayerCameraManager::I();
  ASSERT_NE(cams, nullptr);
  cams->SetPlayerCar(car.entity());
  Settle();
  car.gasInput = 0.6f;
  car.steerInput = 0.5f;
  const engine::Camera* view = cams->CurrentCam();
  ASSERT_NE(view, nullptr);
  float turned = 0.0f;
  float lastYaw = car.transform().eulerAngles().y;
  for (int frame = 0; frame < 400; ++frame) {
    world.Advance(1);
    // Yaw wraps at 360, so the wrapped difference is summed instead of the raw one: 359 to 1
    // degree adds 2, not 358.
    turned += std::abs(core::DeltaAngle(lastYaw, car.transform().eulerAngles().y));
    lastYaw = car.transform().eulerAngles().y;
    if (frame < 150) continue;  // getting up to speed
    const engine::Transform& carT = car.transform();
    const core::Vec3 toCar = core::Normalized(Flat(carT.position() - rig->transform().position()));
    // 0.7 is the cosine of about 45 degrees, so the camera must stay within that angle of straight
    // behind the car, even while the turn pulls the heading away from it.
    ASSERT_GT(glm::dot(toCar, core::Normalized(Flat(carT.forward()))), 0.7f) << "frame " << frame;
    const core::Vec3 seen = view->WorldToViewportPoint(carT.position());
    // Depth comes first because x and y mean nothing for a point behind the camera.
    ASSERT_GT(seen.z, 0.0f);
    ASSERT_GT(seen.x, 0.3f);
    ASSERT_LT(seen.x, 0.7f);
    ASSERT_GT(seen.y, 0.1f);
    ASSERT_LT(seen.y, 0.6f);
  }
  EXPECT_GT(turned, 90.0f) << "the car drove a real turn";
  // The chase view rests at 60 degrees, so anything above 60.5 can only come from the car's speed.
  EXPECT_GT(view->fieldOfView, 60.5f) << "the view widened with speed";
}

}  // namespace
}  // namespace game::test
