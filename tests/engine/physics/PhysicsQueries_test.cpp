// A ray cast from inside a car that leaves the car's own hierarchy out.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsTestScene.h"

namespace {

using namespace physics_test;
using engine::PhysicsWorld;

// Two cars nose to tail on the ground with a wall beside them; the rays start just behind
// the first car, so its own body is the first thing they meet.
struct FanScene {
  engine::TestWorld w;
  PhysicsWorld& world = w.scene().GetOrAddSystem<PhysicsWorld>();
  Car self, other;
  Entity* wall = nullptr;
  Entity* zone = nullptr;
  Vec3 eye{0.0f, 0.6f, -3.0f};

  FanScene() {
    AddGround(w);
    self = AddCar(w, Vec3(0.0f, 0.0f, 0.0f));
    other = AddCar(w, Vec3(0.0f, 0.0f, 7.0f));
    wall = &w.Create("Wall");
    wall->transform().SetPosition(Vec3(4.0f, 1.0f, 0.0f));
    wall->SetLayer(3);
    wall->AddComponent<engine::BoxCollider>().size = Vec3(0.2f, 2.0f, 20.0f);
    // A trigger riding on the first car, as a pick-up zone would.
    zone = &w.Create("Zone", &self.entity().transform());
    zone->transform().SetLocalPosition(Vec3(0.0f, 0.6f, 3.0f));
    auto& box = zone->AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = Vec3(2.0f, 1.0f, 1.0f);
    w.Advance(1);
  }
  static const Entity& RootOf(const engine::RaycastHit& h) { return h.entity()->transform().root().entity(); }
};

TEST(PhysicsQueries, RaycastIgnoringSkipsTheWholeHierarchyOfTheIgnoredEntity) {
  FanScene s;
  engine::RaycastHit hit;
  const Vec3 ahead(0.0f, 0.0f, 1.0f);
  // A plain ray meets the car it starts in.
  ASSERT_TRUE(s.world.Raycast(s.eye, ahead, hit, 20.0f, engine::kAllLayers, engine::QueryTriggers::Ignore));
  EXPECT_EQ(&s.RootOf(hit), &s.self.entity());

  EXPECT_NEAR(hit.distance, 0.9f, 1e-3f);

  // Ignoring the car, or any entity in it, finds the car ahead; its body's near face is at z = 4.9.
  for (const Entity* ignored : {&s.self.entity(), &s.self.wheels[0]->entity()}) {
    ASSERT_TRUE(
        s.world.RaycastIgnoring(*ignored, s.eye, ahead, hit, 20.0f, engine::kAllLayers, engine::QueryTriggers::Ignore));
    EXPECT_EQ(&s.RootOf(hit), &s.other.entity()) << ignored->name();
    EXPECT_NEAR(hit.distance, 7.9f, 1e-3f) << ignored->name();
    EXPECT_EQ(hit.rigidbody, s.other.body);
  }
  // The car's own trigger is part of it, even where triggers count.
  ASSERT_TRUE(s.world.RaycastIgnoring(s.self.entity(), s.eye, ahead, hit, 20.0f, engine::kAllLayers,
                                      engine::QueryTriggers::Collide));
  EXPECT_EQ(&s.RootOf(hit), &s.other.entity());

  // Length, mask and a miss: nothing is left in `hit`.
  EXPECT_FALSE(s.world.RaycastIgnoring(s.self.entity(), s.eye, ahead, hit, 7.0f, engine::kAllLayers,
                                       engine::QueryTriggers::Ignore));
  EXPECT_EQ(hit.collider, nullptr);
  const Vec3 right(1.0f, 0.0f, 0.0f);
  EXPECT_TRUE(s.world.RaycastIgnoring(s.self.entity(), s.eye, right, hit, 10.0f, engine::kAllLayers,
                                      engine::QueryTriggers::Ignore));
  EXPECT_EQ(hit.entity(), s.wall);
  EXPECT_FALSE(s.world.RaycastIgnoring(s.self.entity(), s.eye, right, hit, 10.0f, ~engine::LayerBit(3),
                                       engine::QueryTriggers::Ignore));
  EXPECT_FALSE(s.world.RaycastIgnoring(s.self.entity(), s.eye, Vec3(0.0f), hit, 10.0f));
}

// Whatever the direction, the result is the nearest of all hits that are not the car's, and
// a fan of rays gives each ray what the single ray gives.
TEST(PhysicsQueries, RaycastIgnoringAndFansMatchTheNearestOtherHitOfRaycastAll) {
  FanScene s;
  struct Ray {
    Vec3 origin, direction;
  };
  const Ray rays[] = {
      {s.eye, {0.0f, 0.0f, 1.0f}},
      {s.eye, {0.1f, 0.0f, 1.0f}},
      {s.eye, {1.0f, 0.0f, 0.3f}},
      {s.eye, {0.0f, -0.2f, 1.0f}},
      {s.eye, {0.0f, 0.0f, -1.0f}},
      {{2.0f, 0.6f, 0.0f}, {-1.0f, 0.0f, 0.0f}},
      {{2.0f, 0.6f, 0.0f}, {1.0f, 0.0f, 0.0f}},
      {{0.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
      {{0.0f, 0.6f, 0.5f}, {0.2f, -0.1f, 1.0f}},  // from inside the car's body
      {{0.0f, 3.0f, 3.0f}, {0.0f, -1.0f, 0.5f}},
  };
  std::vector<engine::RaycastHit> all;
  for (const Ray& r : rays) {
    const Vec3 d = r.direction;
    s.world.RaycastAll(r.origin, d, all, 12.0f, engine::kAllLayers, engine::QueryTriggers::Ignore);
    const engine::RaycastHit* expected = nullptr;
    for (const engine::RaycastHit& h : all) {
      if (&s.RootOf(h) != &s.self.entity()) {
        expected = &h;
        break;
      }
    }
    engine::RaycastHit hit;
    const bool found = s.world.RaycastIgnoring(s.self.entity(), r.origin, d, hit, 12.0f, engine::kAllLayers,
                                               engine::QueryTriggers::Ignore);
    ASSERT_EQ(found, expected != nullptr) << d.x << " " << d.y << " " << d.z;
    if (!found) continue;
    EXPECT_EQ(hit.collider, expected->collider) << d.x << " " << d.y << " " << d.z;
    EXPECT_NEAR(hit.distance, expected->distance, 1e-4f);
    EXPECT_NEAR(glm::length(hit.point - expected->point), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(hit.normal, expected->normal), 1.0f, 1e-4f);
  }

  // The rays that start behind the car, cast as one fan, plus a ray of no length.
  std::vector<PhysicsWorld::FanRay> fan;
  for (const Ray& r : rays) {
    if (r.origin == s.eye) fan.push_back({r.direction, 12.0f});
  }
  fan.push_back({Vec3(0.0f, 0.0f, 1.0f), 0.0f});
  std::vector<engine::RaycastHit> fanHits(fan.size());
  const unsigned mask = s.world.RaycastFanIgnoring(s.self.entity(), s.eye, fan.data(), static_cast<int>(fan.size()),
                                                   fanHits.data(), engine::kAllLayers, engine::QueryTriggers::Ignore);
  for (size_t i = 0; i < fan.size(); ++i) {
    engine::RaycastHit one;
    const bool found = s.world.RaycastIgnoring(s.self.entity(), s.eye, fan[i].direction, one, fan[i].length,
                                               engine::kAllLayers, engine::QueryTriggers::Ignore);
    ASSERT_EQ((mask >> i) & 1u, found ? 1u : 0u) << "ray " << i;
    EXPECT_EQ(fanHits[i].collider, one.collider) << "ray " << i;
    EXPECT_EQ(fanHits[i].distance, one.distance) << "ray " << i;
  }
  EXPECT_EQ(mask >> (fan.size() - 1), 0u) << "a ray of no length hits nothing";
}

// Two triangles per square of an n x n grid of vertices laid out x fastest.
void GridTriangles(int n, std::vector<int>& triangles) {
  triangles.clear();
  for (int z = 0; z < n; ++z) {
    for (int x = 0; x < n; ++x) {
      const int a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
      triangles.insert(triangles.end(), {a, c, b, b, c, d});
    }
  }
}

// A 120 m grid of ground, flat but for a ridge `ridge` m high across its middle (x = 0).
std::vector<Vec3> RidgeGround(float ridge, std::vector<int>& triangles) {
  std::vector<Vec3> v;
  constexpr int n = 24;
  constexpr float step = 5.0f;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      const float px = -60.0f + step * static_cast<float>(x);
      v.push_back({px, std::fabs(px) < 1.0f ? ridge : 0.0f, -60.0f + step * static_cast<float>(z)});
    }
  }
  GridTriangles(n, triangles);
  return v;
}

// A fan over a large mesh skips the mesh where it lies below the rays, and still finds every
// hit the single ray finds, also after the mesh is replaced by another in the same place.
TEST(PhysicsQueries, FansOverLargeMeshesFindWhatSingleRaysFind) {
  FanScene s;
  std::vector<PhysicsWorld::FanRay> fan;
  for (int i = 0; i < 16; ++i) {
    const float yaw = glm::radians(22.5f * static_cast<float>(i));
    const float dip = (i % 4 == 0) ? -0.15f : (i % 4 == 1 ? 0.05f : 0.0f);
    fan.push_back({Vec3(std::sin(yaw), dip, std::cos(yaw)), 10.0f + static_cast<float>(i % 3) * 4.0f});
  }
  std::vector<engine::RaycastHit> fanHits(fan.size());
  for (float ridge : {2.0f, 3.5f}) {
    SCOPED_TRACE(testing::Message() << "ridge " << ridge);
    std::vector<int> triangles;
    const std::vector<Vec3> vertices = RidgeGround(ridge, triangles);
    Entity& ground = s.w.Create("Ridge");
    ground.transform().SetPosition(Vec3(0.0f, 0.2f, 0.0f));
    ground.AddComponent<engine::MeshCollider>().SetMesh(vertices, triangles);
    // The last origin's level rays meet the ridge just below its top (at 0.2 + ridge).
    const Vec3 origins[] = {
        {-20.0f, 1.0f, 10.0f}, {-6.0f, 0.5f, -30.0f}, {3.0f, 2.5f, 20.0f}, {-4.0f, ridge - 0.1f, 0.0f}};
    int ridgeHits = 0;
    for (const Vec3& origin : origins) {
      const unsigned mask =
          s.world.RaycastFanIgnoring(s.self.entity(), origin, fan.data(), static_cast<int>(fan.size()), fanHits.data(),
                                     engine::kAllLayers, engine::QueryTriggers::Ignore);
      for (size_t i = 0; i < fan.size(); ++i) {
        engine::RaycastHit one;
        const bool found = s.world.RaycastIgnoring(s.self.entity(), origin, fan[i].direction, one, fan[i].length,
                                                   engine::kAllLayers, engine::QueryTriggers::Ignore);
        ASSERT_EQ((mask >> i) & 1u, found ? 1u : 0u) << "origin " << origin.x << " ray " << i;
        EXPECT_EQ(fanHits[i].collider, one.collider) << "origin " << origin.x << " ray " << i;
        EXPECT_NEAR(fanHits[i].distance, one.distance, 1e-5f);
        if (found && one.entity() == &ground) ++ridgeHits;
      }
    }
    EXPECT_GT(ridgeHits, 0) << "some rays meet the mesh";
    s.w.scene().DestroyNow(ground);
    s.w.Advance(1);
  }
}

// A 96 m grid of 2 m squares, flat at y = 0 but for a few raised vertices (1.5 m spikes):
// each spike stands in the middle of one cell of the height bounds.
const Vec3 kSpikes[] = {{4.0f, 1.5f, -12.0f}, {-20.0f, 1.5f, 28.0f}, {28.0f, 1.5f, 20.0f}};

std::vector<Vec3> SpikedGround(std::vector<int>& triangles) {
  std::vector<Vec3> v;
  constexpr int n = 48;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      Vec3 p(-48.0f + 2.0f * static_cast<float>(x), 0.0f, -48.0f + 2.0f * static_cast<float>(z));
      for (const Vec3& spike : kSpikes) {
        if (p.x == spike.x && p.z == spike.z) p.y = spike.y;
      }
      v.push_back(p);
    }
  }
  GridTriangles(n, triangles);
  return v;
}

