// The chase view drawn for real: the car shows in the middle of the picture, from behind.
#include <gtest/gtest.h>

#include <memory>

#include "camera/PlayerCameraManager.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderFixture.h"

namespace {

using render_test::OffscreenTest;
using render_test::Rgb;

// Zero glossiness keeps highlights from whitening the paint, which would raise green and blue and
// make Reddish reject a pixel of the car.
std::shared_ptr<engine::Material> Matte(engine::Color c) {
  auto m = std::make_shared<engine::Material>("Standard");
  m->SetColor(c);
  m->SetFloat("_Glossiness", 0.0f);
  return m;
}

// Compares channels with each other, so shading does not matter much: (200, 60, 60) passes because
// 60 is under 100, while (90, 50, 40) fails because 50 is not under 45. The floor of 80 rules out
// near-black pixels.
bool Reddish(Rgb p) { return p.r > 80 && p.g < p.r / 2 && p.b < p.r / 2; }

TEST_F(OffscreenTest, ChaseViewShowsTheCarFromBehindInTheMiddle) {
  world.scene().GetOrAddSystem<engine::PhysicsWorld>();
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.4f, 0.4f, 0.4f);
  AddSun({0.3f, -1.0f, 0.5f});
  // A red car body driving north-east.
  engine::Entity& car = world.Create("PlayerCar");
  // Away from the origin and turned 45 degrees, so a camera that ignored the car's position or
  // heading would miss it.
  car.transform().SetPositionAndRotation({20.0f, 0.7f, 5.0f}, core::Euler({0.0f, 45.0f, 0.0f}));
  auto& body = car.AddComponent<engine::Rigidbody>();
  // There is no ground in this scene, so with gravity on the car would fall during the three
  // seconds of driving.
  body.SetUseGravity(false);
  engine::Entity& shell = world.Create("Body", &car.transform());
  // The scale sits on a child, so the car's own transform stays unscaled and the local distance
  // checked at the end reads in metres.
  shell.transform().SetLocalScale({1.8f, 1.2f, 4.0f});
  auto& paint = shell.AddComponent<engine::MeshRenderer>();
  paint.SetMesh(engine::Mesh::CreateCube(1.0f));
  paint.SetMaterial(Matte({0.9f, 0.1f, 0.1f}));

  auto tmpl = engine::Resources::Load<engine::EntityTemplate>("CameraRig");
  ASSERT_NE(tmpl, nullptr);
  engine::Entity* rig = engine::Clone(*tmpl);
  ASSERT_NE(rig, nullptr);
  world.Advance(1);
  auto* manager = rig->GetComponent<game::PlayerCameraManager>();
  manager->SetPlayerCar(car);
  body.SetVelocity(car.transform().forward() * 15.0f);
  // Gives the chase camera time to settle behind the car, which covers about 45 m meanwhile at 15
  // m/s.
  world.AdvanceSeconds(3.0);

  engine::Camera* view = manager->CurrentCam();
  ASSERT_NE(view, nullptr);
  Draw();
  const core::Vec3 onScreen = view->WorldToScreenPoint(car.transform().position());
  ASSERT_GT(onScreen.z, 0.0f) << "the car is in front of the camera";
  EXPECT_NEAR(onScreen.x, kWidth / 2.0f, kWidth * 0.05f);
  // Screen y grows upwards, so a value under half the height puts the car in the lower half of the
  // picture.
  EXPECT_LT(onScreen.y, kHeight / 2.0f) << "the camera looks over the car";
  EXPECT_TRUE(Reddish(Pixel(static_cast<int>(onScreen.x), static_cast<int>(onScreen.y)))) << "car at its projection";
  EXPECT_FALSE(Reddish(Pixel(4, static_cast<int>(onScreen.y)))) << "background at the left edge";
  EXPECT_FALSE(Reddish(Pixel(kWidth - 5, static_cast<int>(onScreen.y)))) << "background at the right edge";
  // From behind: the camera sits back along the car's own heading.
  const core::Vec3 local = car.transform().InverseTransformPoint(view->transform().position());
  EXPECT_LT(local.z, -5.0f);
}

}  // namespace
