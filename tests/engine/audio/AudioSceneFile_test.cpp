// Audio components written in scene files: clips by resource path, fields by name, copies.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioSource.h"
#include "engine/data/Resources.h"
#include "engine/data/SceneFile.h"
#include "engine/testing/TestWorld.h"

namespace {

class AudioSceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("varokett_audio_assets_" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "Sounds");
    const std::vector<float> samples(2205, 0.25f);
    ASSERT_TRUE(
        engine::AudioClip::FromSamples("beep", 22050, 1, samples)->SaveWavFile((root_ / "Sounds/Beep.wav").string()));
    engine::Resources::SetRoot(root_);
  }
  void TearDown() override {
    engine::Resources::UnloadAll();
    engine::Resources::SetRoot({});
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path root_;
};

TEST_F(AudioSceneFile, SourceLoadsItsClipByPathAndPlaysOnStart) {
  engine::TestWorld world;
  const engine::Json objects = engine::Json::parse(R"([
    {"name": "Horn", "components": [
      {"type": "AudioSource", "clip": "Sounds/Beep", "volume": 0.5, "pitch": 1.5, "loop": true,
       "spatialBlend": 1, "minDistance": 2, "maxDistance": 15},
      {"type": "AudioHighPassFilter", "cutoffFrequency": 10000, "highpassResonanceQ": 10}]},
    {"name": "Silent", "components": [{"type": "AudioSource", "clip": "Sounds/Missing"}]}
  ])");
  std::vector<engine::Entity*> roots = engine::BuildObjects(world.scene(), objects, "level.json");
  ASSERT_EQ(roots.size(), 2u);
  auto* horn = roots[0]->GetComponent<engine::AudioSource>();
  ASSERT_NE(horn, nullptr);
  ASSERT_TRUE(horn->clip());
  EXPECT_EQ(horn->clipPath(), "Sounds/Beep");
  EXPECT_EQ(horn->clip()->frames(), 2205);
  EXPECT_FLOAT_EQ(horn->volume, 0.5f);
  EXPECT_FLOAT_EQ(horn->maxDistance, 15.0f);
  EXPECT_TRUE(horn->isPlaying());  // play on start, once its fields were read
  EXPECT_FLOAT_EQ(roots[0]->GetComponent<engine::AudioHighPassFilter>()->cutoffFrequency, 10000.0f);

  // A missing clip is reported with the file and leaves a source that plays nothing.
  auto* silent = roots[1]->GetComponent<engine::AudioSource>();
  EXPECT_FALSE(silent->clip());
  EXPECT_FALSE(silent->isPlaying());
  bool reported = false;
  for (const core::LogLine& line : world.log().Lines()) {
    reported |= line.message.find("level.json") != std::string::npos &&
                line.message.find("Sounds/Missing") != std::string::npos;
  }
  EXPECT_TRUE(reported);

  // A copy shares the clip, keeps the fields and plays on its own; dumps show the path.
  engine::Entity* copy = engine::Clone(*roots[0]);
  auto* copied = copy->GetComponent<engine::AudioSource>();
  EXPECT_EQ(copied->clip(), horn->clip());
  EXPECT_FLOAT_EQ(copied->pitch, 1.5f);
  EXPECT_TRUE(copied->isPlaying());
  EXPECT_EQ(engine::DumpEntity(*copy)["components"][0]["clip"], "Sounds/Beep");
}

}  // namespace
