// Car customization: saved choices survive the store, reach a spawned car's materials,
// wheels, controller and chassis; opponents are dressed from their catalogue rows; bad
// indices fall back to entry 0.
#include "vehicle/CarInfo.h"

#include <gtest/gtest.h>

#include "CarFixture.h"
#include "damage/ParticleManager.h"
#include "data/CarCustomization.h"
#include "data/Cars.h"
#include "engine/data/SceneFile.h"
#include "support/TempStore.h"

namespace game::test {
namespace {

constexpr int kCar = 3;  // the muscle car

class CarInfoTest : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    CarCustomization::InitializeFromDefault();
    Cars::InitializeFromDefault();
    ASSERT_NE(CarCustomization::I(), nullptr);
    ASSERT_NE(Cars::I(), nullptr);
    Floor("Asphalt");
  }
  void TearDown() override { Cars::OnQuit(); }

  const CarCustomization& Options() { return *CarCustomization::I(); }
  engine::Color ColorOf(int i) { return Options().colors[static_cast<size_t>(i)].color; }

  CarInfo& Spawn(int id = kCar, float x = 0.0f) {
    engine::Entity* car = engine::Clone(*Cars::I()->GetCar(id), {x, 0.3f, 0.0f}, core::IdentityQuat());
    EXPECT_NE(car, nullptr);
    world.Advance(1);
    return *car->GetComponent<CarInfo>();
  }
  static std::string WheelMesh(const CarInfo& info, engine::Entity* wheel) {
    auto* r = wheel != nullptr ? wheel->GetComponent<engine::MeshRenderer>() : nullptr;
    (void)info;
    return r != nullptr ? r->mesh.path() : std::string("<none>");
  }
  static std::string ChassisMesh(const CarInfo& info) {
    auto* r = info.chassis ? info.chassis->GetComponent<engine::MeshRenderer>() : nullptr;
    return r != nullptr ? r->mesh.path() : std::string("<none>");
  }

  testsupport::TempStore store;
};

TEST_F(CarInfoTest, AFreshCarShowsTheFirstOptionsEverywhere) {
  CarInfo& car = Spawn();
  const float authoredSpeed = car.cc->maxspeed;
  car.ApplyCustomization();
  world.Advance(1);
  engine::Material* body = car.BodyMaterial();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->GetColor("_Color0"), ColorOf(0));
  EXPECT_EQ(body->GetColor("_DecalColor1"), ColorOf(0));
  const engine::Color glass = car.WindowMaterial()->color();
  EXPECT_EQ(engine::Color(glass.r, glass.g, glass.b, 1.0f),
            engine::Color(ColorOf(0).r, ColorOf(0).g, ColorOf(0).b, 1.0f));
  EXPECT_EQ(WheelMesh(car, car.wheelFL.get()), "Meshes/Wheels/Wheel0");
  EXPECT_EQ(ChassisMesh(car), "Meshes/Chassis/Level0");
  EXPECT_EQ(car.GetCurrentUpgradeLevel(), 0);
  EXPECT_FALSE(car.NitroUnlocked());
  EXPECT_FALSE(car.cc->useNOS);
  EXPECT_FLOAT_EQ(car.cc->maxspeed, authoredSpeed);
  EXPECT_EQ(CarInfo::GetCarDigits(), "100");
  EXPECT_FALSE(car.IsUpgradeLevelLocked(0));
  EXPECT_TRUE(car.IsUpgradeLevelLocked(2));
  car.UpgradeLevelUnlock(2);
  EXPECT_FALSE(car.IsUpgradeLevelLocked(2));
  EXPECT_EQ(store->GetInt("Car_3_UpgradeLevel2", -1), 1);
}

// The smoke takes colour 0, an opaque paint: a pull-away with the wheels spinning must still
// leave translucent puffs that fade, in that paint's hue, not a solid smear of paint.
TEST_F(CarInfoTest, TyreSmokeInThePaintOfColourZeroIsTranslucentAndFades) {
  CarInfo& car = Spawn();
  car.cc->isPlayer = true;  // the player's own wheels smoke at every graphics quality
  car.ApplyCustomization();
  Settle(1.0f);
  car.cc->canControl = true;
  car.cc->handbrakeInput = 0.0f;
  car.cc->gasInput = 1.0f;
  Run(0.6f);
  engine::ParticleEmitter& skid = *ParticleManager::I()->Emitter(ParticleManager::IdSkid);
  ASSERT_GT(skid.particleCount(), 4) << "the driven wheels should spin and smoke at a standing start";
  const engine::Mesh* mesh = skid.BuildMesh();
  ASSERT_NE(mesh, nullptr);
  const engine::Color paint = ColorOf(0);
  ASSERT_GT(paint.a, 0.99f);
  float youngest = 1.0f, youngestAlpha = 0.0f, oldest = 0.0f, oldestAlpha = 1.0f;
  for (int i = 0; i < skid.particleCount(); ++i) {
    const engine::Particle& p = skid.particle(i);
    const engine::Color drawn = mesh->colors()[static_cast<size_t>(i) * 4];
    EXPECT_LE(drawn.a, 0.5f + 1e-3f) << "particle " << i << " at age " << p.age;
    EXPECT_NEAR(drawn.r * paint.g, drawn.g * paint.r, 0.01f) << "the paint's hue";
    const float t = p.age / p.lifetime;
    if (t < youngest) youngest = t, youngestAlpha = drawn.a;
    if (t > oldest) oldest = t, oldestAlpha = drawn.a;
  }
  EXPECT_GT(youngestAlpha, oldestAlpha) << "puffs fade as they age";
}

