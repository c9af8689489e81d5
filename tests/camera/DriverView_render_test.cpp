// The driver's-eye view drawn for real from inside a shipped car: its own body frames the
// picture (roof above, dashboard below) and the road shows through the windscreen.
#include <gtest/gtest.h>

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

bool Green(Rgb p) { return p.g > 120 && p.r < p.g / 2 && p.b < p.g / 2; }
bool Black(Rgb p) { return p.r < 8 && p.g < 8 && p.b < 8; }

TEST_F(OffscreenTest, FromTheDriversSeatTheCarsBodyFramesTheRoadAhead) {
  world.scene().GetOrAddSystem<engine::PhysicsWorld>();
  world.scene().GetOrAddSystem<engine::Renderer>().settings.ambientLight = engine::Color(0.5f, 0.5f, 0.5f);
  AddSun({0.2f, -1.0f, 0.4f});
  auto tmpl = engine::Resources::Load<engine::EntityTemplate>("Cars/Hatchback");
  ASSERT_NE(tmpl, nullptr);
  engine::Entity* car = engine::Clone(*tmpl, core::Vec3(0.0f, 0.0f, 0.0f), core::IdentityQuat());
  ASSERT_NE(car, nullptr);
  car->GetComponent<engine::Rigidbody>()->SetKinematic(true);
  engine::Entity* eye = car->transform().Find("CameraFP") ? &car->transform().Find("CameraFP")->entity() : nullptr;
  ASSERT_NE(eye, nullptr);
  // A bright green wall well ahead stands for the road and the world outside.
  auto wall = std::make_shared<engine::Material>("Unlit");
  wall->SetColor({0.1f, 0.9f, 0.1f});
  auto& backdrop = AddMesh(engine::Mesh::CreateCube(1.0f), wall, {0.0f, 1.0f, 30.0f});
  backdrop.transform().SetLocalScale({200.0f, 200.0f, 1.0f});
  engine::Camera& view = AddCamera(eye->transform().position(), eye->transform().position() + core::Vec3(0, 0, 1));
  view.nearClip = 0.05f;
  view.fieldOfView = 60.0f;
  Draw();
  // Straight ahead, a little below the eye, the windscreen shows the world (tinted green).
  const Rgb ahead = Pixel(kWidth / 2, kHeight / 2 - 8);
  EXPECT_GT(ahead.g, ahead.r) << "the world through the windscreen";
  EXPECT_FALSE(Black(ahead));
  // The roof above and the dashboard at the bottom are the car's own body, not the world.
  for (int x : {kWidth / 4, kWidth / 2, 3 * kWidth / 4}) {
    EXPECT_FALSE(Green(Pixel(x, kHeight - 3))) << "roof at x " << x;
    EXPECT_FALSE(Green(Pixel(x, 3))) << "dashboard at x " << x;
    EXPECT_FALSE(Black(Pixel(x, kHeight - 3))) << "roof at x " << x;
    EXPECT_FALSE(Black(Pixel(x, 3))) << "dashboard at x " << x;
  }
}

}  // namespace
