// Physics step costs: 12 cars on our wheels on a triangle-mesh ground, and the same
// cars' wheels against Bullet's own ray-cast vehicle in the same run.
#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AllocationCounter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/testing/TestWorld.h"

// ---- allocation counting: operator new (BenchMain) and Bullet's own allocator ----
namespace {
void* CountedBulletAlloc(size_t size) {
  // Bullet takes memory through its own allocator, not operator new, so its calls are added to the
  // same counter here. Calling malloc directly keeps them from being counted twice.
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void BulletFree(void* p) { std::free(p); }
// Both hooks use malloc/free, so memory from before they were set is still freed right.
const bool g_bulletHooked = [] {
  // Runs during static initialization, so the hook is in place before a benchmark builds a world.
  btAlignedAllocSetCustom(&CountedBulletAlloc, &BulletFree);
  return true;
}();
}  // namespace

namespace {

using core::Vec3;
constexpr float kDt = 0.02f;
constexpr int kCars = 12;
constexpr float kGroundHalf = 150.0f;
constexpr int kCells = 100;

// A gently rolling ground of 2 x 100 x 100 triangles.
void GroundMesh(std::vector<Vec3>& vertices, std::vector<int>& indices) {
  // 300 / 100 = 3 units per cell. Each row needs one vertex more than it has cells, which gives
  // 101 x 101 = 10201 vertices.
  const float cell = 2.0f * kGroundHalf / kCells;
  for (int z = 0; z <= kCells; ++z) {
    for (int x = 0; x <= kCells; ++x) {
      const float px = -kGroundHalf + x * cell, pz = -kGroundHalf + z * cell;
      vertices.emplace_back(px, 0.15f * std::sin(px * 0.1f) * std::cos(pz * 0.13f), pz);
    }
  }
  for (int z = 0; z < kCells; ++z) {
    for (int x = 0; x < kCells; ++x) {
      // For x = z = 0 the corners are a = 0, b = 1, c = 101, d = 102, giving triangles (0, 101, 1)
      // and (1, 101, 102). Both wind the same way, with normals towards +y; changing the order of
      // one would flip it.
      const int a = z * (kCells + 1) + x, b = a + 1, c = a + kCells + 1, d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  }
}

// Four cars to a row, 20 apart in x, with rows 30 apart in z: car 0 starts at (-40, 0.8, -30) and
// car 11 at (20, 0.8, 30). Both worlds use it for the first placement and for resets.
Vec3 StartOf(int i) { return Vec3(-40.0f + 20.0f * (i % 4), 0.8f, -30.0f + 30.0f * (i / 4)); }

// ---- our world ----
struct OurCars {
  engine::TestWorld world;
  // Non-owning pointers to components created through world, in car order; MaybeReset relies on
  // bodies[i] being car i.
  std::vector<engine::Rigidbody*> bodies;
  std::vector<engine::WheelCollider*> wheels;
  int steps = 0;

  OurCars() {
    std::vector<Vec3> v;
    std::vector<int> idx;
    GroundMesh(v, idx);
    world.Create("Ground").AddComponent<engine::MeshCollider>().SetMesh(std::move(v), std::move(idx));
    for (int i = 0; i < kCars; ++i) {
      engine::Entity& root = world.Create("Car");
      root.transform().SetPosition(StartOf(i));
      engine::Entity& shape = world.Create("Body", &root.transform());
      shape.transform().SetLocalPosition(Vec3(0.0f, 0.55f, 0.0f));
      shape.AddComponent<engine::BoxCollider>().size = Vec3(1.8f, 0.6f, 4.2f);
      auto& rb = root.AddComponent<engine::Rigidbody>();
      rb.SetMass(1500.0f);
      rb.SetCenterOfMass(Vec3(0.0f, 0.3f, 0.0f));
      rb.SetSleepThreshold(0.0f);
      bodies.push_back(&rb);
      for (Vec3 spot : {Vec3(-0.8f, 0, 1.3f), Vec3(0.8f, 0, 1.3f), Vec3(-0.8f, 0, -1.3f), Vec3(0.8f, 0, -1.3f)}) {
        engine::Entity& we = world.Create("Wheel", &root.transform());
        we.transform().SetLocalPosition(spot);
        auto& wheel = we.AddComponent<engine::WheelCollider>();
        wheel.mass = 150.0f * wheel.radius;
        wheel.wheelDampingRate = 1.0f;
        // Rear wheels drive and front wheels steer. Both values are set once and stay constant,
        // which is what makes the cars circle without any driving code.
        if (spot.z < 0.0f) wheel.motorTorque = 300.0f;
        if (spot.z > 0.0f) wheel.steerAngle = 8.0f;
        wheels.push_back(&wheel);
      }
    }
    world.Advance(50, kDt);  // settle
  }
  // Cars circle; every 20 s they are put back so they never leave the ground.
  void MaybeReset() {
    // Counts calls, not steps of the world, so the 50 settling steps are not included. The first
    // reset comes on call 1000, after 1000 x 0.02 = 20 s.
    if (++steps % 1000 != 0) return;
    for (int i = 0; i < kCars; ++i) {
      bodies[i]->transform().SetPositionAndRotation(StartOf(i), core::IdentityQuat());
      // Without clearing both velocities the cars would leave their start places with the old
      // momentum.
      bodies[i]->SetVelocity(Vec3(0.0f));
      bodies[i]->SetAngularVelocity(Vec3(0.0f));
    }
  }
  engine::PhysicsWorld& physics() { return world.scene().GetOrAddSystem<engine::PhysicsWorld>(); }
};

void Physics_Cars_12(benchmark::State& state) {
  OurCars cars;
  // Adds 200 steps, or 4 simulated seconds, to the 50 of the constructor before counting begins.
  for (int i = 0; i < 200; ++i) {
    cars.world.Advance(1, kDt);
    cars.MaybeReset();
  }
  std::size_t allocs = 0, steps = 0;
  for (auto _ : state) {
    // Read on each side of Advance alone, so whatever the reset or the timer calls allocate is not
    // charged to the step.
    const std::size_t before = bench::Allocations();
    cars.world.Advance(1, kDt);
    allocs += bench::Allocations() - before;
    ++steps;
    state.PauseTiming();
    cars.MaybeReset();  // a teleport, not part of the step
    state.ResumeTiming();
  }
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
  // kIsRate divides by the measured time: 1000 steps are 20 simulated seconds, and if they took
  // 0.1 s the counter shows 200.
  state.counters["realtime_x"] = benchmark::Counter(static_cast<double>(steps) * kDt, benchmark::Counter::kIsRate);
  // A single allocation in a measured step marks the whole run as failed.
  if (allocs > 0) state.SkipWithError("allocation during steady-state physics steps");
}
BENCHMARK(Physics_Cars_12)->Name("Physics/Cars/12")->Unit(benchmark::kMicrosecond);

void Wheel_Ours(benchmark::State& state) {
  OurCars cars;
  std::size_t allocs = 0;
  for (auto _ : state) {
    const std::size_t before = bench::Allocations();
    cars.world.Advance(1, kDt);
    allocs += bench::Allocations() - before;
    // Advance runs the whole step, but only the wheel time reported by the physics world is
    // charged to the iteration. This matches Wheel_BulletRaycastVehicle, which times updateVehicle
    // alone.
    state.SetIterationTime(cars.physics().lastWheelSeconds());
    cars.MaybeReset();
  }
  state.counters["wheels"] = static_cast<double>(cars.wheels.size());
  // Taken once, from the state after the last step; it can reach 12 x 4 = 48.
  int grounded = 0;
  for (auto* wheel : cars.wheels) grounded += wheel->isGrounded() ? 1 : 0;
  state.counters["grounded"] = grounded;
  if (allocs > 0) state.SkipWithError("our wheels allocated during a step");
}
BENCHMARK(Wheel_Ours)->Name("Wheel/Ours")->UseManualTime()->Unit(benchmark::kMicrosecond);

// ---- the same cars on Bullet's ray-cast vehicle ----
struct BulletCars {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  // Built from pointers to the four members above, as raycaster is from &world, so the declaration
  // order matters.
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btBvhTriangleMeshShape> groundShape;
  std::unique_ptr<btRigidBody> ground;  // the vehicle's ray only sees rigid bodies
  btBoxShape box{btVector3(0.9f, 0.3f, 2.1f)};
  std::vector<std::unique_ptr<btCompoundShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  btDefaultVehicleRaycaster raycaster{&world};
  btRaycastVehicle::btVehicleTuning tuning;
  std::vector<std::unique_ptr<btRaycastVehicle>> vehicles;
  int steps = 0;

  BulletCars() {
    world.setGravity(btVector3(0, -9.81f, 0));
    std::vector<Vec3> v;
    GroundMesh(v, indices);
    for (Vec3 p : v) vertices.insert(vertices.end(), {p.x, p.y, p.z});
    // Bullet keeps these pointers instead of copying the data, so both vectors are members, are
    // filled before this call and must not be resized afterwards. The strides are three ints and
    // three floats, tightly packed.
    mesh = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(indices.size() / 3), indices.data(),
                                                        3 * static_cast<int>(sizeof(int)), static_cast<int>(v.size()),
                                                        vertices.data(), 3 * static_cast<int>(sizeof(float)));
    groundShape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    // Zero mass makes the ground a static body.
    ground = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0.0f, nullptr, groundShape.get()));
    world.addRigidBody(ground.get());
    tuning.m_suspensionStiffness = 35000.0f / 1500.0f;  // per unit of chassis mass
    // 4500 / 1500 = 3; Bullet multiplies the suspension force by the chassis mass, which restores
    // 4500.
    tuning.m_suspensionDamping = 4500.0f / 1500.0f;
    tuning.m_suspensionCompression = 4500.0f / 1500.0f;
    tuning.m_frictionSlip = 1.0f;
    // In centimetres, so it equals the 0.3 rest length given to addWheel.
    tuning.m_maxSuspensionTravelCm = 30.0f;
    tuning.m_maxSuspensionForce = 20000.0f;
    for (int i = 0; i < kCars; ++i) {
      auto shape = std::make_unique<btCompoundShape>();
      // The body origin sits 0.3 above StartOf, where OurCars puts its centre of mass. The box
      // centre is then at 0.8 + 0.3 + 0.25 = 1.35, the same as 0.8 + 0.55 in OurCars, and the
      // wheels' -0.3 brings them back to 0.8.
      shape->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.25f, 0)), &box);
      btVector3 inertia;
      box.calculateLocalInertia(1500.0f, inertia);
      const Vec3 start = StartOf(i);
      btRigidBody::btRigidBodyConstructionInfo info(1500.0f, nullptr, shape.get(), inertia);
      info.m_startWorldTransform.setOrigin(btVector3(start.x, start.y + 0.3f, start.z));
      auto body = std::make_unique<btRigidBody>(info);
      // Keeps Bullet from putting a slow car to sleep, which would drop it from the simulation.
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body.get());
      auto vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), &raycaster);
      // Axis indices for right, up and forward: x, y, z.
      vehicle->setCoordinateSystem(0, 1, 2);
      for (Vec3 spot : {Vec3(-0.8f, 0, 1.3f), Vec3(0.8f, 0, 1.3f), Vec3(-0.8f, 0, -1.3f), Vec3(0.8f, 0, -1.3f)}) {
        vehicle->addWheel(btVector3(spot.x, -0.3f, spot.z), btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.3f, 0.35f,
                          tuning, spot.z > 0.0f);
      }
      for (int wi = 0; wi < 4; ++wi) {
        // Wheels are numbered in the order they were added, so 2 and 3 are the rear pair. Bullet
        // wants a force, not a torque: 300 / 0.35 is about 857. It keeps force and steering
        // between updates, so setting them once is enough.
        if (wi >= 2) vehicle->applyEngineForce(300.0f / 0.35f, wi);
        if (wi < 2) vehicle->setSteeringValue(btRadians(8.0f), wi);
      }
      // Moving the unique_ptrs leaves the objects in place, so the raw pointers held by the world
      // and the vehicle stay valid.
      shapes.push_back(std::move(shape));
      bodies.push_back(std::move(body));
      vehicles.push_back(std::move(vehicle));
    }
    for (int s = 0; s < 50; ++s) Step();
  }
  void Step() {
    // The vehicles are not registered with the world as actions, so they must be updated by hand,
    // and first: their impulses change the chassis velocities that stepSimulation then integrates.
    for (auto& v : vehicles) v->updateVehicle(kDt);
    // Zero substeps makes Bullet take exactly one step of kDt, with no time carried over.
    world.stepSimulation(kDt, 0, kDt);
  }
  void MaybeReset() {
    if (++steps % 1000 != 0) return;
    for (int i = 0; i < kCars; ++i) {
      const Vec3 start = StartOf(i);
      bodies[i]->setWorldTransform(
          btTransform(btQuaternion::getIdentity(), btVector3(start.x, start.y + 0.3f, start.z)));
      bodies[i]->setLinearVelocity(btVector3(0, 0, 0));
      bodies[i]->setAngularVelocity(btVector3(0, 0, 0));
    }
  }
};

void Wheel_BulletRaycastVehicle(benchmark::State& state) {
  BulletCars cars;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    // Repeats the two halves of Step() so that the clock can stop between them; the rigid-body
    // step must run for the cars to move but is not timed.
    for (auto& v : cars.vehicles) v->updateVehicle(kDt);
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    cars.world.stepSimulation(kDt, 0, kDt);
    cars.MaybeReset();
  }
  state.counters["wheels"] = static_cast<double>(cars.vehicles.size() * 4);
  int grounded = 0;
  for (auto& v : cars.vehicles) {
    for (int i = 0; i < v->getNumWheels(); ++i) grounded += v->getWheelInfo(i).m_raycastInfo.m_isInContact ? 1 : 0;
  }
  state.counters["grounded"] = grounded;
}
BENCHMARK(Wheel_BulletRaycastVehicle)
    ->Name("Wheel/BulletRaycastVehicle")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
