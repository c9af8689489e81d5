/*
 * Checks how crash dents move a car's mesh vertices, how vertices are grouped, how normals follow,
 * and how the spatial index matches a plain search. A DentCar finishes scene construction first,
 * which lets MeshDeform prepare its mesh; the tests then call Deform, GarageDeform or CopyMesh and
 * compare the working vertices with the drawn mesh or the untouched model. Deform takes
 * world-space contacts and a squared speed, and places the car by the pose recorded in
 * FixedUpdateMD. Dents draw from the shared core::Random sequence, so exact comparisons between
 * runs need the same seed or a restored state.
 */
#include "damage/MeshDeform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/Random.h"
#include "data/GameSettings.h"
#include "engine/data/Resources.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestWorld.h"
#include "support/TempAssets.h"

namespace game {
namespace {

using core::Vec3;

// A car at the origin with one deformable mesh on a child object.
struct DentCar {
  engine::TestWorld world;
  // These pointers borrow from world. With deformMesh false the component removes itself, and
  // deform must not be used after the next frame.
  engine::Entity* car = nullptr;
  engine::MeshRenderer* body = nullptr;
  MeshDeform* deform = nullptr;
  // The undented reference: dents go into the car's own copy, so this mesh keeps its original
  // positions.
  std::shared_ptr<engine::Mesh> model;

