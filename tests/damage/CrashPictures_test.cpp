// A shipped car driven head-on into a wall at 80 km/h, and a wrecked car, drawn offscreen.
// With VAROKETT_SHOT_DIR set, the pictures are also written there as crash-before.png,
// crash-after.png and wreck.png (the pictures in docs/ are made this way).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "core/RunReport.h"
#include "damage/CarCollision.h"
#include "damage/CollisionManager.h"
#include "damage/GameHealth.h"
#include "damage/MeshDeform.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Quality.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/testing/TestWorld.h"
#include "vehicle/CarFixture.h"
#include "vehicle/CarInfo.h"
#include "vehicle/CarLineup.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestCar.h"

namespace game::test {
namespace {

// The wall's layer number keys its name, quoted in the hit line as "other":"Obstacle", and its
// damage multiplier, so all uses must agree.
constexpr int kObstacle = 10;
constexpr float kWallZ = 12.0f;  // the wall's near face (m)

class CrashPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    // Mesa reads this override when a context is made, so it has to be set before CreateGraphics;
    // the final 1 replaces a value already in the environment.
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
    engine::Quality::SetLevel("High");
    shotDir = std::getenv("VAROKETT_SHOT_DIR");
    const bool big = shotDir != nullptr;
    // Both sizes are 16:9, so the fractional rectangles and pixel shares in the checks cover the
    // same part of the view whether or not the pictures are kept.
    device = engine::CreateGraphics(engine::GraphicsBackend::Offscreen, big ? 1280 : 320, big ? 720 : 180);
    ASSERT_EQ(device->backend(), engine::GraphicsBackend::Offscreen);
    engine::Scene& scene = world.scene();
    scene.GetOrAddSystem<engine::PhysicsWorld>();
    EnsureCarServices(scene);
    CarCustomization::InitializeFromDefault();
    Cars::InitializeFromDefault();
    engine::Renderer& renderer = scene.GetOrAddSystem<engine::Renderer>();
    renderer.settings.skyColor = {0.7f, 0.78f, 0.88f, 1.0f};
    renderer.settings.ambientLight = {0.42f, 0.44f, 0.5f, 1.0f};
    scene.layers().SetName(kObstacle, "Obstacle");

    Block("Floor", {0, -0.5f, 0}, {80, 1, 80}, {0.45f, 0.46f, 0.48f, 1}).AddComponent<engine::BoxCollider>();
    // The wall stands on the floor's top at y = 0, reaches 2.5 m, and is 1 m thick, so its centre
    // lies half a metre behind kWallZ.
    engine::Entity& wall = Block("Wall", {0, 1.25f, kWallZ + 0.5f}, {5, 2.5f, 1}, {0.75f, 0.72f, 0.68f, 1});
    wall.SetLayer(kObstacle);
    wall.AddComponent<engine::BoxCollider>();
    CollisionManager& manager = world.Add<CollisionManager>("Collisions");
    manager.damageMultipliers = {{kObstacle, 6.0f}};  // as the race track's barriers

    engine::Entity& sun = world.Create("Sun");
    sun.transform().SetRotation(core::Facing(glm::normalize(core::Vec3(0.45f, -1.0f, 0.35f))));
    sun.AddComponent<engine::Light>();
    camera = &world.Create("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<engine::Camera>().fieldOfView = 40.0f;
  }
  void TearDown() override {
    Cars::OnQuit();
    CarCustomization::OnQuit();
  }

  // A box of the given size that is drawn (its collider, when added, takes the same size).
  engine::Entity& Block(const std::string& name, core::Vec3 at, core::Vec3 size, engine::Color color) {
    engine::Entity& e = world.Create(name);
    e.transform().SetPosition(at);
    e.transform().SetLocalScale(size);
    auto& r = e.AddComponent<engine::MeshRenderer>();
    r.SetMesh(engine::Mesh::CreateCube());
    auto paint = std::make_shared<engine::Material>("Standard");
    paint->SetColor(color);
    r.SetMaterial(paint);
    return e;
  }

