// Denting a shipped car body: one contact of four points, through the index of group
// representatives and by testing every group (the counters say how many representatives
// each tests per contact); and grouping a mesh of 50 000 vertices, through the cell hash
// and by the plain quadratic search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "AllocationCounter.h"
#include "core/Random.h"
#include "damage/DeformGroups.h"
#include "damage/MeshDeform.h"
#include "engine/data/Resources.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestWorld.h"

namespace {

struct Body {
  engine::TestWorld world;
  game::MeshDeform* deform = nullptr;
  game::MeshDeform* pristine = nullptr;

  game::MeshDeform& Car(const std::shared_ptr<engine::Mesh>& mesh, const char* name) {
    world.scene().BeginConstruction();
    engine::Entity& car = world.Create(name);
    auto& body = world.Create("Body", &car.transform()).AddComponent<engine::MeshRenderer>();
    body.SetMesh(mesh);
    auto& d = car.AddComponent<game::MeshDeform>();
    d.meshes.push_back({});
    d.meshes.back().mF = &body;
    d.meshes.back().groups = "Meshes/Cars/SedanBody.groups";
    world.scene().EndConstruction();
    return d;
  }
  explicit Body(bool index) {
    auto mesh = engine::Resources::Load<engine::Mesh>("Meshes/Cars/SedanBody");
    deform = &Car(mesh, "Car");
    pristine = &Car(mesh, "Pristine");
    deform->useIndex = index;
  }
};

// Four points a hand apart, at one of eight places around the body, pushed inwards.
std::vector<engine::ContactPoint> Contact(int n) {
  const float angle = 0.785f * static_cast<float>(n % 8);
  const core::Vec3 at(std::sin(angle) * 0.9f, 0.7f, std::cos(angle) * 2.2f);
  const core::Vec3 normal = -glm::normalize(core::Vec3(at.x, 0.0f, at.z));
  std::vector<engine::ContactPoint> points;
  for (int p = 0; p < 4; ++p) points.push_back({at + core::Vec3(0.0f, 0.08f * static_cast<float>(p), 0.0f), normal, 0});
  return points;
}

void Deform_Contact(benchmark::State& state) {
  Body body(state.range(0) != 0);
  core::Random::Seed(1);
  std::vector<std::vector<engine::ContactPoint>> contacts;
  for (int n = 0; n < 8; ++n) contacts.push_back(Contact(n));
  long tested = 0, linear = 0, moved = 0, calls = 0;
  const auto before = bench::Allocations();
  for (auto _ : state) {
    // A body dented hundreds of times over is no longer a car: start again now and then.
    if (calls % 256 == 255) {
      state.PauseTiming();
      body.deform->CopyMesh(*body.pristine);
      state.ResumeTiming();
    }
    body.deform->Deform(contacts[static_cast<size_t>(calls % 8)], 20.0f * 20.0f);
    tested += body.deform->lastVisits.tested;
    linear += body.deform->lastVisits.linear;
    moved += body.deform->lastVisits.moved;
    ++calls;
  }
  state.counters["visited"] = static_cast<double>(tested) / static_cast<double>(calls);
  state.counters["linear"] = static_cast<double>(linear) / static_cast<double>(calls);
  state.counters["groups_moved"] = static_cast<double>(moved) / static_cast<double>(calls);
  state.counters["visited_share"] = static_cast<double>(tested) / static_cast<double>(linear);
  state.counters["allocs_per_contact"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(calls);
}
BENCHMARK(Deform_Contact)->Name("Deform/Contact")->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(Deform_Contact)->Name("Deform/ContactEveryGroup")->Arg(0)->Unit(benchmark::kMicrosecond);

// A curved panel of unique points, each stored four times as a face-split mesh stores its
// corners, the four copies up to a millimetre apart.
std::vector<core::Vec3> Panel(int vertices) {
  const int side = static_cast<int>(std::sqrt(static_cast<double>(vertices / 4)));
  std::vector<core::Vec3> p;
  core::Rng rng(9);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      const float x = 4.0f * static_cast<float>(i) / static_cast<float>(side);
      const float z = 2.0f * static_cast<float>(j) / static_cast<float>(side);
      const core::Vec3 at(x, 0.3f * std::sin(x) * std::cos(z * 2.0f), z);
      for (int copy = 0; copy < 4; ++copy) p.push_back(at + rng.InsideUnitSphere() * 0.001f);
    }
  }
  while (static_cast<int>(p.size()) < vertices) p.push_back(p[p.size() % 7]);
  return p;
}

template <game::DeformGroups (*Group)(std::span<const core::Vec3>)>
void Deform_Group(benchmark::State& state) {
  const std::vector<core::Vec3> p = Panel(static_cast<int>(state.range(0)));
  int groups = 0;
  for (auto _ : state) {
    const game::DeformGroups g = Group(p);
    groups = g.groupCount();
    benchmark::DoNotOptimize(g.vertIndices.data());
  }
  state.counters["groups"] = groups;
}
BENCHMARK(Deform_Group<game::GroupVertices>)->Name("Deform/Group")->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(Deform_Group<game::GroupVerticesQuadratic>)
    ->Name("Deform/GroupQuadratic")
    ->Arg(50000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
