// The shipped cars, all twelve at once: each spawns from its catalogue template, settles
// on its wheels, drives a straight 200 m under full gas in its own lane and carries a
// body dense enough to dent.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "CarFixture.h"
#include "damage/CarPart.h"
#include "damage/MeshDeform.h"
#include "data/CarCustomization.h"
#include "data/CarEffects.h"
#include "data/Cars.h"
#include "engine/data/SceneFile.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "vehicle/CarInfo.h"
#include "vehicle/Mox_Exhaust.h"

namespace game::test {
namespace {

// The ids run from 0 to 11, and each serves as catalogue key and as lane number.
constexpr int kCars = 12;
constexpr int kMinBodyVertices = 3000;   // what the denting needs for smooth dents
constexpr float kLane = 8.0f;            // m between the cars' lanes
// Well under half of kLane: two neighbours that both drift to the limit still keep 8 - 2 * 1.75 =
// 4.5 m between their centres, so one car's drift cannot disturb the next.
constexpr float kLaneHalfWidth = 1.75f;  // m a car may drift off its lane's centre line

// Adds the shipped catalogue and the customization options to the car world, so the tests work on
// real data. Both are reached through a shared I(), which is why they are set up anew for each
// test.
class CarContent : public CarWorld {
 protected:
  void SetUp() override {
    CarWorld::SetUp();
    CarCustomization::InitializeFromDefault();
    Cars::InitializeFromDefault();
    // A fatal failure in SetUp makes the test framework skip the test body, so the tests may
    // dereference I() without asking again.
    ASSERT_NE(Cars::I(), nullptr);
    ASSERT_NE(CarCustomization::I(), nullptr);
  }
  void TearDown() override { Cars::OnQuit(); }
};

TEST_F(CarContent, EveryCarSpawnsSettlesAndDrivesStraight200m) {
  Floor("Asphalt");
  const Cars& cars = *Cars::I();
  // Fatal, because the loops below ask for each id up to kCars - 1.
  ASSERT_EQ(cars.playerCars.size(), static_cast<size_t>(kCars));
  std::set<int> ids;
  std::vector<Mox_CarControllerV3*> spawned;
  std::vector<float> lanes;
  for (int id = 0; id < kCars; ++id) {
    SCOPED_TRACE(::testing::Message() << "car " << id);
    const engine::EntityTemplate* t = cars.GetPlayerCar(id);
    ASSERT_NE(t, nullptr);
    // Read from the template, not from the clone, so a wrong id is blamed on the catalogue and not
    // on the copying.
    const CarInfo* authored = t->GetComponent<CarInfo>();
    ASSERT_NE(authored, nullptr);
    EXPECT_EQ(authored->saveID, id) << "no template carries this saveID";
    ids.insert(authored->saveID);

    const float x = kLane * static_cast<float>(id);
    // Each car starts 0.3 m up in a lane of its own, car 3 at x = 24 for example, and drops onto
    // its wheels during Settle.
    engine::Entity* car = engine::Clone(*t, {x, 0.3f, 0.0f}, core::IdentityQuat());
    ASSERT_NE(car, nullptr);
    auto* cc = car->GetComponent<Mox_CarControllerV3>();
    auto* info = car->GetComponent<CarInfo>();
    ASSERT_NE(cc, nullptr);
    ASSERT_NE(info, nullptr);
    // The clone's CarInfo must point at the clone's own controller. A reference still aimed at the
    // template would pass a null check but steer the wrong object.
    EXPECT_EQ(info->cc.get(), cc);
    EXPECT_NE(car->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_NE(car->GetComponentInChildren<engine::BoxCollider>(), nullptr);
    // These two are looked up by the name of their type, so the test needs no header for them.
    for (const char* part : {"Statistics", "ProgressTracker"}) {
      EXPECT_TRUE(std::any_of(car->components().begin(), car->components().end(), [&](const auto& c) {
        return c->type().name == part;
      })) << part;
    }
    for (auto* w : {cc->FrontLeftWheelCollider.get(), cc->FrontRightWheelCollider.get(),
                    cc->RearLeftWheelCollider.get(), cc->RearRightWheelCollider.get()}) {
      ASSERT_NE(w, nullptr);
    }
    for (const auto* wheel : {info->wheelFL.get(), info->wheelFR.get(), info->wheelRL.get(), info->wheelRR.get()}) {
      ASSERT_NE(wheel, nullptr);
      EXPECT_NE(wheel->GetComponent<engine::MeshRenderer>(), nullptr);
    }
    // These checks are fatal because the lines after them follow the pointers to count vertices.
    ASSERT_NE(info->chassis.get(), nullptr);
    ASSERT_NE(info->bodyMR.get(), nullptr);
    ASSERT_NE(info->windowMR.get(), nullptr);
    ASSERT_NE(info->bodyMR->mesh.get(), nullptr);
    EXPECT_GE(info->bodyMR->mesh->vertexCount(), kMinBodyVertices);
    EXPECT_GT(info->windowMR->mesh->vertexCount(), 0);
    // Body and glass need separate renderers; sharing one would let the two vertex checks above
    // pass on the same mesh.
    EXPECT_NE(info->bodyMR.get(), info->windowMR.get());
    EXPECT_GE(car->GetComponentsInChildren<CarPart>(true).size(), 6u);
    EXPECT_NE(car->GetComponentInChildren<Mox_Exhaust>(), nullptr);
    // spawned and lanes are filled together and share an index, which the drift measurement relies
    // on.
    spawned.push_back(cc);
    lanes.push_back(x);
  }
  // A set drops duplicates, so fewer than twelve entries means that two cars carry the same
  // saveID.
  EXPECT_EQ(ids.size(), static_cast<size_t>(kCars));

  // One settling period serves all the cars, since they stand in the same world.
  Settle(1.5f);
  for (size_t i = 0; i < spawned.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "car " << i);
    Mox_CarControllerV3& cc = *spawned[i];
    for (auto* w : {cc.FrontLeftWheelCollider.get(), cc.FrontRightWheelCollider.get(), cc.RearLeftWheelCollider.get(),
                    cc.RearRightWheelCollider.get()}) {
      EXPECT_TRUE(w->isGrounded);
    }
    // An up vector with y of at least 0.99 allows a lean of about 8 degrees.
    EXPECT_NEAR(cc.transform().up().y, 1.0f, 0.01f);
    EXPECT_LT(cc.speed, 1.0f);
    // No frame runs inside this loop, so all cars get their gas before the same step.
    cc.canControl = true;
    cc.gasInput = 1.0f;
    cc.handbrakeInput = 0.0f;  // a parked car holds its handbrake until a driver lets go
  }

  // Full gas until every car has covered 200 m (or the time runs out).
  std::vector<float> worstDrift(spawned.size(), 0.0f);
  // Once set, a car's entry stays set, so whatever it does after the 200 m cannot take the arrival
  // back.
  std::vector<bool> arrived(spawned.size(), false);
  // The limit keeps a car that never arrives from running the test forever; the checks after the
  // loop then name it.
  for (int step = 0; step < 1000; ++step) {
    world.Advance(1);
    bool all = true;
    for (size_t i = 0; i < spawned.size(); ++i) {
      const core::Vec3 p = spawned[i]->transform().position();
      // Drift is measured until the last car arrives, so a fast car must hold its lane beyond its
      // own 200 m as well.
      worstDrift[i] = std::max(worstDrift[i], std::abs(p.x - lanes[i]));
      if (p.z >= 200.0f) arrived[i] = true;
      all = all && arrived[i];
    }
    if (all) break;
  }
  for (size_t i = 0; i < spawned.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "car " << i);
    // The message prints the chain from engine to wheel, so a failure shows where the drive was
    // lost: engine off, no gear, a wheel in the air, brakes on or a kinematic body.
    EXPECT_TRUE(arrived[i]) << "reached only z = " << spawned[i]->transform().position().z << " running "
                            << spawned[i]->engineRunning << " speed " << spawned[i]->speed << " gear "
                            << spawned[i]->currentGear << " rpm " << spawned[i]->engineRPM << " grounded "
                            << spawned[i]->RearLeftWheelCollider->isGrounded << " y "
                            << spawned[i]->transform().position().y << " wrpm "
                            << spawned[i]->RearLeftWheelCollider->WC()->rpm() << " mt "
                            << spawned[i]->RearLeftWheelCollider->WC()->motorTorque << " bt "
                            << spawned[i]->RearLeftWheelCollider->WC()->brakeTorque << " vel "
                            << spawned[i]->rigid->velocity().z << " kin " << spawned[i]->rigid->isKinematic;
    EXPECT_LT(worstDrift[i], kLaneHalfWidth);
    // The bound is wider than at rest, about 18 degrees, because the cars are under full gas.
    EXPECT_NEAR(spawned[i]->transform().up().y, 1.0f, 0.05f);
  }
}

TEST_F(CarContent, EveryCarDentsItsBodyGlassAndLightsFromTheStoredGroups) {
  Floor("Asphalt");
  const Cars& cars = *Cars::I();
  std::vector<Mox_CarControllerV3*> spawned;
  for (int id = 0; id < kCars; ++id) {
    SCOPED_TRACE(::testing::Message() << "car " << id);
    engine::Entity* car =
        engine::Clone(*cars.GetPlayerCar(id), {kLane * static_cast<float>(id), 0.3f, 0.0f}, core::IdentityQuat());
    ASSERT_NE(car, nullptr);
    auto* deform = car->GetComponent<MeshDeform>();
    auto* cc = car->GetComponent<Mox_CarControllerV3>();
    ASSERT_NE(deform, nullptr);
    EXPECT_EQ(cc->meshDeformer.get(), deform);
    // The order matters as well as the count: meshes[0] is taken as the body further down.
    ASSERT_EQ(deform->meshes.size(), 3u);
    const std::string names[] = {"Body", "Glass", "Lights"};
    for (size_t i = 0; i < 3; ++i) {
      const MeshDeform::MeshVertices& m = deform->meshes[i];
      ASSERT_TRUE(m.mF);
      EXPECT_EQ(m.mF->entity().name(), names[i]);
      // Comparing pointers, not contents, shows that the car shares the loaded asset; groups
      // worked out afresh would be equal but live elsewhere.
      EXPECT_EQ(m.groupedVerts.get(), engine::Resources::Load<DeformGroups>(m.groups).get())
          << "the groups stored with the car are used as they are";
      // Before the first hit the working vertices equal those of the mesh, so there is no dent
      // yet.
      EXPECT_EQ(m.verts, m.mF->mesh->vertices());
    }
    spawned.push_back(cc);
  }
  // Grouping at run time would announce itself in the log. This is read right after spawning, so
  // it covers the creation of all twelve cars.
  for (const core::LogLine& line : world.log().Lines()) {
    EXPECT_EQ(line.message.find("grouping them now"), std::string::npos) << line.message;
  }
  Settle(1.0f);
  for (Mox_CarControllerV3* cc : spawned) {
    cc->canControl = true;
    cc->gasInput = 1.0f;
    cc->handbrakeInput = 0.0f;
  }
  Run(2.0f);
  for (Mox_CarControllerV3* cc : spawned) {
    // The controller records the body's pose every physics step for the next contact.
    const MeshDeform::MeshVertices& body = cc->meshDeformer->meshes[0];
    // The cars started at z = 0, so a recorded pose beyond 2 m shows that it is refreshed while
    // driving and was not just taken once at spawn.
    EXPECT_GT(body.lastPosition.z, 2.0f);
    // The recorded pose may trail the current one a little, hence 1 m of room instead of equality.
    EXPECT_LT(glm::distance(body.lastPosition, body.mF->transform().position()), 1.0f);
    // The exhaust sits on the body vertex it follows, so a dent there carries it along.
    Mox_Exhaust* exhaust = cc->exhaust.get();
    ASSERT_NE(exhaust, nullptr);
    ASSERT_EQ(exhaust->stickToMesh.get(), body.mF.get());
    const auto vertex = static_cast<size_t>(exhaust->stickToVertex);
    // Checked before the number is used as an index into verts.
    ASSERT_LT(vertex, body.verts.size());
    const core::Vec3 before = exhaust->transform().localPosition();
    // (The body leans a little on its mount, which the exhaust follows too.)
    EXPECT_LT(glm::distance(before, body.verts[vertex] + body.mF->transform().localPosition()), 0.01f);
    // The hit is placed exactly on the vertex the exhaust follows, in world space, so that this
    // vertex is sure to be dented.
    const core::Vec3 tail = body.mF->transform().TransformPoint(body.verts[vertex]);
    const core::Vec3 forward = cc->transform().forward();
    // Deform is called directly with one contact pushing along the car's forward direction, like a
    // knock from behind. No frame follows, so the exhaust has to be moved within this call.
    cc->meshDeformer->Deform(std::vector<engine::ContactPoint>{{tail, forward, 0.0f}}, 900.0f);
    EXPECT_NE(exhaust->transform().localPosition(), before);
    // body is a reference, so verts now holds the dented position. The match is exact here, unlike
    // the 1 cm allowed before the hit, because the exhaust has just been placed from this very
    // sum.
    EXPECT_EQ(exhaust->transform().localPosition(), body.verts[vertex] + body.mF->transform().localPosition());
  }
}

TEST_F(CarContent, PricesRiseWithPerformanceAndTheFreeCarsCostNothing) {
  const Cars& cars = *Cars::I();
  struct Row {
    int id, cost;
    // One number for performance, used only to rank the cars against each other.
    float score;
  };
  std::vector<Row> rows;
  // The values come straight from the templates; nothing is spawned for this test.
  for (const PlayerCar& p : cars.playerCars) {
    const CarInfo* info = p.carTemplate->GetComponent<CarInfo>();
    const auto* cc = p.carTemplate->GetComponent<Mox_CarControllerV3>();
    const auto* rb = p.carTemplate->GetComponent<engine::Rigidbody>();
    ASSERT_TRUE(info && cc && rb);
    // Top speed plus 25 times the torque per unit of mass. For example, a top speed of 200 with
    // torque 4000 and mass 1000 gives 200 + 25 * 4 = 300.
    rows.push_back({info->saveID, info->carCost, cc->maxspeed + 25.0f * cc->engineTorque / rb->mass});
  }
  for (const Row& r : rows) {
    // Cars 0 and 11 are the free ones. They must cost 0 and are left out of the ranking below,
    // where a strong free car would break the rule.
    if (r.id == 0 || r.id == 11) {
      EXPECT_EQ(r.cost, 0) << "car " << r.id;
    }
    for (const Row& o : rows) {
      if (r.id == 0 || r.id == 11 || o.id == 0 || o.id == 11) continue;
      // Each pair comes up in both orders, so testing one direction is enough. Two cars with equal
      // scores may have any prices.
      if (r.score > o.score) {
        EXPECT_GT(r.cost, o.cost) << "car " << r.id << " against " << o.id;
      }
    }
  }
  // The field's largest opponent count has a row each, on cars that exist.
  EXPECT_GE(cars.aiRacers.size(), 7u);
  const CarCustomization& options = *CarCustomization::I();
  EXPECT_GE(options.wheels.size(), 8u);
  EXPECT_EQ(options.digits.size(), 10u);
  for (const AIRacer& r : cars.aiRacers) {
    EXPECT_NE(cars.GetCar(r.carID), nullptr);
    // The racers store plain indices into the option lists, so shortening a list without adjusting
    // the racers would show up here.
    EXPECT_LT(r.indexWheels, static_cast<int>(options.wheels.size()));
    EXPECT_LT(r.indexBodyColor, static_cast<int>(options.colors.size()));
    EXPECT_LT(r.indexDecalColor, static_cast<int>(options.colors.size()));
  }
  // The car effects asset loads with every sound it names.
  std::string whyNot;
  // TryLoad puts its reason into whyNot, which the next check prints.
  std::shared_ptr<CarEffects> fx = engine::Resources::TryLoad<CarEffects>("DataAssets/CarEffects", &whyNot);
  ASSERT_NE(fx, nullptr) << whyNot;
  for (const CarEffects::Clip* clip : {&fx->windClip, &fx->brakeClip, &fx->NOSClip, &fx->turboClip, &fx->blowClip,
                                       &fx->skidClip, &fx->reversingClip}) {
    EXPECT_TRUE(*clip) << clip->path();
  }
  EXPECT_EQ(fx->crashAudio.size(), 3u);
  // Intact glass, then three cracked steps, each a crack decal over the window's colour.
  ASSERT_EQ(fx->glassMaterials.size(), 4u);
  // Entry 0 is the intact glass and must have no decal texture; entries 1 to 3 must each have one.
  for (size_t i = 0; i < fx->glassMaterials.size(); ++i) {
    ASSERT_TRUE(fx->glassMaterials[i]) << i;
    EXPECT_EQ(fx->glassMaterials[i]->GetTexture("_DecalTex2") != nullptr, i > 0) << fx->glassMaterials[i].path();
  }
  // Fatal, because the list below takes the addresses of entries 0 to 2.
  ASSERT_EQ(fx->crashParticles.size(), 3u);
  for (const CarEffects::Template* t :
       {&fx->crashParticles[0], &fx->crashParticles[1], &fx->crashParticles[2], &fx->glassShatterPrefab}) {
    ASSERT_TRUE(*t) << t->path();
    EXPECT_NE((*t)->GetComponent<engine::ParticleEmitter>(), nullptr) << t->path();
  }
  // Kept for last, so that it also catches errors logged by the loads above.
  for (const core::LogLine& line : world.log().Lines()) {
    EXPECT_NE(line.level, core::LogLevel::Error) << line.message;
  }
}

}  // namespace
}  // namespace game::test
