// What the player sees of a crash through the real player parts: the camera jolts on the
// car's own contact, the HUD shows the crash word, the HUD's car icon and the damage
// diagram take the health colours.
#include <gtest/gtest.h>

#include "camera/CameraRigFixture.h"
#include "damage/CarCollision.h"
#include "damage/CarPart.h"
#include "damage/CollisionManager.h"
#include "damage/GameHealth.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/UIText.h"
#include "menu/UICarPart.h"
#include "vehicle/MobileControls.h"
#include "vehicle/Mox_CarControllerV3.h"
#include "vehicle/TestCar.h"

namespace game::test {
namespace {

class PlayerCrash : public CameraRig {
 protected:
  void SetUp() override {
    CameraRig::SetUp();
    EnsureCarServices(world.scene());
    RigOnCar();
    hud = MobileControls::Spawn(world.scene());
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->carBody && hud->carEngine && hud->txtCrash);
    world.scene().BeginConstruction();
    car->AddComponent<engine::BoxCollider>().size = {1.8f, 1.2f, 4.2f};
    health = &car->AddComponent<GameHealth>();
    collision = &car->AddComponent<CarCollision>();
    engine::Entity& box = world.Create("Part_Engine", &car->transform());
    box.transform().SetLocalPosition({0, 0.5f, 1.6f});
    box.AddComponent<engine::BoxCollider>().size = {1.6f, 1.0f, 1.2f};
    engine_ = &box.AddComponent<CarPart>();
    engine_->part = CarPart::Part::Engine;
    collision->carParts.emplace_back(*engine_);
    // The player's driver binds the diagram to the parts it finds when it starts, so it
    // comes after them, as on a car built from its template.
    world.scene().DestroyNow(*player);
    player = &car->AddComponent<CarPlayer>();
    player->cameraFP = eye;
    player->cameraWheelL = wheelPoint;
    world.scene().EndConstruction();
    manager->SetPlayerCar(*car);
    // The HUD recolours only the car it drives.
    controller = &BuildTestCar(world.scene(), {.position = {50, 0.6f, 0}, .withVisuals = false});
    hud->Setup(controller);
    player->car_controller = controller;
    world.Advance(2);
    collision->FixedUpdateCC();
  }

  void Hit(engine::Entity& other, core::Vec3 relativeVelocity) {
    const engine::ContactPoint point{car->transform().TransformPoint({0, 0.5f, 2.0f}), {0, 0, -1}, 0.0f};
    engine::Contact c;
    c.entity = &other;
    c.relativeVelocity = relativeVelocity;
    c.points = std::span<const engine::ContactPoint>(&point, 1);
    collision->OnContact(c);
  }

  MobileControls* hud = nullptr;
  GameHealth* health = nullptr;
  CarCollision* collision = nullptr;
  CarPart* engine_ = nullptr;
  Mox_CarControllerV3* controller = nullptr;
};

TEST_F(PlayerCrash, AWallHitJoltsTheCameraAndRecoloursTheHud) {
  CollisionManager& manager = world.Add<CollisionManager>("Collisions");
  manager.damageMultipliers = {{0, 10.0f}};
  ASSERT_TRUE(collision->isPlayer);
  ASSERT_TRUE(health->isPlayer);
  engine::Entity& wall = world.Create("Wall");
  collision->lastVelocity = {0, 0, 20};
  Hit(wall, {0, 0, -20});
  EXPECT_NE(chase->collisionPos, core::Vec3(0.0f)) << "the chase camera is pushed away from the hit";
  manager.OnPhysicsStep();  // 0.01 x 20^2 x 10 = 40, capped at 33
  EXPECT_FLOAT_EQ(health->curHealth, 67.0f);
  EXPECT_FLOAT_EQ(engine_->currentHealth, 100.0f - 400.0f) << "the part box takes the blow x 10";
  world.Advance(1);
  // The diagram's engine turns black (its health is gone); the car icon flashes towards
  // its health colour.
  EXPECT_EQ(hud->carEngine->color, engine::Color::Black());
  EXPECT_EQ(hud->carBody->color, core::Lerp(engine::Color::Red(), engine::Color::White(), 0.67f));
}

TEST_F(PlayerCrash, RammingAnotherCarShowsTheCrashWord) {
  CollisionManager& manager = world.Add<CollisionManager>("Collisions");
  // A standing car right ahead, nose to nose.
  engine::Entity& other = world.Create("Other");
  other.transform().SetPosition(car->transform().TransformPoint({0, 0, 4.5f}));
  other.transform().SetRotation(car->transform().rotation() * core::Euler({0, 180, 0}));
  other.AddComponent<engine::BoxCollider>().size = {1.8f, 1.2f, 4.2f};
  other.AddComponent<GameHealth>();
  CarCollision& otherCollision = other.AddComponent<CarCollision>();
  world.Advance(1);
  otherCollision.FixedUpdateCC();
  collision->lastVelocity = car->transform().forward() * 15.0f;
  Hit(other, -car->transform().forward() * 15.0f);
  engine::Contact back;
  const engine::ContactPoint point{other.transform().TransformPoint({0, 0.5f, 2.0f}), {0, 0, 1}, 0.0f};
  back.entity = car;
  back.relativeVelocity = car->transform().forward() * 15.0f;
  back.points = std::span<const engine::ContactPoint>(&point, 1);
  otherCollision.OnContact(back);
  manager.OnPhysicsStep();
  EXPECT_EQ(hud->txtCrash->text, "Headon");
}

}  // namespace
}  // namespace game::test
