/*
 * Builds the bodies and static shapes that physics tests need, one call for each, and records the
 * contact and trigger hooks an entity receives. A helper creates the entity, places it, adds its
 * collider and, for things that move, a rigidbody, then hands back the components a test works
 * with. The entities are created in the world passed in, so the results must not be used once that
 * world is gone. No helper advances the world; the caller does that.
 */
#pragma once
// Small scenes shared by the physics tests: ground, boxes, spheres and a four-wheeled car.
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/physics/WheelCollider.h"
#include "engine/testing/TestWorld.h"

namespace physics_test {

using core::Vec3;
using engine::Entity;

// Records every contact and trigger hook its entity receives.
struct Recorder : engine::Component {
  // A copy of what a hook was given, so a test can still check it after the world has moved on.
  struct Seen {
    engine::Collider* other = nullptr;
    Vec3 relativeVelocity{0.0f};
    std::vector<engine::ContactPoint> points;
  };
  // Entries are added in the order of the calls, so the sizes count how often contacts began and
  // ended.
  std::vector<Seen> contacts, ended;
  std::vector<engine::Collider*> entered, left;
  void OnContact(const engine::Contact& c) override {
    contacts.push_back({c.collider, c.relativeVelocity, {c.points.begin(), c.points.end()}});
  }
  void OnContactEnded(const engine::Contact& c) override { ended.push_back({c.collider, c.relativeVelocity, {}}); }
  void OnTriggerEntered(engine::Collider& other) override { entered.push_back(&other); }
  void OnTriggerLeft(engine::Collider& other) override { left.push_back(&other); }
};

// A static box whose top face is at y = 0.
inline engine::BoxCollider& AddGround(engine::TestWorld& w, Vec3 size = Vec3(200.0f, 1.0f, 200.0f)) {
  Entity& e = w.Create("Ground");
  // A box is centred on its entity, so it is sunk by half its height: the default height of 1 puts
  // the centre at y = -0.5.
  e.transform().SetPosition(Vec3(0.0f, -size.y * 0.5f, 0.0f));
  auto& box = e.AddComponent<engine::BoxCollider>();
  box.size = size;
  return box;
}

// The position is the centre of the box: one of height 1 rests on AddGround's floor at y = 0.5.
inline engine::Rigidbody& AddBox(engine::TestWorld& w, Vec3 position, Vec3 size, float mass, const char* name = "Box") {
  Entity& e = w.Create(name);
  e.transform().SetPosition(position);
  e.AddComponent<engine::BoxCollider>().size = size;
  auto& rb = e.AddComponent<engine::Rigidbody>();
  rb.SetMass(mass);
  return rb;
}

inline engine::Rigidbody& AddSphere(engine::TestWorld& w, Vec3 position, float radius, float mass,
                                    const char* name = "Sphere") {
  Entity& e = w.Create(name);
  e.transform().SetPosition(position);
  e.AddComponent<engine::SphereCollider>().radius = radius;
  auto& rb = e.AddComponent<engine::Rigidbody>();
  rb.SetMass(mass);
  return rb;
}

// Empty until AddCar fills it in. entity() dereferences body, so it must not be called before
// that.
struct Car {
  engine::Rigidbody* body = nullptr;
  engine::WheelCollider* wheels[4] = {};  // front-left, front-right, rear-left, rear-right
  Entity& entity() const { return body->entity(); }
};

// 1500 kg, 2.6 m wheelbase, 1.6 m track; wheels of 0.35 m on 0.3 m of travel.
inline Car AddCar(engine::TestWorld& w, Vec3 position, float sidewaysStiffness = 1.0f, float forwardStiffness = 1.0f) {
  Car car;
  Entity& root = w.Create("Car");
  root.transform().SetPosition(position);
  // The shape sits on a child while the rigidbody is on the root. Relative to the root it reaches
  // from y = 0.25 to 0.85 and 2.1 m to the front and back.
  Entity& bodyShape = w.Create("Body", &root.transform());
  bodyShape.transform().SetLocalPosition(Vec3(0.0f, 0.55f, 0.0f));
  bodyShape.AddComponent<engine::BoxCollider>().size = Vec3(1.8f, 0.6f, 4.2f);
  car.body = &root.AddComponent<engine::Rigidbody>();
  car.body->SetMass(1500.0f);
  car.body->SetCenterOfMass(Vec3(0.0f, 0.3f, 0.0f));
  const Vec3 spots[4] = {{-0.8f, 0.0f, 1.3f}, {0.8f, 0.0f, 1.3f}, {-0.8f, 0.0f, -1.3f}, {0.8f, 0.0f, -1.3f}};
  const char* names[4] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
  for (int i = 0; i < 4; ++i) {
    Entity& we = w.Create(names[i], &root.transform());
    we.transform().SetLocalPosition(spots[i]);
    auto& wheel = we.AddComponent<engine::WheelCollider>();
    // Taken from the wheel's own radius: 150 * 0.35 gives 52.5 for a 0.35 m wheel.
    wheel.mass = 1500.0f / 10.0f * wheel.radius;
    wheel.wheelDampingRate = 1.0f;
    wheel.sidewaysFriction.stiffness = sidewaysStiffness;
    wheel.forwardFriction.stiffness = forwardStiffness;
    car.wheels[i] = &wheel;
  }
  return car;
}

}  // namespace physics_test