// Rays aimed at or beside a lone spike on a large mesh from near and far, in every direction, level,
// climbing and falling, find in a fan exactly what single rays find: whichever ground axis a
// ray runs along, no cell it passes over is skipped.
TEST(PhysicsQueries, FanRaysAtLoneSpikesOnALargeMeshFindWhatSingleRaysFind) {
  FanScene s;
  std::vector<int> triangles;
  const std::vector<Vec3> vertices = SpikedGround(triangles);
  Entity& ground = s.w.Create("Spikes");
  ground.AddComponent<engine::MeshCollider>().SetMesh(vertices, triangles);
  s.w.Advance(1);
  std::vector<PhysicsWorld::FanRay> fan(1);
  engine::RaycastHit fanHit;
  int spikeHits = 0;
  for (const Vec3& spike : kSpikes) {
    for (float distance : {3.0f, 21.0f}) {
      for (int k = 0; k < 16; ++k) {
        const float yaw = glm::radians(22.5f * static_cast<float>(k) + 7.0f);
        const Vec3 toward(std::sin(yaw), 0.0f, std::cos(yaw));
        const Vec3 side(toward.z, 0.0f, -toward.x);
        // Through the spike near its tip, or to one side of it through its flanks.
        for (const float aside : {-0.8f, 0.0f, 0.8f}) {
          for (const float climb : {-0.02f, 0.0f, 0.02f}) {
            const Vec3 target = Vec3(spike.x, 0.6f, spike.z) + side * aside;
            const Vec3 origin = target - toward * distance - Vec3(0.0f, climb * distance, 0.0f);
            fan[0] = {toward + Vec3(0.0f, climb, 0.0f), distance + 10.0f};
            const unsigned mask = s.world.RaycastFanIgnoring(s.self.entity(), origin, fan.data(), 1, &fanHit,
                                                             engine::kAllLayers, engine::QueryTriggers::Ignore);
            engine::RaycastHit one;
            const bool found = s.world.RaycastIgnoring(s.self.entity(), origin, fan[0].direction, one, fan[0].length,
                                                       engine::kAllLayers, engine::QueryTriggers::Ignore);
            ASSERT_EQ(mask, found ? 1u : 0u) << "spike " << spike.x << " distance " << distance << " ray " << k;
            EXPECT_EQ(fanHit.collider, one.collider);
            EXPECT_NEAR(fanHit.distance, one.distance, 1e-4f);
            if (found && one.entity() == &ground && one.point.y > 0.05f) ++spikeHits;
          }
        }
      }
    }
  }
  EXPECT_GT(spikeHits, 700) << "nearly every ray meets its spike";
}

}  // namespace