  // A catalogue car whose body dents.
  Mox_CarControllerV3& Car(int id, core::Vec3 at) {
    Mox_CarControllerV3* car = SpawnCustomizedCar(world.scene(), id, at, core::IdentityQuat());
    EXPECT_NE(car, nullptr);
    CarInfo* info = car->entity().GetComponent<CarInfo>();
    // A dent component is added just when the spawned car came without one and has a CarInfo to
    // name its body renderer. Its mesh list is filled before construction ends.
    if (car->meshDeformer == nullptr && info != nullptr) {
      world.scene().BeginConstruction();
      MeshDeform& dents = car->entity().AddComponent<MeshDeform>();
      MeshDeform::MeshVertices body;
      body.mF = info->bodyMR;
      dents.meshes.push_back(body);
      world.scene().EndConstruction();
      car->meshDeformer = dents;
      car->entity().GetComponent<CarCollision>()->meshDeformer = dents;
    }
    return *car;
  }

  // The camera at a point of the car's frame, looking at another (the default: beside the
  // car on its left and above, looking at its nose).
  engine::Image Shot(const engine::Entity& car, const char* file, core::Vec3 from = {-6.2f, 3.6f, -1.6f},
                     core::Vec3 at = {0.0f, 0.5f, 0.6f}) {
    const engine::Transform& t = car.transform();
    camera->transform().SetPosition(t.TransformPoint(from));
    camera->transform().LookAt(t.TransformPoint(at));
    // The step comes after the camera moves and before the read, so the frame read back is drawn
    // from the new pose; it also moves the world on a little.
    world.Advance(1);
    engine::Image image;
    EXPECT_TRUE(device->ReadPixels(image.rgba, image.width, image.height));
    if (shotDir != nullptr) {
      EXPECT_TRUE(engine::WritePng(std::string(shotDir) + "/" + file, image));
    }
    return image;
  }