TEST_F(CarInfoTest, SavedChoicesRoundTripThroughTheStoreOntoASpawnedCar) {
  const CarInfo& stock = Spawn(kCar, 10.0f);  // same model, nothing applied: the authored values
  const float speed = stock.cc->maxspeed, torque = stock.cc->engineTorque;
  const float traction = stock.cc->tractionHelperStrength, steer = stock.cc->steerHelperAngularVelStrength;
  const float mass = stock.cc->rigid->mass;
  {
    CarInfo& garage = Spawn();
    garage.SetBodyColor(ColorOf(4), true);
    garage.SetWindowColor(ColorOf(2), true);
    garage.SetDecalColor(ColorOf(5), true);
    garage.SetWheels(Options().wheels[4].wheelTemplate.get(), 4);
    garage.UpgradeLevelUnlock(2);
    garage.SetCurrentUpgradeLevel(2);
    garage.NitroUnlock();
    CarInfo::SetCarDigits("427");
    // The garage's level change swaps the chassis but leaves the driving values alone.
    EXPECT_EQ(ChassisMesh(garage), "Meshes/Chassis/Level2");
    EXPECT_FLOAT_EQ(garage.cc->maxspeed, speed);
  }
  store.Close();
  store.Reopen();
  EXPECT_EQ(store->GetInt("Car_3_BodyColor", -1), 4);
  EXPECT_EQ(store->GetInt("Car_3_Wheels", -1), 4);
  EXPECT_EQ(store->GetInt("Car_Nitro3", -1), 1);

  CarInfo& car = Spawn(kCar, -10.0f);
  car.ApplyCustomization();
  world.Advance(1);
  engine::Material* body = car.BodyMaterial();
  const engine::Color c = ColorOf(4);
  EXPECT_EQ(body->GetColor("_Color0"), c);
  EXPECT_EQ(body->GetColor("_Color1"),
            engine::Color(core::Lerp(c.r, 1.0f, 0.1f), core::Lerp(c.g, 1.0f, 0.1f), core::Lerp(c.b, 1.0f, 0.1f), 1.0f));
  EXPECT_EQ(body->GetColor("_Color2"), engine::Color(c.r * 0.5f, c.g * 0.5f, c.b * 0.5f, 1.0f));
  EXPECT_EQ(body->GetColor("_DecalColor1"), ColorOf(5));
  // The tint changes, the glass keeps its see-through alpha.
  const engine::Color glass = car.WindowMaterial()->color();
  EXPECT_EQ(engine::Color(glass.r, glass.g, glass.b, 1.0f), ColorOf(2));
  EXPECT_LT(glass.a, 1.0f);
  // Only this car's copy of the paint changed.
  EXPECT_NE(stock.bodyMR->material(), car.bodyMR->material());
  EXPECT_NE(stock.bodyMR->material()->GetColor("_Color0"), c);

  const float radius = car.cc->RearRightWheelCollider->WC()->radius;
  for (engine::Entity* w : {car.wheelFL.get(), car.wheelFR.get(), car.wheelRL.get(), car.wheelRR.get()}) {
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(WheelMesh(car, w), "Meshes/Wheels/Wheel4");
    EXPECT_NEAR(w->transform().localScale().x, radius, 1e-6f);
  }
  EXPECT_EQ(car.cc->FrontLeftWheelTransform.get(), car.wheelFL.get());
  EXPECT_EQ(car.cc->RearRightWheelCollider->wheelModel.get(), car.wheelRR.get());
  EXPECT_EQ(car.entity().GetComponentsInChildren<engine::MeshRenderer>(true).size(),
            stock.entity().GetComponentsInChildren<engine::MeshRenderer>(true).size());

  const Upgrade& u = Options().upgrades[2];
  EXPECT_FLOAT_EQ(car.cc->maxspeed, speed * u.topSpeedMultiplier);
  EXPECT_FLOAT_EQ(car.cc->engineTorque, torque * u.accelerationMultiplier);
  EXPECT_FLOAT_EQ(car.cc->tractionHelperStrength, traction * u.tractionMultiplier);
  EXPECT_FLOAT_EQ(car.cc->steerHelperAngularVelStrength, steer * u.steerHelperMultiplier);
  EXPECT_FLOAT_EQ(car.cc->rigid->mass, mass * u.wheightMultiplier);
  EXPECT_TRUE(car.cc->useNOS);
  EXPECT_EQ(ChassisMesh(car), "Meshes/Chassis/Level2");
  EXPECT_EQ(CarInfo::GetCarDigits(), "427");

  // The dressed car still drives on its new wheels.
  car.cc->canControl = true;
  car.cc->handbrakeInput = 0.0f;
  car.cc->gasInput = 1.0f;
  world.AdvanceSeconds(2.0);
  EXPECT_GT(car.cc->speed, 20.0f);
  const core::Vec3 hub = car.cc->FrontLeftWheelCollider->wheelWorldPosition;
  EXPECT_LT(glm::length(car.wheelFL->transform().position() - hub), 1e-3f);
}

