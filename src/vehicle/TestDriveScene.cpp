/*
 * Assembles a playable driving scene in code, in an order that matters: physics and car services,
 * then the ground and obstacles, then the car with its HUD, and a camera last. The car comes from
 * the catalogue or from BuildTestCar, and the later steps treat both alike. One small component
 * rights the car on a key press. Another trails it with a camera, and is added only when the
 * player's camera rig is not available.
 */
#include "vehicle/TestDriveScene.h"

#include <algorithm>
#include <string>

#include "camera/PlayerCameraManager.h"
#include "damage/CollisionManager.h"
#include "damage/GameHealth.h"
#include "data/GameSettings.h"
#include "engine/audio/AudioListener.h"
#include "engine/data/Reflection.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/input/Input.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "vehicle/CarLineup.h"
#include "vehicle/CarPlayer.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestCar.h"

namespace game {
namespace {

std::shared_ptr<engine::Material> Colour(engine::Color c) {
  auto m = std::make_shared<engine::Material>("Standard");
  m->SetColor(c);
  return m;
}

// Returns the material object held by the settings, found by name, so a block carries the same
// object that the ground types list. Entries without a material are skipped and the first match
// wins. Without settings or a match, a new material is made and a warning logged.
std::shared_ptr<engine::PhysicMaterial> Surface(const std::string& name) {
  if (GameSettings* gs = GameSettings::I()) {
    for (const GroundType& g : gs->groundTypes) {
      if (g.physicsMaterial && g.physicsMaterial->name == name) return g.physicsMaterial.shared();
    }
  }
  core::Log::Warning("Test drive: no ground type for the surface '" + name + "'; it drives like the default ground");
  return engine::PhysicMaterial::Make(name, 0.8f, 0.9f);
}

// A static box whose top face is at `top`, drawn in `colour`.
engine::Entity& Block(engine::Scene& scene, const std::string& name, core::Vec3 center, core::Vec3 size,
                      const std::shared_ptr<engine::PhysicMaterial>& surface, engine::Color colour) {
  engine::Entity& e = scene.CreateEntity(name);
  // `center` is the middle of the box, so a slab 1 m thick at y = -0.5 has its top at 0.
  e.transform().SetPosition(center);
  auto& box = e.AddComponent<engine::BoxCollider>();
  box.size = size;
  if (surface) box.SetMaterial(surface);
  // The scale goes on a child that only draws. The parent keeps a scale of 1, so the collider's
  // size stays in metres and is not multiplied a second time.
  engine::Entity& look = scene.CreateEntity(name + " Mesh", &e.transform());
  look.transform().SetLocalScale(size);
  auto& r = look.AddComponent<engine::MeshRenderer>();
  r.SetMesh(engine::Mesh::CreateCube(1.0f));
  r.SetMaterial(Colour(colour));
  return e;
}

}  // namespace

void TestDriveReset::OnFrame() {
  auto* car = GetComponent<Mox_CarControllerV3>();
  if (car == nullptr || car->rigid == nullptr || !engine::Input::Current().GetKeyDown(engine::Key::R)) return;
  const core::Vec3 at = transform().position();
  // Only the heading is kept; pitch and roll become zero, which turns a rolled car upright. The 1
  // m lift gives the wheels room to come down onto the ground.
  transform().SetPositionAndRotation({at.x, at.y + 1.0f, at.z}, core::Euler({0.0f, transform().eulerAngles().y, 0.0f}));
  // Without clearing both velocities the car would carry its old slide and spin into the new pose.
  car->rigid->SetVelocity(core::kVecZero);
  car->rigid->SetAngularVelocity(core::kVecZero);
}

void TestDriveChaseCamera::OnAfterFrame() {
  engine::Entity* t = target.get();
  if (t == nullptr) return;
  const engine::Transform& tt = t->transform();
  core::Vec3 flatForward = tt.forward();
  flatForward.y = 0.0f;
  // The heading is flattened so that a pitching car does not swing the camera up or down. A car
  // pointing straight up or down leaves almost no length to normalize, so the world's forward is
  // used instead.
  flatForward = glm::length(flatForward) > 0.01f ? glm::normalize(flatForward) : core::kVecForward;
  // For a car at (0, 0.6, -250) facing +z, the defaults give (0, 3.0, -256.5).
  const core::Vec3 wanted = tt.position() - flatForward * distance + core::Vec3(0.0f, height, 0.0f);
  // Unscaled time keeps the camera moving when the game clock is slowed or stopped, and the floor
  // keeps a zero time step out of the smoothing.
  const float dt = std::max(clock().unscaledDeltaTime, 1e-4f);
  // The first frame jumps straight to the wanted place, so the camera does not glide in from
  // wherever its entity was created. Later frames carry their speed over in velocity_.
  const core::Vec3 at = placed_ ? core::SmoothDamp(transform().position(), wanted, velocity_, smoothTime, dt) : wanted;
  placed_ = true;
  transform().SetPosition(at);
  transform().LookAt(tt.position() + core::Vec3(0.0f, 1.0f, 0.0f));
}

Mox_CarControllerV3& BuildTestDrive(engine::Scene& scene, int carID) {
  scene.GetOrAddSystem<engine::PhysicsWorld>();
  // This must come before the Surface calls below, which look up their materials in the game
  // settings.
  EnsureCarServices(scene);

  engine::Entity& sun = scene.CreateEntity("Sun");
  sun.transform().SetRotation(core::Euler({50.0f, -30.0f, 0.0f}));
  sun.AddComponent<engine::Light>().lightType = engine::LightType::Directional;

  // A long asphalt runway with a grass field on the left and a sand pit on the right.
  const auto asphalt = Surface("Asphalt");
  const auto grass = Surface("Grass");
  const auto sand = Surface("Sand");
  // The three slabs meet without overlap: asphalt covers x from -20 to 20, grass -220 to -20 and
  // sand 20 to 220.
  Block(scene, "Asphalt", {0.0f, -0.5f, 0.0f}, {40.0f, 1.0f, 600.0f}, asphalt, {0.22f, 0.22f, 0.24f});
  Block(scene, "Grass", {-120.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 600.0f}, grass, {0.25f, 0.55f, 0.2f});
  Block(scene, "Sand", {120.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 600.0f}, sand, {0.85f, 0.75f, 0.5f});

  // Walls round the edge and a few things to hit.
  Block(scene, "Wall N", {0.0f, 1.0f, 302.0f}, {440.0f, 3.0f, 2.0f}, nullptr, {0.6f, 0.6f, 0.6f});
  Block(scene, "Wall S", {0.0f, 1.0f, -302.0f}, {440.0f, 3.0f, 2.0f}, nullptr, {0.6f, 0.6f, 0.6f});
  // The inner face is at -221 + 1 = -220, the outer edge of the grass, and the wall's foot reaches
  // 0.5 m below the ground's surface.
  Block(scene, "Wall W", {-221.0f, 1.0f, 0.0f}, {2.0f, 3.0f, 600.0f}, nullptr, {0.6f, 0.6f, 0.6f});
  Block(scene, "Wall E", {221.0f, 1.0f, 0.0f}, {2.0f, 3.0f, 600.0f}, nullptr, {0.6f, 0.6f, 0.6f});
  Block(scene, "Barrier", {6.0f, 0.5f, 80.0f}, {8.0f, 1.0f, 1.0f}, nullptr, {0.9f, 0.9f, 0.9f});
  for (int i = 0; i < 6; ++i) {
    engine::Entity& crate =
        Block(scene, "Crate " + std::to_string(i),
              {-6.0f + 2.5f * static_cast<float>(i), 0.5f, 40.0f + 3.0f * static_cast<float>(i % 2)},
              {1.0f, 1.0f, 1.0f}, nullptr, {0.7f, 0.45f, 0.2f});
    // The rigidbody is what lets a crate be pushed; the other blocks have none and stay put.
    crate.AddComponent<engine::Rigidbody>().mass = 40.0f;
  }

  TestCarOptions options;
  options.name = "TestDriveCar";
  options.position = {0.0f, 0.6f, -250.0f};
  options.runEngineAtAwake = false;  // silent until the gas is pressed
  // A negative carID skips the catalogue, and a spawn that returns null also ends in the
  // code-built car.
  Mox_CarControllerV3* catalogueCar =
      carID >= 0 ? SpawnCustomizedCar(scene, carID, options.position, core::IdentityQuat()) : nullptr;
  if (catalogueCar != nullptr) {
    // `options` reaches only the code-built car, so the silent start is set again here for a
    // catalogue car.
    catalogueCar->runEngineAtAwake = false;
    catalogueCar->canControl = true;  // a test drive is driven at once; a race hands control over at the start
  }
  Mox_CarControllerV3& car = catalogueCar != nullptr ? *catalogueCar : BuildTestCar(scene, options);
  car.entity().SetTag("Player");
  car.entity().AddComponent<TestDriveReset>();
  EnsureCarPlayer(car.entity());
  // Crashes show on the car (dents, glass, paint) but never wreck it.
  if (auto* health = car.entity().GetComponent<GameHealth>()) health->invincible = true;
  scene.CreateEntity("Collisions").AddComponent<CollisionManager>();
  if (MobileControls* hud = MobileControls::Spawn(scene)) hud->Setup(&car);

  // The player's camera rig, as in a race, so the HUD's camera button works; the plain
  // chase camera stands in when the rig cannot be loaded.
  std::string whyNot;
  const auto rig = engine::Resources::TryLoad<engine::EntityTemplate>("CameraRig", &whyNot);
  // Each step passes a null on to the next, so a missing template, a failed clone or a rig without
  // the manager all lead to the chase camera below.
  engine::Entity* rigEntity = rig ? engine::Clone(*rig) : nullptr;
  PlayerCameraManager* cameras = rigEntity != nullptr ? rigEntity->GetComponent<PlayerCameraManager>() : nullptr;
  if (cameras != nullptr) {
    cameras->SetPlayerCar(car.entity());
    return car;
  }
  core::Log::Warning("Test drive: no player camera rig (" + whyNot + "); a plain chase camera follows the car");
  engine::Entity& cam = scene.CreateEntity("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<engine::Camera>();
  cam.AddComponent<engine::AudioListener>();
  cam.AddComponent<TestDriveChaseCamera>().target = &car.entity();
  return car;
}

VAROKETT_COMPONENT(TestDriveReset);
VAROKETT_COMPONENT(TestDriveChaseCamera);

}  // namespace game