  // Waits for a total of hit lines counted from the report's start, so a second knock is awaited
  // with 2, not 1. The limit counts 0.02 per step, about 150 steps for 3.0. Running out of time
  // fails nothing here, so callers check the count afterwards.
  void RunUntilHit(const std::ostringstream& lines, size_t hits, float limit) {
    for (float t = 0.0f; t < limit && Count(lines, "\"hit\"") < hits; t += 0.02f) world.Advance(1);
  }
  static size_t Count(const std::ostringstream& lines, const std::string& what) {
    size_t n = 0;
    const std::string text = lines.str();
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  const char* shotDir = nullptr;
  // Declared before the world and so destroyed after it, which keeps the device alive while the
  // scene is taken down.
  std::unique_ptr<engine::GraphicsDevice> device;
  engine::TestWorld world;
  engine::Entity* camera = nullptr;
};

// Mean difference of two pictures over a rectangle of the frame (fractions of its size).
double MeanDifference(const engine::Image& a, const engine::Image& b, float x0, float y0, float x1, float y1) {
  // In a 320 x 180 picture, fractions 0.2 to 0.8 cover columns 64 to 255 and rows 36 to 143. The
  // result is per colour channel on the 0 to 255 scale, without alpha, and 0 for an empty
  // rectangle. Coordinates come from a, so b must be at least as large.
  double sum = 0.0;
  long n = 0;
  for (int y = static_cast<int>(y0 * a.height); y < static_cast<int>(y1 * a.height); ++y) {
    for (int x = static_cast<int>(x0 * a.width); x < static_cast<int>(x1 * a.width); ++x) {
      const uint8_t* p = a.At(x, y);
      const uint8_t* q = b.At(x, y);
      for (int c = 0; c < 3; ++c) sum += std::abs(p[c] - q[c]);
      ++n;
    }
  }
  return n > 0 ? sum / (3.0 * static_cast<double>(n)) : 0.0;
}

TEST_F(CrashPictures, AHeadOnCrashAt80DentsTheNoseCracksTheGlassAndDarkensThePaint) {
  std::ostringstream lines;
  core::RunReport report(lines);
  Mox_CarControllerV3& car = Car(1, {0, 0.6f, -20.0f});
  GameHealth* health = car.entity().GetComponent<GameHealth>();
  CarInfo* info = car.entity().GetComponent<CarInfo>();
  ASSERT_TRUE(health && info && car.meshDeformer);
  health->invincible = true;  // as in a race or a test drive
  world.AdvanceSeconds(2.0);
  // A copy, because the dents change the mesh's vertices; the later reference reads the live list.
  const std::vector<core::Vec3> intact = info->bodyMR->mesh->vertices();
  const engine::Image before = Shot(car.entity(), "crash-before.png");

  // 80 km/h straight at the wall, foot down.
  car.canControl = true;
  car.handbrakeInput = 0.0f;
  car.gasInput = 1.0f;
  // 80 / 3.6 is 22.2 m/s, so the 32 m from the car's start to the wall take under 1.5 s, well
  // inside the 3 s limit.
  car.rigid->SetVelocity(car.transform().forward() * (80.0f / 3.6f));
  RunUntilHit(lines, 1, 3.0f);
  car.gasInput = 0.0f;
  ASSERT_EQ(Count(lines, "\"hit\""), 1u) << lines.str();
  EXPECT_NE(lines.str().find("\"other\":\"Obstacle\""), std::string::npos) << lines.str();
  // Kept now, because the second knock lowers the health again while glass and paint will show
  // this value.
  const float afterCrash = health->curHealth;
  // 0.01 x (about 22 m/s)^2 x 6, capped at a third of full health over the car's strength.
  EXPECT_LT(afterCrash, health->maxHealth - 20.0f);
  EXPECT_GE(afterCrash, health->maxHealth - std::trunc(health->maxHealth / 3.0f / info->carStrength) - 0.01f);
  int moved = 0;
  const std::vector<core::Vec3>& dented = info->bodyMR->mesh->vertices();
  ASSERT_EQ(dented.size(), intact.size());
  // Vertices are compared index by index, which needs denting to keep their number and order;
  // shifts up to 0.01 do not count.
  for (size_t i = 0; i < intact.size(); ++i) moved += glm::length(dented[i] - intact[i]) > 0.01f ? 1 : 0;
  EXPECT_GT(moved, 20) << "the nose is dented";

  // The damage shows from the health before the latest blow: a second, slower knock
  // brings the display up to the crash.
  world.AdvanceSeconds(1.5);
  car.rigid->SetVelocity(car.transform().forward() * (40.0f / 3.6f));
  RunUntilHit(lines, 2, 3.0f);
  world.AdvanceSeconds(1.5);
  ASSERT_GE(Count(lines, "\"hit\""), 2u) << lines.str();
  EXPECT_GE(health->glassI, 1);
  EXPECT_EQ(info->windowMR->materials[static_cast<size_t>(info->windowMatIndex)].path(), "Materials/Cars/GlassCracked");
  // The paint value is the share lost before the second knock: 70 of 100 left after the crash
  // would give 0.3.
  EXPECT_NEAR(info->BodyMaterial()->GetFloat("_Damage", 0.0f), 1.0f - afterCrash / health->maxHealth, 1e-5f);
  const engine::Image after = Shot(car.entity(), "crash-after.png");
  EXPECT_GT(MeanDifference(before, after, 0.2f, 0.2f, 0.8f, 0.8f), 3.0) << "the car looks hurt";
}

// The car is not invincible here, and the loop relies on that: each blow of 1000 is cut to the
// capped loss, and the repeats end when health reaches 0 and alive turns false. An invincible car
// would stay alive and the loop would not end.
TEST_F(CrashPictures, AWreckedCarSmokesAndBurns) {
  Mox_CarControllerV3& car = Car(0, {0, 0.6f, -8.0f});
  GameHealth* health = car.entity().GetComponent<GameHealth>();
  ASSERT_NE(health, nullptr);
  world.AdvanceSeconds(1.5);
  while (health->alive) health->ChangeHealth(-1000.0f);
  ASSERT_TRUE(car.destroyed);
  world.AdvanceSeconds(3.0);
  const engine::Image image = Shot(car.entity(), "wreck.png", {-4.6f, 2.2f, 6.0f}, {0.0f, 1.4f, 0.0f});
  int fire = 0, smoke = 0;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const uint8_t* p = image.At(x, y);
      // A flame pixel is orange: strong red, middling green, little blue. (230, 120, 40) counts,
      // while near-white (240, 230, 220) does not.
      fire += p[0] > 200 && p[1] > 60 && p[1] < 190 && p[2] < 90 ? 1 : 0;
      smoke += p[0] < 90 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12 && y > image.height / 2 ? 1 : 0;
    }
  }
  // The thresholds grow with the picture: 320 x 180 needs more than 28 flame and 115 smoke pixels,
  // 1280 x 720 more than 460 and 1843.
  EXPECT_GT(fire, image.width * image.height / 2000) << "flames show";
  EXPECT_GT(smoke, image.width * image.height / 500) << "dark smoke rises";
}

}  // namespace
}  // namespace game::test