TEST_F(CarInfoTest, IndicesOutsideTheListsFallBackToTheFirstEntry) {
  struct Case {
    const char* what;
    std::string key;
    int saved;
  };
  const Case cases[] = {{"body colour past the end", "Car_3_BodyColor", 99},
                        {"body colour marked unset", "Car_3_BodyColor", -1},
                        {"negative decal colour", "Car_3_DecalColor", -7},
                        {"wheel past the end", "Car_3_Wheels", 42},
                        {"level past the end", "Car_3_UpgradeLevel", 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store->DeleteAll();
    store->SetInt(c.key, c.saved);
    CarInfo& stock = Spawn(kCar, 10.0f);
    CarInfo& car = Spawn();
    car.ApplyCustomization();
    world.Advance(1);
    EXPECT_EQ(car.BodyMaterial()->GetColor("_Color0"), ColorOf(0));
    EXPECT_EQ(car.BodyMaterial()->GetColor("_DecalColor1"), ColorOf(0));
    EXPECT_EQ(WheelMesh(car, car.wheelRL.get()), "Meshes/Wheels/Wheel0");
    EXPECT_FLOAT_EQ(car.cc->maxspeed, stock.cc->maxspeed);
    EXPECT_EQ(ChassisMesh(car), "Meshes/Chassis/Level0");
    world.scene().Destroy(car.entity());
    world.scene().Destroy(stock.entity());
    world.Advance(1);
  }
  // A car id no template carries spawns the first car of the catalogue, with the error.
  const engine::EntityTemplate* fallback = Cars::I()->GetCar(99);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback, Cars::I()->playerCars.front().carTemplate.get());
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "Couldn't find AI Car"));
  // A colour that is not offered is saved as colour 0, with the error.
  CarInfo& car = Spawn();
  car.SetBodyColor(engine::Color(0.123f, 0.456f, 0.789f, 1.0f), true);
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Error, "Couldn't find Color"));
  EXPECT_EQ(store->GetInt("Car_3_BodyColor", -1), 0);
  // The smoke is always colour 0, and so is what gets saved.
  car.SetSkidColor(engine::Color::Red(), true);
  EXPECT_EQ(store->GetInt("Car_3_SkidColor", -1), 0);
  if (car.cc->FrontLeftWheelCollider->psS) {
    EXPECT_EQ(car.cc->FrontLeftWheelCollider->psS->startColor, ColorOf(0));
  }
  // An opponent row with impossible indices still spawns a dressed car.
  AIRacer row;
  row.name = "Bad row";
  row.carID = kCar;
  row.indexWheels = 50;
  row.indexBodyColor = -3;
  row.indexWindowColor = 77;
  row.indexDecalColor = 12;
  CarInfo& ai = Spawn(kCar, 20.0f);
  ai.SetupAI(row);
  EXPECT_EQ(ai.entity().name(), "Bad row");
  EXPECT_EQ(ai.BodyMaterial()->GetColor("_Color0"), ColorOf(0));
  EXPECT_EQ(WheelMesh(ai, ai.wheelFR.get()), "Meshes/Wheels/Wheel0");
}

