// Dents in a replay: each dent shows from the sample it happened at, exactly as it was made
// (random roughening included), going back in the replay takes it away again, and a dent
// older than the kept stretch of a long recording stays in the base. A real derby's
// wrecks come back from the recording and from its file to the bit.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "core/Random.h"
#include "damage/MeshDeform.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"
#include "mode/GameManagerBase.h"
#include "replay/ReplayBase.h"
#include "replay/ReplayFile.h"

namespace {

using core::Vec3;
using game::ReplayRecord;

// A car with one deformable box body, a recorder and a mode controller.
struct DentedCar {
  // Built first and destroyed last, because the references and pointers below point into this
  // world.
  engine::TestWorld w;
  engine::Entity& host = w.Create("Host");
  game::ReplayBase& replay = host.AddComponent<game::ReplayBase>();
  game::GameManagerBase& mode = host.AddComponent<game::GameManagerBase>();
  engine::Entity* car = nullptr;
  engine::MeshRenderer* body = nullptr;
  game::MeshDeform* deform = nullptr;

  DentedCar() {
    replay.saveFinishedEvents = false;
    // The body's mesh and the list of deformable meshes are filled in before construction ends.
    // The car is registered after that and before any blow, so the recorder starts from an
    // undented body.
    w.scene().BeginConstruction();
    car = &w.Create("Car");
    body = &w.Create("Body", &car->transform()).AddComponent<engine::MeshRenderer>();
    body->SetMesh(engine::Mesh::CreateCube(2.0f));
    deform = &car->AddComponent<game::MeshDeform>();
    deform->meshes.push_back({});
    deform->meshes.back().mF = engine::Ref<engine::MeshRenderer>(*body);
    w.scene().EndConstruction();
    mode.ReplayCaptureInit();
    mode.ReplayAddRacer(*car, {nullptr, nullptr, nullptr, nullptr});
  }
  // Strikes with a single contact. The tests pass normals that point into the box: a blow at x = 1
  // has the normal -x. The span covers a local, so it is valid only during the call.
  void Hit(Vec3 point, Vec3 normal) {
    const engine::ContactPoint c{point, normal, 0.0f};
    deform->Deform(std::span<const engine::ContactPoint>(&c, 1), 400.0f);
  }
  // A copy, so a look kept by a test does not change with later dents.
  std::vector<Vec3> drawn() const { return body->mesh->vertices(); }
  // Shows a sample without stepping the world. Pausing and setting progress keep the player's
  // state in agreement with the body shown.
  void Show(int sample) {
    replay.PlaybackPause();
    replay.progress = sample;
    replay.ShowSample(sample);
  }
};

float Farthest(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float d = 0.0f;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, glm::length(a[i] - b[i]));
  return d;
}

