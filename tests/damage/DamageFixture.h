#pragma once
// Small damage worlds: bare "cars" (a body, a collider, health, a collision recorder and
// part boxes, no controller) whose recorded velocities a test sets by hand, a collision
// manager, and the run report's lines collected.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "core/RunReport.h"
#include "damage/CarCollision.h"
#include "damage/CarDamageLinks.h"
#include "damage/CarPart.h"
#include "damage/CollisionManager.h"
#include "damage/GameHealth.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Rigidbody.h"
#include "engine/testing/TestWorld.h"

namespace game::test {

// Stands in for the car's info: the strength damage is divided by, and no renderers.
class StrengthOnly : public engine::Component, public CarDamageLook {
 public:
  float strength = 1.0f;
  float CarStrength() const override { return strength; }
  engine::Material* DamageBodyMaterial() override { return nullptr; }
  engine::MeshRenderer* GlassRenderer() const override { return nullptr; }
  int GlassSlot() const override { return 0; }
};

// Stands in for the player's driver: writes down what the player's screen was told.
class FeedbackLog : public engine::Component, public PlayerCarFeedback {
 public:
  std::vector<std::string> words;
  int contacts = 0;
  std::vector<core::Color> colors;
  void CrashContact(const engine::Contact&) override { ++contacts; }
  void CrashWord(const std::string& word) override { words.push_back(word); }
  void HealthColor(core::Color color) override { colors.push_back(color); }
};

class DamageWorld : public ::testing::Test {
 protected:
  DamageWorld() : report(lines) {}

  CollisionManager& Manager() {
    if (manager == nullptr) manager = &world.Add<CollisionManager>("Collisions");
    return *manager;
  }

  // A bare car facing +z at `at`, with full health `maxHealth` and no cap worth speaking of
  // unless a test lowers maxHealth.
  CarCollision& BareCar(const std::string& name, core::Vec3 at, float maxHealth = 10000.0f, float yaw = 0.0f) {
    engine::Entity& car = world.Create(name);
    car.SetLayer(8);
    car.transform().SetPosition(at);
    car.transform().SetRotation(core::Euler({0.0f, yaw, 0.0f}));
    car.AddComponent<engine::Rigidbody>().isKinematic = true;
    car.AddComponent<engine::BoxCollider>().size = {1.8f, 1.2f, 4.2f};
    car.AddComponent<StrengthOnly>();
    car.AddComponent<GameHealth>().maxHealth = maxHealth;
    CarCollision& cc = car.AddComponent<CarCollision>();
    world.Advance(1);  // first activation: full health, recorded pose
    cc.FixedUpdateCC();
    return cc;
  }

  CarPart& PartBox(CarCollision& car, const std::string& name, core::Vec3 at, core::Vec3 size) {
    engine::Entity& e = world.Create(name, &car.transform());
    e.transform().SetLocalPosition(at);
    e.AddComponent<engine::BoxCollider>().size = size;
    CarPart& part = e.AddComponent<CarPart>();
    car.carParts.emplace_back(part);
    world.Advance(1);  // the box becomes numbers
    return part;
  }

  engine::Entity& Wall(const std::string& name, int layer) {
    engine::Entity& e = world.Create(name);
    e.SetLayer(layer);
    return e;
  }

  // A contact as the physics reports it to `receiver`: `other` is what it touches.
  void Report(CarCollision& receiver, engine::Entity& other, core::Vec3 relativeVelocity,
              std::vector<engine::ContactPoint> points = {{core::Vec3(0.0f, 0.5f, 2.0f), core::Vec3(0, 0, -1), 0.0f}}) {
    points_.push_back(std::move(points));
    engine::Contact c;
    c.entity = &other;
    c.relativeVelocity = relativeVelocity;
    c.points = points_.back();
    receiver.OnContact(c);
  }

  // The hit lines of the report so far.
  std::vector<nlohmann::json> Events(const std::string& name) const {
    std::vector<nlohmann::json> out;
    std::istringstream in(lines.str());
    for (std::string line; std::getline(in, line);) {
      auto j = nlohmann::json::parse(line);
      if (j["event"] == name) out.push_back(j);
    }
    return out;
  }

  float Health(const CarCollision& car) const { return car.health->curHealth; }

  engine::TestWorld world;
  std::ostringstream lines;
  core::RunReport report;
  CollisionManager* manager = nullptr;

 private:
  std::vector<std::vector<engine::ContactPoint>> points_;
};

}  // namespace game::test