TEST_F(CarInfoTest, SetupAIDressesAnOpponentFromItsRow) {
  store->SetInt("Car_3_UpgradeLevel", 3);  // the player's level for this model reaches the opponent
  CarInfo& stock = Spawn(kCar, 10.0f);
  CarInfo& ai = Spawn();
  AIRacer row = Cars::I()->GetAIRacer(2);
  row.carID = kCar;
  ai.SetupAI(row);
  world.Advance(1);
  EXPECT_EQ(ai.entity().name(), row.name);
  EXPECT_EQ(WheelMesh(ai, ai.wheelFL.get()), "Meshes/Wheels/Wheel" + std::to_string(row.indexWheels));
  EXPECT_EQ(ai.BodyMaterial()->GetColor("_Color0"), ColorOf(row.indexBodyColor));
  EXPECT_EQ(ai.BodyMaterial()->GetColor("_DecalColor1"), ColorOf(row.indexDecalColor));
  EXPECT_FLOAT_EQ(ai.cc->maxspeed, stock.cc->maxspeed * Options().upgrades[3].topSpeedMultiplier);
  EXPECT_EQ(ChassisMesh(ai), "Meshes/Chassis/Level3");
  // The decal is the blank one with this row's number painted in.
  std::shared_ptr<engine::Texture> decal = ai.BodyMaterial()->GetTexture("_DecalTex2");
  ASSERT_NE(decal, nullptr);
  const engine::Texture& blank = *Options().sponsorTextureOriginal;
  EXPECT_NE(decal.get(), &blank);
  const CarCustomization& o = Options();
  const int x = static_cast<int>(o.numberCoords.x * decal->width()) + 2 * o.digitTexWidth;  // units digit's cell
  const int y = decal->height() - static_cast<int>(o.numberCoords.y * decal->height());
  const engine::Texture& digit = *o.digits[static_cast<size_t>(row.carDigit3)];
  int same = 0, differs = 0;
  for (int k = 0; k < o.digitTexHeight; ++k) {
    for (int j = 0; j < o.digitTexWidth; ++j) {
      same += decal->GetPixel(x + j, y + k) == digit.GetPixel(j, k) ? 1 : 0;
      differs += blank.GetPixel(x + j, y + k) == digit.GetPixel(j, k) ? 0 : 1;
    }
  }
  EXPECT_EQ(same, o.digitTexWidth * o.digitTexHeight);
  EXPECT_GT(differs, 0);  // the number really changed the decal
}

TEST_F(CarInfoTest, NoChassisSwapWhenTheCarKeepsItsChassis) {
  store->SetInt("Car_3_UpgradeLevel", 2);
  CarInfo& car = Spawn();
  car.switchChassisModel = false;
  engine::Entity* before = car.chassis.get();
  car.ApplyCustomization();
  car.SetCurrentUpgradeLevel(3);
  world.Advance(1);
  EXPECT_EQ(car.chassis.get(), before);
  EXPECT_EQ(ChassisMesh(car), "Meshes/Chassis/Level0");
}

// The race-number painter on a small synthetic decal: each digit pixel lands where the
// layout puts it, upright on one side and turned round on the other.
TEST(CarCustomizationNumbers, DigitsLandUprightAndTurnedRound) {
  CarCustomization o;
  o.digitTexWidth = 4;
  o.digitTexHeight = 6;
  o.numberCoords = {0.25f, 0.75f};
  o.numberCoordsFlipped = {0.25f, 0.25f};
  for (int d = 0; d < 10; ++d) {
    auto tex = std::make_shared<engine::Texture>(4, 6);
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 6; ++k)
        tex->SetPixel(j, k, engine::Color::FromBytes(uint8_t(d), uint8_t(j), uint8_t(k), 255));
    }
    o.digits.emplace_back("", tex);
  }
  auto blank = std::make_shared<engine::Texture>(40, 40);
  o.sponsorTextureOriginal = engine::AssetRef<engine::Texture>("", blank);
  std::shared_ptr<engine::Texture> t = o.GetAITexture(7, 0, 3);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(blank->GetPixel(10, 10), engine::Color::Clear());  // the blank stays blank
  const int digits[3] = {7, 0, 3};
  for (int slot = 0; slot < 3; ++slot) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(::testing::Message() << "slot " << slot << " j " << j << " k " << k);
        // Upright: x = 10 + slot*4 + j, y = 40 - 30 + k.
        EXPECT_EQ(t->GetPixel(10 + slot * 4 + j, 10 + k), o.digits[digits[slot]]->GetPixel(j, k));
        // Turned: x = 10 + 4*(2 - slot) + j gets the digit's pixel (3 - j, k) at y = 40 + 6 - k - 10.
        EXPECT_EQ(t->GetPixel(10 + 4 * (2 - slot) + j, 36 - k), o.digits[digits[slot]]->GetPixel(3 - j, k));
      }
    }
  }
  // A number placed off the edge is cut off, not wrapped onto the far side.
  o.numberCoords = {0.95f, 0.75f};
  std::shared_ptr<engine::Texture> edge = o.GetAITexture(1, 1, 1);
  EXPECT_EQ(edge->GetPixel(0, 10), engine::Color::Clear());
}

}  // namespace
}  // namespace game::test