TEST(ReplayDents, EachDentShowsFromItsSampleAsItWasMade) {
  DentedCar c;
  const std::vector<Vec3> undented = c.drawn();
  c.mode.ReplayCaptureStart();
  // Five steps record samples 0 to 4, so a blow struck now belongs to sample 5, and the second
  // one, after ten steps, to sample 10.
  c.w.Advance(5);
  c.Hit({1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> firstDent = c.drawn();
  // Without this check the equalities below could also hold for a body that no blow had changed.
  ASSERT_GT(Farthest(firstDent, undented), 0.001f) << "the blow dented the body";
  c.w.Advance(5);
  c.Hit({-1.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> bothDents = c.drawn();
  c.w.Advance(5);
  c.mode.ReplayCaptureEnd();
  ASSERT_EQ(c.replay.progressMax, 15);

  c.mode.ReplayPlaybackStart();
  c.w.Advance(1);
  EXPECT_EQ(c.w.scene().FindFirstOfType<game::MeshDeform>(), nullptr) << "the scripts are stripped";
  EXPECT_EQ(c.drawn(), undented) << "the replay starts undented";
  c.Show(4);
  EXPECT_EQ(c.drawn(), undented);
  c.Show(5);
  EXPECT_EQ(c.drawn(), firstDent) << "the first dent, roughening and all";
  // 12 lies past both dents (5 and 10) and 7 between them, so going from 12 to 7 must undo the
  // second and keep the first.
  c.Show(12);
  EXPECT_EQ(c.drawn(), bothDents);
  c.Show(7);
  EXPECT_EQ(c.drawn(), firstDent) << "going back takes the later dent away";
  c.Show(0);
  EXPECT_EQ(c.drawn(), undented);
}

TEST(ReplayDents, ASavedReplayDentsAFreshCarAtTheSameSamples) {
  DentedCar c;
  const std::vector<Vec3> undented = c.drawn();
  c.mode.ReplayCaptureStart();
  // Samples 0 to 3 come before the blow, so the dent is at sample 4 and the fresh car must still
  // be undented at 3.
  c.w.Advance(4);
  c.Hit({1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> dented = c.drawn();
  c.w.Advance(6);
  c.mode.ReplayCaptureEnd();
  const auto read = game::DecodeReplay(game::EncodeReplay(c.replay.ToRecord()));
  ASSERT_TRUE(read.record) << read.error;
  ASSERT_EQ(read.record->cars[0].dents.size(), 1u);
  EXPECT_EQ(read.record->cars[0].dents[0].sample, 4u);

  DentedCar fresh;  // the same car as a file replay spawns it, undented
  ASSERT_EQ(fresh.drawn(), undented);
  std::string error;
  ASSERT_TRUE(fresh.replay.LoadSamples(*read.record, error)) << error;
  fresh.Show(3);
  EXPECT_EQ(fresh.drawn(), undented);
  fresh.Show(4);
  EXPECT_EQ(fresh.drawn(), dented);
}

TEST(ReplayDents, ADentOlderThanTheKeptStretchStaysInTheBase) {
  DentedCar c;
  c.replay.maxRecordSeconds = 0.2f;  // ten samples
  // The constructor registered the car before the limit changed, so the capture is set up again
  // under the limit of 0.2 s.
  c.replay.CaptureReset();
  c.replay.AddCar(*c.car, {nullptr, nullptr, nullptr, nullptr});
  c.replay.CaptureStart();
  // The dent falls at sample 3 of 33. The ten kept are 23 to 32, so its own sample is dropped and
  // only the base can still hold it.
  c.w.Advance(3);
  c.Hit({1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> dented = c.drawn();
  c.w.Advance(30);
  c.replay.CaptureEnd();
  ASSERT_EQ(c.replay.cars[0].states.size(), 10u);
  EXPECT_EQ(c.replay.cars[0].dents->dentCount(), 0u) << "folded into the base";
  c.Show(0);
  EXPECT_EQ(c.drawn(), dented) << "the oldest kept sample already shows it";
  // A file replay starts from an undented car, so what the base holds must be written out as a
  // dent.
  const game::ReplayRecord record = c.replay.ToRecord();
  ASSERT_EQ(record.cars[0].dents.size(), 1u) << "a file gets it at its first sample";
  EXPECT_EQ(record.cars[0].dents[0].sample, 0u);
}

// Every deformable mesh of every recorded car as drawn, after the step that recorded
// sample `samples - 1`.
struct Bodies {
  long long samples = 0;
  std::vector<std::vector<Vec3>> positions, normals;  // car after car, mesh after mesh
};

Bodies Drawn(const game::ReplayBase& replay) {
  Bodies b;
  b.samples = replay.cars.empty() ? 0 : static_cast<long long>(replay.cars.front().states.size());
  for (const game::ReplayBase::Car& car : replay.cars) {
    // The meshes are found through MeshDeform, which playback strips, so this works only before a
    // replay is started. Cars without the script add nothing to the lists.
    const auto* deform = car.transform ? car.transform->GetComponent<game::MeshDeform>() : nullptr;
    if (deform == nullptr) continue;
    for (const game::MeshDeform::MeshVertices& m : deform->meshes) {
      b.positions.push_back(m.mF->mesh->vertices());
      b.normals.push_back(m.mF->mesh->normals());
    }
  }
  return b;
}

// Counts the vertices whose position or normal is not exactly equal; one that differs in both
// counts once. Only what both sides hold is compared.
size_t Differing(const Bodies& want, const Bodies& got) {
  size_t n = 0;
  for (size_t i = 0; i < want.positions.size() && i < got.positions.size(); ++i) {
    for (size_t v = 0; v < want.positions[i].size() && v < got.positions[i].size(); ++v) {
      n += want.positions[i][v] != got.positions[i][v] || want.normals[i][v] != got.normals[i][v];
    }
  }
  return n;
}

TEST(ReplayDents, ADerbysWrecksComeBackToTheBitFromTheRecordingAndFromItsFile) {
  engine::TestWorld world;
  game::Utility::I();
  world.scene().Frame(0.0f);
  game::UtilityData::demoTrack = 0;
  game::UtilityData::difficulty = 2;
  // Seeded before the scene loads, so that loading and the derby draw from the same random
  // sequence on each run.
  core::Random::Seed(5);
  ASSERT_TRUE(engine::SceneLoader::LoadScene(world.scene(), "TracksDemolition"));
  game::EnableAutopilot(world.scene());
  world.scene().Frame(0.02f);
  game::ReplayBase* replay = game::ReplayBase::I();
  ASSERT_NE(replay, nullptr);
  replay->saveFinishedEvents = false;
  // Snapshots while the cars ram each other, each taken after a new dent.
  std::vector<Bodies> seen;
  size_t dents = 0;
  for (int frame = 0; frame < 1500 && seen.size() < 6; ++frame) {
    world.Advance(1);
    if (!replay->capture) continue;
    size_t now = 0;
    for (const game::ReplayBase::Car& car : replay->cars) now += car.dents ? car.dents->dentCount() : 0;
    // A look needs at least four dents more than the last one: from 0, a total of 3 takes none, 5
    // takes one, and the next waits for 9. It is taken before the total is updated, since the same
    // test decides both.
    if (now >= dents + 4) seen.push_back(Drawn(*replay));
    if (now >= dents + 4) dents = now;
  }
  ASSERT_GE(seen.size(), 3u) << "the derby's cars dented one another";
  // A dent in the last look may belong to a sample not yet recorded; these steps record it before
  // the capture ends.
  world.Advance(5);  // a dent made after the last sample is never shown
  replay->CaptureEnd();
  ASSERT_GT(Differing(seen.front(), seen.back()), 0u) << "the bodies changed between the first and last look";

  // Drives the dents directly, since starting playback would strip the scripts Drawn needs. The
  // count is passed, not the last index: a dent made after sample n - 1 belongs to sample n, yet a
  // look taken at n samples already shows it.
  const auto showAll = [&](long long samples) {
    for (game::ReplayBase::Car& car : replay->cars) car.dents->ShowUpTo(samples);
  };
  // Forwards, then back to each earlier look: every vertex and normal as it was drawn.
  for (const Bodies& b : seen) {
    showAll(b.samples);
    EXPECT_EQ(Differing(b, Drawn(*replay)), 0u) << "at sample " << b.samples;
  }
  for (auto b = seen.rbegin(); b != seen.rend(); ++b) {
    showAll(b->samples);
    EXPECT_EQ(Differing(*b, Drawn(*replay)), 0u) << "back at sample " << b->samples;
  }

  // Through the file: the dents made again on the undented cars.
  const std::vector<std::uint8_t> bytes = game::EncodeReplay(replay->ToRecord());
  const auto read = game::DecodeReplay(bytes);
  ASSERT_TRUE(read.record) << read.error;
  ASSERT_EQ(read.record->cars.size(), replay->cars.size());
  // The file's dents take the place of the recorded ones, car by car in the same order. The looks
  // then run from the latest back, so the first needs the dents up to it made and the earlier ones
  // need dents taken away.
  for (size_t c = 0; c < replay->cars.size(); ++c) replay->cars[c].dents->Load(read.record->cars[c].dents);
  for (auto b = seen.rbegin(); b != seen.rend(); ++b) {
    showAll(b->samples);
    EXPECT_EQ(Differing(*b, Drawn(*replay)), 0u) << "from the file at sample " << b->samples;
  }
  size_t recorded = 0;
  for (const game::ReplayCarRecord& car : read.record->cars) recorded += car.dents.size();
  // For the report only, nothing is checked against it. For example, 10 cars with 500 samples of
  // 0.02 s make 100 car-seconds.
  const double carSeconds =
      static_cast<double>(read.record->cars.size() * read.record->sampleCount()) * read.record->step;
  ReplayRecord posesOnly = *read.record;
  for (game::ReplayCarRecord& car : posesOnly.cars) car.dents.clear();
  // The same record encoded without its dents gives the size of the rest, so the difference is
  // what the dents cost.
  const double dentBytes = static_cast<double>(bytes.size() - game::EncodeReplay(posesOnly).size());
  std::printf("derby: %zu dents, %.0f bytes per car per second for the dents in the file\n", recorded,
              dentBytes / carSeconds);
}

}  // namespace