  // `meshPath` "" stands for a mesh made at run time (another car's dented copy).
  explicit DentCar(std::shared_ptr<engine::Mesh> mesh, bool deformMesh = true, std::string groups = "",
                   std::string meshPath = "Test/Model")
      : model(std::move(mesh)) {
    // The component prepares itself once construction ends, so the fields set in between are all
    // in place when it reads them.
    world.scene().BeginConstruction();
    car = &world.Create("Car");
    body = &world.Create("Body", &car->transform()).AddComponent<engine::MeshRenderer>();
    body->mesh = engine::AssetRef<engine::Mesh>(std::move(meshPath), model);
    deform = &car->AddComponent<MeshDeform>();
    deform->deformMesh = deformMesh;
    // An entry needs just its holder and groups path; the component fills in verts and
    // groupedVerts.
    deform->meshes.push_back({});
    deform->meshes.back().mF = body;
    deform->meshes.back().groups = std::move(groups);
    world.scene().EndConstruction();
  }
  const std::vector<Vec3>& verts() const { return deform->meshes[0].verts; }
  // Reads through the renderer on each call, because the component replaces the mesh that was
  // assigned in the constructor.
  const std::vector<Vec3>& drawn() const { return body->mesh->vertices(); }
};

// Loose points (one degenerate triangle so the mesh is valid).
std::shared_ptr<engine::Mesh> Points(const std::vector<Vec3>& p) {
  auto mesh = std::make_shared<engine::Mesh>("Points");
  mesh->SetVertices(p);
  // Index 0 is used three times, so one point is enough, but the list must not be empty.
  const std::vector<uint32_t> tri = {0, 0, 0};
  mesh->SetTriangles(tri);
  return mesh;
}

// Warnings saying the stored groups were not used.
int RegroupWarnings(const core::LogCapture& log) {
  int n = 0;
  for (const core::LogLine& line : log.Lines()) {
    n += line.level == core::LogLevel::Warning && line.message.find("grouping them now") != std::string::npos;
  }
  return n;
}

engine::ContactPoint At(Vec3 point, Vec3 normal = {0, 0, 1}) { return {point, normal, 0.0f}; }

// The jitter is a unit vector × 0.002, so a move is the push plus something that long.
void ExpectPushed(Vec3 before, Vec3 after, Vec3 push, const char* what) {
  // The jitter's direction is random, so only the length of what remains after taking off the push
  // can be checked.
  EXPECT_NEAR(glm::length(after - before - push), 0.002f, 1e-6f) << what;
}

// A vertex moves along the contact normal by s divided by its squared distance. Distances below
// 0.1 squared count as 0.1, which caps the push at 10 × s, and reach ends at exactly 2 squared.
TEST(MeshDeformContact, MovesByStrengthOverSquaredDistanceWithinReach) {
  // The next float above 1. Its square plus 1 comes to 2 + 2^-22, the first float above 2, so this
  // is the tightest possible miss.
  const float beyond = std::nextafter(1.0f, 2.0f);
  struct Case {
    Vec3 at;
    float push;  // along the normal, in units of s
    const char* what;
  };
  const Case cases[] = {
      {{0, 0, 0}, 10.0f, "at the contact point: 10 × s"},
      {{0.2f, 0, 0}, 10.0f, "closer than √0.1: still 10 × s"},
      {{0.5f, 0.5f, 0}, 2.0f, "squared distance 0.5: 2 × s"},
      {{1, 1, 0}, 0.5f, "squared distance exactly 2: s / 2"},
      {{-1, beyond, 0}, 0.0f, "just beyond squared distance 2: stays"},
      {{0, 0, -1.5f}, 0.0f, "well beyond"},
  };
  std::vector<Vec3> p;
  for (const Case& c : cases) p.push_back(c.at);
  DentCar car(Points(p));
  // 400 × the strength setting gives 0.004, so the strongest push is 0.04 and the one at squared
  // distance 2 is 0.002, as long as the jitter itself.
  const float s = 20.0f * 20.0f * GameSettings::DEFORMATIONSTRENGTH;
  EXPECT_FLOAT_EQ(s, 0.004f);
  car.deform->Deform(std::vector<engine::ContactPoint>{At({0, 0, 0})}, 20.0f * 20.0f);
  for (size_t i = 0; i < std::size(cases); ++i) {
    // A vertex out of reach gets no jitter either, so it must match exactly.
    if (cases[i].push == 0.0f) {
      EXPECT_EQ(car.verts()[i], cases[i].at) << cases[i].what;
    } else {
      ExpectPushed(cases[i].at, car.verts()[i], {0, 0, cases[i].push * s}, cases[i].what);
    }
    EXPECT_EQ(car.drawn()[i], car.verts()[i]) << "written to the drawn mesh: " << cases[i].what;
  }
  // Four of the six cases have a push; the two out of reach are not counted.
  EXPECT_EQ(car.deform->mV, 4);
}

TEST(MeshDeformContact, ImpactsAboveFiftyMetresPerSecondDentAlike) {
  std::vector<Vec3> p;
  for (int i = 0; i < 40; ++i) p.push_back({0.05f * static_cast<float>(i), 0.3f, 0.1f});
  auto dent = [&](float speed) {
    DentCar car(Points(p));
    // Seeding after the car is built gives each run the same jitter, whatever construction may
    // have drawn.
    core::Random::Seed(7);
    car.deform->Deform(std::vector<engine::ContactPoint>{At({0.5f, 0.3f, 0}), At({1.0f, 0.2f, 0})}, speed * speed);
    // The return type is a plain vector, so the vertices are copied before the car is destroyed.
    return car.verts();
  };
  EXPECT_EQ(dent(60.0f), dent(50.0f));
  EXPECT_EQ(dent(500.0f), dent(50.0f));
  // 45² = 2025 lies below the limit of 2500, so a limit set too low would fail here.
  EXPECT_NE(dent(45.0f), dent(50.0f));
}

TEST(MeshDeformContact, CoincidentVerticesStayTogether) {
  // A cube stores each corner three times, once per face, with different normals.
  DentCar car(engine::Mesh::CreateCube(1.0f));
  core::Random::Seed(3);
  for (int hit = 0; hit < 12; ++hit) {
    const Vec3 point = core::Random::InsideUnitSphere();
    car.deform->Deform(
        std::vector<engine::ContactPoint>{At(point, core::Random::OnUnitSphere()), At(point * 0.5f, {0, 1, 0})},
        30.0f * 30.0f);
    const auto& model = car.model->vertices();
    const auto& now = car.verts();
    for (size_t a = 0; a < now.size(); ++a) {
      for (size_t b = a + 1; b < now.size(); ++b) {
        if (model[a] == model[b]) {
          // Exact equality means the jitter must also be shared by a whole group. A separate draw
          // per vertex would open cracks along the cube's edges.
          ASSERT_EQ(now[a], now[b]) << "corners " << a << " and " << b << " after hit " << hit;
        }
      }
    }
  }
  // Without this the test would pass even if no hit moved anything.
  EXPECT_NE(car.verts(), car.model->vertices());
}

TEST(MeshDeformContact, EditsTheCarsOwnCopyOnly) {
  auto shared = engine::Mesh::CreateSphere(1.0f, 16, 12);
  const std::vector<Vec3> original = shared->vertices();
  DentCar a(shared);
  DentCar b(shared);
  EXPECT_NE(a.body->mesh.get(), shared.get());
  EXPECT_NE(a.body->mesh.get(), b.body->mesh.get());
  // The contact sits on the sphere's surface at -z, and the default +z normal pushes inwards.
  a.deform->Deform(std::vector<engine::ContactPoint>{At({0, 0, -1})}, 900.0f);
  EXPECT_NE(a.drawn(), original);
  EXPECT_EQ(shared->vertices(), original);
  EXPECT_EQ(b.drawn(), original);
}

TEST(MeshDeformContact, UsesThePoseOfTheLatestStepAndRaisesTheEventOncePerCall) {
  // The points are 3 apart, so a contact at one leaves the other far out of reach (squared
  // distance 9).
  DentCar car(Points({{0, 0, 0}, {0, 0, 3}}));
  int raised = 0;
  car.deform->onDeformation.Add([&] { ++raised; });
  // Recorded at (10, 0, 0) turned a quarter about up; then moved on without a step.
  car.car->transform().SetPosition({10, 0, 0});
  car.car->transform().SetRotation(core::FromAxisAngle({0, 1, 0}, 90.0f));
  car.deform->FixedUpdateMD();
  // If Deform used this newer position, the contacts near x = 13 would be 37 away from the car and
  // would move nothing.
  car.car->transform().SetPosition({50, 0, 0});
  // Local (0, 0, 3) lies at world (13, 0, 0) under the recorded pose.
  car.deform->Deform(std::vector<engine::ContactPoint>{At({13, 0, 0}, {1, 0, 0}), At({13, 0, 0.1f}, {1, 0, 0})},
                     400.0f);
  EXPECT_EQ(car.verts()[0], Vec3(0, 0, 0));
  EXPECT_NE(car.verts()[1], Vec3(0, 0, 3));
  // The car faces +x, so the world normal +x pushes along local +z.
  EXPECT_GT(car.verts()[1].z, 3.0f + 0.01f);
  // Two contacts in one call raise a single event.
  EXPECT_EQ(raised, 1);
  car.deform->Deform(std::vector<engine::ContactPoint>{At({-40, 0, 0})}, 400.0f);
  EXPECT_EQ(raised, 1) << "nothing moved: no event";
}

TEST(MeshDeformSetup, DeformMeshFalseRemovesTheComponent) {
  DentCar car(engine::Mesh::CreateCube(1.0f), false);
  // The component is still there until the next frame, and a hit in that time must leave the mesh
  // alone.
  car.deform->Deform(std::vector<engine::ContactPoint>{At({0, 0, 0})}, 900.0f);
  EXPECT_EQ(car.body->mesh->vertices(), car.model->vertices());
  car.world.Advance(1);
  // Looks the component up again through the car, since the stored pointer may no longer be valid.
  EXPECT_EQ(car.car->GetComponent<MeshDeform>(), nullptr);
}

TEST(MeshDeformSetup, StoredGroupsAreUsedWhenTheyFitTheMeshAndMadeAfreshOtherwise) {
  testsupport::TempAssets assets;
  auto cube = engine::Mesh::CreateCube(1.0f);
  // The expected result in every case below: stored groups that fit equal these, and rejected ones
  // are replaced by a new grouping.
  const DeformGroups fresh = GroupVertices(cube->vertices());
  // Writes the four fields under the names the loader reads.
  auto stored = [](const DeformGroups& g) {
    return nlohmann::json{{"vertexCount", g.vertexCount},
                          {"positionsHash", g.positionsHash},
                          {"groupStarts", g.groupStarts},
                          {"vertIndices", g.vertIndices}}
        .dump();
  };
  DeformGroups otherMesh = GroupVertices(engine::Mesh::CreateSphere(1.0f, 8, 6)->vertices());
  DeformGroups shuffled = fresh;
  std::swap(shuffled.vertIndices[0], shuffled.vertIndices[1]);
  // Lists one vertex twice and drops another, while the vertex count and hash still fit. This
  // makes the index check the one that has to reject the file.
  shuffled.vertIndices[2] = shuffled.vertIndices[3];
  assets.Write("Groups/Good.json", stored(fresh));
  assets.Write("Groups/Other.json", stored(otherMesh));
  assets.Write("Groups/Broken.json", stored(shuffled));
  struct Case {
    const char* path;
    const char* warning;  // "" = none
  };
  const Case cases[] = {
      {"Groups/Good", ""},
      {"Groups/Other", "were made for "},
      {"Groups/Broken", "were a vertex index outside the mesh or listed twice"},
      {"Groups/Missing", "not found"},
      {"", "(none) are not named"},
  };
  for (const Case& c : cases) {
    DentCar car(cube, true, c.path);
    const MeshDeform::MeshVertices& m = car.deform->meshes[0];
    ASSERT_NE(m.groupedVerts, nullptr) << c.path;
    EXPECT_EQ(*m.groupedVerts, fresh) << c.path;
    bool warned = false;
    for (const core::LogLine& line : car.world.log().Lines()) {
      if (line.level == core::LogLevel::Warning && line.message.find("grouping them now") != std::string::npos) {
        warned = true;
        if (*c.warning != '\0') {
          EXPECT_NE(line.message.find(c.warning), std::string::npos) << line.message;
        }
      }
    }
    // A warning must appear exactly when one is expected, so good groups have to load silently.
    EXPECT_EQ(warned, *c.warning != '\0') << c.path;
  }
  // Comparing pointers, not contents, proves that both cars hold the same loaded groups and did
  // not each build equal ones.
  DentCar a(cube, true, "Groups/Good"), b(cube, true, "Groups/Good");
  EXPECT_EQ(a.deform->meshes[0].groupedVerts.get(), b.deform->meshes[0].groupedVerts.get())
      << "cars of one model share the stored groups";
  // A car copied from a dented one starts from that car's mesh, with the model's groups.
  a.deform->GarageDeform(3.0f, 4);
  // The empty mesh path marks a mesh made at run time. Its vertices have moved from where the
  // groups were made, and that must not count as a misfit.
  DentCar copy(a.body->mesh.shared(), true, "Groups/Good", "");
  EXPECT_EQ(copy.deform->meshes[0].groupedVerts.get(), a.deform->meshes[0].groupedVerts.get());
  EXPECT_EQ(copy.verts(), a.verts());
  EXPECT_EQ(RegroupWarnings(copy.world.log()), 0);
}

TEST(MeshDeformSetup, PreparationTakesTheHoldersBelowTheParentAndGroupsTheirVertices) {
  engine::TestWorld world;
  world.scene().BeginConstruction();
  engine::Entity& car = world.Create("Car");
  engine::Entity& shell = world.Create("Shell", &car.transform());
  auto& cube = world.Create("Cube", &shell.transform()).AddComponent<engine::MeshRenderer>();
  cube.SetMesh(engine::Mesh::CreateCube(1.0f));
  // The ball hangs below the cube, not directly below the shell, so the search has to go deeper
  // than one level. The cube is expected first.
  auto& ball = world.Create("Ball", &cube.entity().transform()).AddComponent<engine::MeshRenderer>();
  ball.SetMesh(engine::Mesh::CreateSphere(0.5f, 8, 6));
  auto& deform = car.AddComponent<MeshDeform>();
  deform.getMeshFiltersFromChildObjects = true;
  deform.meshFilterParent = &shell;
  world.scene().EndConstruction();
  EXPECT_TRUE(
      world.log().Contains(core::LogLevel::Warning,
                           "MeshDeform on 'Car' has no prepared meshes; preparing them now (the car data should "
                           "carry them)"));
  ASSERT_EQ(deform.meshes.size(), 2u);
  EXPECT_EQ(deform.meshes[0].mF.get(), &cube);
  EXPECT_EQ(deform.meshes[1].mF.get(), &ball);
  // The list of found holders is emptied once its entries have become prepared meshes.
  EXPECT_TRUE(deform.meshFilters.empty());
  // A cube stores its 8 corners three times each.
  EXPECT_EQ(deform.meshes[0].groupedVerts->groupCount(), 8);
  // 24 stored vertices less 8 groups leaves 16 duplicates.
  EXPECT_TRUE(world.log().Contains(core::LogLevel::Info, "Duplicate Vertices: 16 __ 24/8"));
  EXPECT_EQ(deform.GetMeshIndex(&ball), 1);
}

TEST(MeshDeformSetup, GetMeshIndexFindsListedHoldersOnly) {
  DentCar car(engine::Mesh::CreateCube(1.0f));
  // Sits below the same car but is not in the meshes list, so the lookup gives -1, as it does for
  // null.
  auto& other = car.world.Create("Spoiler", &car.car->transform()).AddComponent<engine::MeshRenderer>();
  EXPECT_EQ(car.deform->GetMeshIndex(car.body), 0);
  EXPECT_EQ(car.deform->GetMeshIndex(&other), -1);
  EXPECT_EQ(car.deform->GetMeshIndex(nullptr), -1);
}

// The strength is rounded up to a number of dents, so 2.5 and 3 give the same result while 2 gives
// one dent fewer.
TEST(MeshDeformDisplay, GarageDeformMakesCeilStrengthDentsFromTheSeed) {
  auto dents = [](float strength, int seed) {
    DentCar car(engine::Mesh::CreateSphere(1.2f, 24, 16));
    car.deform->GarageDeform(strength, seed);
    return car.verts();
  };
  const auto two = dents(2.0f, 11), twoAndHalf = dents(2.5f, 11), three = dents(3.0f, 11);
  EXPECT_EQ(twoAndHalf, three) << "2.5 makes three dents";
  EXPECT_NE(twoAndHalf, two);
  EXPECT_EQ(dents(2.5f, 11), twoAndHalf) << "same seed, same dents";
  EXPECT_NE(dents(2.5f, 12), twoAndHalf);
  // Two draws per dent, nothing else: the shared sequence continues from there.
  core::Random::Seed(11);
  // Strength 2.5 makes three dents with two draws each, hence six. An extra draw in GarageDeform
  // would shift the value compared below.
  for (int i = 0; i < 6; ++i) core::Random::OnUnitSphere();
  const float expected = core::Random::Value();
  dents(2.5f, 11);
  EXPECT_EQ(core::Random::Value(), expected);
}

TEST(MeshDeformDisplay, GarageDeformKeepsCoincidentVerticesTogetherAndSkipsNoStrength) {
  DentCar car(engine::Mesh::CreateCube(1.0f));
  // Zero strength makes zero dents, so even the jitter must not touch the vertices.
  car.deform->GarageDeform(0.0f, 5);
  EXPECT_EQ(car.verts(), car.model->vertices());
  car.deform->GarageDeform(4.0f, 5);
  EXPECT_NE(car.verts(), car.model->vertices());
  const auto& model = car.model->vertices();
  for (size_t a = 0; a < model.size(); ++a) {
    for (size_t b = a + 1; b < model.size(); ++b) {
      if (model[a] == model[b]) {
        EXPECT_EQ(car.verts()[a], car.verts()[b]);
      }
    }
  }
}

TEST(MeshDeformCopy, CopyMeshTakesTheOtherCarsDents) {
  auto shared = engine::Mesh::CreateSphere(1.0f, 16, 12);
  DentCar shown(shared), drive(shared);
  shown.deform->GarageDeform(3.0f, 21);
  // Called on the car that receives the dents. Both its working vertices and its drawn mesh have
  // to change.
  drive.deform->CopyMesh(*shown.deform);
  EXPECT_EQ(drive.verts(), shown.verts());
  EXPECT_EQ(drive.drawn(), shown.verts());
  // A cube and a sphere differ in vertex count, so copying by index would be meaningless; the mesh
  // is skipped whole, with a warning.
  DentCar odd(engine::Mesh::CreateCube(1.0f));
  odd.deform->CopyMesh(*shown.deform);
  EXPECT_EQ(odd.verts(), odd.model->vertices()) << "another mesh layout is left alone";
  EXPECT_TRUE(odd.world.log().Contains(core::LogLevel::Warning,
                                       "MeshDeform on 'Car': mesh 0 does not match the copied car's; its dents are not "
                                       "copied"));
}

TEST(MeshDeformNormals, DentedRegionGetsTheNormalsOfAFullRecalculationAndOnlyItIsMarked) {
  // Works on a private copy, because recalculating normals on the loaded body would change it for
  // other users of the asset.
  auto model = std::make_shared<engine::Mesh>(*engine::Resources::Load<engine::Mesh>("Meshes/Cars/SedanBody"));
  // Vertices outside the dent keep their old normals, so these must already be recalculated ones
  // for the exact comparison with a full pass to hold.
  model->RecalculateNormals();
  DentCar car(model);
  engine::Mesh& drawn = *car.body->mesh;
  // Clears what set-up marked, so the range checked below comes from the blow alone.
  drawn.ClearDirty();
  const std::vector<Vec3> before = drawn.normals();
  // A blow on the left of the nose.
  car.deform->Deform(
      std::vector<engine::ContactPoint>{At({-0.9f, 0.6f, 2.2f}, {1, 0, -0.3f}), At({-0.8f, 0.7f, 2.3f}, {1, 0, -0.3f})},
      900.0f);
  engine::Mesh full(drawn);
  full.RecalculateNormals();
  EXPECT_EQ(drawn.normals(), full.normals());
  EXPECT_NE(drawn.normals(), before) << "the dent shows in the lighting";
  EXPECT_EQ(drawn.dirtyStreams(), unsigned(engine::kStreamPositions | engine::kStreamNormals));
  EXPECT_LT(drawn.dirtyEnd() - drawn.dirtyFirst(), drawn.vertexCount() / 2) << "only the dented part is uploaded";
  for (int v = 0; v < drawn.vertexCount(); ++v) {
    // A vertex that moved outside the marked range would not reach the renderer, so everything
    // outside it must still equal the model.
    if (v < drawn.dirtyFirst() || v >= drawn.dirtyEnd()) {
      ASSERT_EQ(drawn.vertices()[static_cast<size_t>(v)], model->vertices()[static_cast<size_t>(v)]) << v;
    }
  }
}

TEST(MeshDeformIndex, FindsARepresentativePushedOutOfItsCellTowardsALaterContact) {
  // Far corners span the index; the middle vertex sits just inside a cell and is pushed
  // 0.2 out of it, towards where the second contact lands just within reach.
  const std::vector<Vec3> p = {{-5, -5, -5}, {5, 5, 5}, {0.001f, 0, 0}};
  // Two identical cars: one looks groups up through the index, the other tests each group and
  // serves as the reference.
  DentCar indexed(Points(p)), linear(Points(p));
  linear.deform->useIndex = false;
  for (DentCar* car : {&indexed, &linear}) {
    core::Random::Seed(1);
    // 2000 × the strength gives s = 0.02, so the push is 0.2 along -x and the vertex goes from
    // 0.001 to about -0.199.
    car->deform->Deform(std::vector<engine::ContactPoint>{At({0.001f, 0, 0}, {-1, 0, 0})}, 2000.0f);
    const float x = car->verts()[2].x;
    // 1.4 from the vertex's new place is within reach (1.96), but 1.6 from its old place is not
    // (2.56), so an index still holding the old position could miss it.
    car->deform->Deform(std::vector<engine::ContactPoint>{At({x - 1.4f, 0, 0}, {0, 1, 0})}, 2000.0f);
  }
  // The push is 0.02 / 1.96, about 0.0102. Two jitters can take away at most 0.004, so 0.005 is
  // passed whenever the contact reaches the vertex.
  EXPECT_GT(linear.verts()[2].y, 0.005f) << "the second contact reached it";
  EXPECT_EQ(indexed.verts(), linear.verts());
}

TEST(MeshDeformIndex, DentsLikeTestingEveryGroupOnAShippedBody) {
  auto body = engine::Resources::Load<engine::Mesh>("Meshes/Cars/SedanBody");
  ASSERT_NE(body, nullptr);
  DentCar indexed(body), linear(body);
  linear.deform->useIndex = false;
  for (DentCar* car : {&indexed, &linear}) {
    // A shifted and tilted pose brings the conversion between world and local space into the
    // comparison.
    car->car->transform().SetPosition({3, 0.5f, -2});
    car->car->transform().SetRotation(core::FromAxisAngle({0.2f, 1, 0}, 35.0f));
    car->deform->FixedUpdateMD();
  }
  // A separate generator makes the hits, so that building contacts does not advance the shared
  // sequence the jitter uses.
  core::Rng hits(17);
  long tested = 0, everyGroup = 0;
  for (int hit = 0; hit < 40; ++hit) {
    // Half the hits land on one spot, so representatives there move far and the index is
    // rebuilt along the way; the rest anywhere around the body, some well off it.
    const Vec3 local = hit % 2 == 0 ? Vec3(0.3f, 0.9f, 2.2f) : hits.InsideUnitSphere() * Vec3(1.5f, 1.2f, 3.0f);
    std::vector<engine::ContactPoint> contacts;
    for (int p = 0; p < 4; ++p) {
      const Vec3 point = indexed.car->transform().TransformPoint(local + hits.InsideUnitSphere() * 0.3f);
      contacts.push_back(At(point, hits.OnUnitSphere()));
    }
    // Speeds from 2 to 60 m/s, on both sides of the 50 m/s limit.
    const float speedSq = hits.Range(4.0f, 3600.0f);
    const core::RngState seed = core::Random::State();
    indexed.deform->Deform(contacts, speedSq);
    const core::RngState after = core::Random::State();
    // Rewinds the shared sequence so the second car draws the same jitter as the first.
    core::Random::SetState(seed);
    linear.deform->Deform(contacts, speedSq);
    // The index may skip groups but must not change how many draws are made, or later dents would
    // differ.
    ASSERT_EQ(core::Random::State().words, after.words) << "same draws, hit " << hit;
    ASSERT_EQ(indexed.verts(), linear.verts()) << "hit " << hit;
    ASSERT_EQ(indexed.drawn(), linear.drawn()) << "hit " << hit;
    tested += indexed.deform->lastVisits.tested;
    everyGroup += indexed.deform->lastVisits.linear;
    // Without the index each group is tested, so both counters must agree.
    EXPECT_EQ(linear.deform->lastVisits.tested, linear.deform->lastVisits.linear);
  }
  EXPECT_NE(indexed.verts(), body->vertices());
  EXPECT_LT(tested * 2, everyGroup) << "the index tests well under half the groups";
}

}  // namespace
}  // namespace game