namespace {

// What has stood still for a while (scenery, a body asleep) and what moves every step are
// kept apart by the broadphase; a fan looking only at some layers must still find either.
TEST(PhysicsQueries, FansFindWhatRestsAndWhatMovesOnTheirLayers) {
  engine::TestWorld w;
  PhysicsWorld& world = w.scene().GetOrAddSystem<PhysicsWorld>();
  AddGround(w);
  constexpr int kSceneryLayer = 3, kSleeperLayer = 5, kMoverLayer = 6;
  Entity& post = w.Create("Post");
  post.SetLayer(kSceneryLayer);
  post.transform().SetPosition(Vec3(-6.0f, 1.0f, 10.0f));
  post.AddComponent<engine::BoxCollider>().size = Vec3(1.0f, 2.0f, 1.0f);
  engine::Rigidbody& sleeper = AddBox(w, Vec3(0.0f, 0.5f, 10.0f), Vec3(1.0f), 50.0f, "Sleeper");
  sleeper.entity().SetLayer(kSleeperLayer);
  engine::Rigidbody& mover = AddBox(w, Vec3(6.0f, 1.0f, 10.0f), Vec3(1.0f), 50.0f, "Mover");
  mover.entity().SetLayer(kMoverLayer);
  mover.isKinematic = true;
  Entity& eye = w.Create("Eye");
  const Vec3 at(0.0f, 0.5f, 0.0f);
  eye.transform().SetPosition(at);

  struct Look {
    Vec3 direction;
    engine::LayerMask layers;
    const Entity* expected;  // null: nothing on those layers that way
  };
  const Look looks[] = {
      {{-0.6f, 0.05f, 1.0f}, engine::LayerBit(kSceneryLayer), &post},
      {{0.0f, 0.0f, 1.0f}, engine::LayerBit(kSleeperLayer), &sleeper.entity()},
      {{0.0f, 0.0f, 1.0f}, engine::LayerBit(kMoverLayer), nullptr},
      {{0.6f, 0.05f, 1.0f}, engine::LayerBit(kMoverLayer), &mover.entity()},
      {{0.6f, 0.05f, 1.0f}, engine::LayerBit(kSceneryLayer) | engine::LayerBit(kSleeperLayer), nullptr},
  };
  auto check = [&](const char* when) {
    for (const Look& look : looks) {
      const PhysicsWorld::FanRay ray{look.direction, 20.0f};
      engine::RaycastHit hit;
      const unsigned found =
          world.RaycastFanIgnoring(eye, at, &ray, 1, &hit, look.layers, engine::QueryTriggers::Ignore);
      ASSERT_EQ(found != 0, look.expected != nullptr) << when << ", layers " << look.layers;
      if (look.expected != nullptr) {
        EXPECT_EQ(hit.entity(), look.expected) << when;
      }
    }
  };
  w.Advance(1);
  check("at once");
  // The mover is put somewhere new each step (back and forth); the others rest.
  for (int step = 0; step < 200; ++step) {
    mover.transform().SetPosition(Vec3(6.0f, 1.0f, 10.0f + 0.01f * static_cast<float>(step % 2)));
    w.Advance(1);
  }
  ASSERT_TRUE(sleeper.IsSleeping());
  check("after four seconds");
}

}  // namespace
