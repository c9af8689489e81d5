/*
 * Clones catalogue cars into a scene and dresses them: either one car with the player's saved
 * choices, or the whole catalogue laid out in a grid with a floor, a camera and a sun. Both entry
 * points load the customization and catalogue singletons first when they are absent. The line-up
 * clones its cars between BeginConstruction and EndConstruction and only afterwards calls SetupAI
 * on each, with a look computed from the car's saveID, so a car gets the same paint and wheels on
 * each build from the same data.
 */
#include "vehicle/CarLineup.h"

#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "engine/data/SceneFile.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestCar.h"

namespace game {

namespace {
constexpr int kPerRow = 4;
constexpr float kColumn = 6.6f;    // m between cars in a row
constexpr float kRow = 7.0f;       // m between rows
constexpr float kFacing = -90.0f;  // yaw: cars face -x, right sides towards +z
}  // namespace

Mox_CarControllerV3* SpawnCustomizedCar(engine::Scene& scene, int carID, core::Vec3 position, core::Quat rotation) {
  if (CarCustomization::I() == nullptr) CarCustomization::InitializeFromDefault();
  if (Cars::I() == nullptr) Cars::InitializeFromDefault();
  const Cars* catalogue = Cars::I();
  const engine::EntityTemplate* t = catalogue != nullptr ? catalogue->GetPlayerCar(carID) : nullptr;
  if (t == nullptr) return nullptr;
  // Clone takes no scene argument, so the target scene is made current for the call. The former
  // scene is put back before the null check, so a failed clone does not leave the switch behind.
  engine::Scene* previous = engine::Scene::Current();
  scene.MakeCurrent();
  engine::Entity* car = engine::Clone(*t, position, rotation);
  if (previous != nullptr) previous->MakeCurrent();
  if (car == nullptr) return nullptr;
  if (CarInfo* info = car->GetComponent<CarInfo>()) info->ApplyCustomization();
  return car->GetComponent<Mox_CarControllerV3>();
}

std::vector<engine::Entity*> BuildCarLineup(engine::Scene& scene) {
  if (CarCustomization::I() == nullptr) CarCustomization::InitializeFromDefault();
  if (Cars::I() == nullptr) Cars::InitializeFromDefault();
  scene.GetOrAddSystem<engine::PhysicsWorld>();
  EnsureCarServices(scene);
  engine::Renderer& renderer = scene.GetOrAddSystem<engine::Renderer>();
  renderer.settings.skyColor = {0.78f, 0.82f, 0.88f, 1.0f};
  renderer.settings.ambientLight = {0.42f, 0.44f, 0.5f, 1.0f};

  std::vector<engine::Entity*> cars;
  const Cars* catalogue = Cars::I();
  const CarCustomization* options = CarCustomization::I();
  if (catalogue == nullptr || options == nullptr) return cars;

  scene.BeginConstruction();
  engine::Entity& floor = scene.CreateEntity("Floor");
  auto& floorMesh = floor.AddComponent<engine::MeshRenderer>();
  floorMesh.SetMesh(engine::Mesh::CreatePlane(120.0f, 4));
  auto floorPaint = std::make_shared<engine::Material>("Standard");
  floorPaint->SetColor({0.55f, 0.56f, 0.58f, 1.0f});
  floorMesh.SetMaterial(floorPaint);
  auto& ground = floor.AddComponent<engine::BoxCollider>();
  ground.size = {120.0f, 1.0f, 120.0f};
  // The box is 1 m thick and centred half a metre down, which puts its top face at y = 0, just
  // under the cars' starting height of 0.05.
  ground.center = {0.0f, -0.5f, 0.0f};

  const int count = static_cast<int>(catalogue->playerCars.size());
  // Distance between the outer cars of a full row: 6.6 * 3 = 19.8 m, so the columns stand at x =
  // -9.9, -3.3, 3.3 and 9.9, centred on 0.
  const float width = kColumn * static_cast<float>(kPerRow - 1);
  for (int id = 0; id < count; ++id) {
    const engine::EntityTemplate* t = catalogue->GetPlayerCar(id);
    if (t == nullptr) continue;
    // The place comes from id, not from the number of cars made, so a skipped id leaves a gap. Id
    // 5 gives column 1, row 1: x = 6.6 - 9.9 = -3.3 and z = -7.
    const int column = id % kPerRow;
    const int row = id / kPerRow;
    const core::Vec3 at(static_cast<float>(column) * kColumn - width / 2, 0.05f, -static_cast<float>(row) * kRow);
    engine::Entity* car = engine::Clone(*t, at, core::Euler({0.0f, kFacing, 0.0f}));
    if (car == nullptr) continue;
    cars.push_back(car);
  }
  scene.EndConstruction();

  const int colors = static_cast<int>(options->colors.size());
  const int wheels = static_cast<int>(options->wheels.size());
  for (engine::Entity* car : cars) {
    CarInfo* info = car->GetComponent<CarInfo>();
    if (info == nullptr) continue;
    AIRacer look;
    look.name = car->name();
    look.carID = info->saveID;
    // The saveID in two digits: 12 gives 1 and 2, 7 gives 0 and 7.
    look.carDigit2 = info->saveID / 10;
    look.carDigit3 = info->saveID % 10;
    look.indexWheels = info->saveID % wheels;
    // Steps of 7 keep neighbouring cars apart in the palette: saveIDs 0, 1 and 2 give 3, 10 and 17
    // before the wrap.
    look.indexBodyColor = (info->saveID * 7 + 3) % colors;
    look.indexWindowColor = 2 % colors;
    // Colour 1, or 2 when the body already has 1, so decal and body never share an index.
    look.indexDecalColor = look.indexBodyColor == 1 ? 2 : 1;
    info->SetupAI(look);
  }

  engine::Entity& cam = scene.CreateEntity("Main Camera");
  cam.SetTag("MainCamera");
  cam.transform().SetPosition({0.0f, 13.0f, 16.5f});
  // The aim point at z = -7 is the second row.
  cam.transform().LookAt({0.0f, 0.4f, -kRow});
  cam.AddComponent<engine::Camera>().fieldOfView = 42.0f;

  engine::Entity& sun = scene.CreateEntity("Sun");
  sun.transform().SetRotation(core::Facing(glm::normalize(core::Vec3(-0.35f, -1.0f, -0.45f))));
  sun.AddComponent<engine::Light>().intensity = 1.0f;
  return cars;
}

}  // namespace game
