// Dents in a replay: each dent shows from the sample it happened at, exactly as it was made
// (random roughening included), going back in the replay takes it away again, and a dent
// older than the kept stretch of a long recording stays in the base.
#include <gtest/gtest.h>

#include <vector>

#include "damage/MeshDeform.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/testing/TestWorld.h"
#include "mode/GameManagerBase.h"
#include "replay/ReplayBase.h"
#include "replay/ReplayFile.h"

namespace {

using core::Vec3;

// A car with one deformable box body, a recorder and a mode controller.
struct DentedCar {
  engine::TestWorld w;
  engine::Entity& host = w.Create("Host");
  game::ReplayBase& replay = host.AddComponent<game::ReplayBase>();
  game::GameManagerBase& mode = host.AddComponent<game::GameManagerBase>();
  engine::Entity* car = nullptr;
  engine::MeshRenderer* body = nullptr;
  game::MeshDeform* deform = nullptr;

  DentedCar() {
    replay.saveFinishedEvents = false;
    // The mesh and the deform list are filled in before construction ends, and the recorder is
    // given the car only after that, when its body is complete.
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
  // Strikes the car with a single contact. The span points at a local, so it is valid only during
  // the call.
  void Hit(Vec3 point, Vec3 normal) {
    const engine::ContactPoint c{point, normal, 0.0f};
    deform->Deform(std::span<const engine::ContactPoint>(&c, 1), 400.0f);
  }
  // Returns a copy, so a shape kept by a test does not change when the body is dented again.
  std::vector<Vec3> drawn() const { return body->mesh->vertices(); }
  // Shows one sample directly, without a world step. Playback is paused first so that it does not
  // move on from the chosen sample.
  void Show(int sample) {
    replay.PlaybackPause();
    replay.progress = sample;
    replay.ShowSample(sample);
  }
};

// The largest distance between vertices of the same index; vertices beyond the shorter list are
// ignored, and two empty lists give 0.
float Farthest(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float d = 0.0f;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max(d, glm::length(a[i] - b[i]));
  return d;
}

// Three runs of five steps record samples 0 to 14. The first blow falls after sample 4 and so
// belongs to sample 5, the second to sample 10. Samples 4, 5 and 12 must show no dent, one and
// both, and going back to 7 must leave only the first.
TEST(ReplayDents, EachDentShowsFromItsSampleAsItWasMade) {
  DentedCar c;
  const std::vector<Vec3> undented = c.drawn();
  c.mode.ReplayCaptureStart();
  c.w.Advance(5);
  c.Hit({1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> firstDent = c.drawn();
  ASSERT_GT(Farthest(firstDent, undented), 0.001f) << "the blow dented the body";
  c.w.Advance(5);
  c.Hit({-1.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> bothDents = c.drawn();
  c.w.Advance(5);
  c.mode.ReplayCaptureEnd();
  ASSERT_EQ(c.replay.progressMax, 15);

  c.mode.ReplayPlaybackStart();
  c.w.Advance(1);
  // With the deform script gone, what the body shows from here on comes from the recording. The
  // `deform` pointer must not be used after this.
  EXPECT_EQ(c.w.scene().FindFirstOfType<game::MeshDeform>(), nullptr) << "the scripts are stripped";
  EXPECT_EQ(c.drawn(), undented) << "the replay starts undented";
  c.Show(4);
  EXPECT_EQ(c.drawn(), undented);
  c.Show(5);
  // Exact equality is meant: the roughening is random, so making the dent anew would not give the
  // same vertices.
  EXPECT_EQ(c.drawn(), firstDent) << "the first dent, roughening and all";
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
  c.w.Advance(4);
  c.Hit({1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> dented = c.drawn();
  c.w.Advance(6);
  c.mode.ReplayCaptureEnd();
  // The record goes through the file's bytes and back, so the fresh car below gets its dents from
  // the decoded data alone. Four steps came before the blow, which puts it at sample 4.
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

// 33 steps are recorded and ten kept, samples 23 to 32, so the blow at sample 3 falls out of the
// stretch. The shape has to outlive the sample it came with.
TEST(ReplayDents, ADentOlderThanTheKeptStretchStaysInTheBase) {
  DentedCar c;
  c.replay.maxRecordSeconds = 0.2f;  // ten samples
  // The constructor has already set up a capture with the default length, so the capture is reset
  // and the car added again under the shorter limit.
  c.replay.CaptureReset();
  c.replay.AddCar(*c.car, {nullptr, nullptr, nullptr, nullptr});
  c.replay.CaptureStart();
  c.w.Advance(3);
  c.Hit({1.0f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f});
  const std::vector<Vec3> dented = c.drawn();
  c.w.Advance(30);
  c.replay.CaptureEnd();
  ASSERT_EQ(c.replay.cars[0].states.size(), 10u);
  EXPECT_EQ(c.replay.cars[0].dents->dentCount(), 0u) << "folded into the base";
  c.Show(0);
  EXPECT_EQ(c.drawn(), dented) << "the oldest kept sample already shows it";
  // The base is not a dent entry of its own, so the record has to carry the folded shape as a dent
  // at sample 0. Without it, a car loaded from the file would start undented.
  const game::ReplayRecord record = c.replay.ToRecord();
  ASSERT_EQ(record.cars[0].dents.size(), 1u) << "a file gets it at its first sample";
  EXPECT_EQ(record.cars[0].dents[0].sample, 0u);
}

}  // namespace
