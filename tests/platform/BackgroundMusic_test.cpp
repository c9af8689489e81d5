// The background music's playlist: the shuffle never repeats a clip while there are two or
// more, a playlist of one repeats, an intro comes first, and the music switch only sets
// the volume, so the playlist runs on silently while music is off.
#include "platform/BackgroundMusic.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "data/SaveKeys.h"
#include "data/Serialization.h"
#include "engine/testing/TestWorld.h"
#include "support/TempStore.h"

namespace game {
namespace {

// A silent clip of that length, named so the source shows which clip plays.
engine::AssetRef<engine::AudioClip> Clip(const std::string& name, float seconds) {
  // At 1000 samples a second on one channel, the sample count is the length in milliseconds: 0.4 s
  // gives 400 samples.
  std::vector<float> samples(static_cast<size_t>(seconds * 1000.0f), 0.0f);
  return engine::AssetRef<engine::AudioClip>(name, engine::AudioClip::FromSamples(name, 1000, 1, samples));
}

class Music : public ::testing::Test {
 protected:
  // The clips, intro and seed are all set before the first frame runs, so the first choice is
  // already made from this playlist. The fixed seed makes the shuffle the same on every run.
  BackgroundMusic& Start(std::vector<engine::AssetRef<engine::AudioClip>> clips,
                         engine::AssetRef<engine::AudioClip> intro = {}) {
    auto& music = world.Add<BackgroundMusic>("Music");
    music.audioClips = std::move(clips);
    music.intro = std::move(intro);
    music.SeedShuffle(7);
    world.Advance(1);
    return music;
  }
  static std::string Playing(const BackgroundMusic& m) { return m.audioSrc ? m.audioSrc->clipPath() : ""; }

  testsupport::TempStore store;
  engine::TestWorld world;
};

TEST_F(Music, TheShuffleNeverPlaysTheSameClipTwiceInARowAndReachesEveryClip) {
  for (int n : {2, 3, 5}) {
    SCOPED_TRACE(n);
    std::vector<engine::AssetRef<engine::AudioClip>> clips;
    for (int i = 0; i < n; ++i) clips.push_back(Clip("Clip" + std::to_string(i), 1.0f));
    BackgroundMusic& music = Start(clips);
    std::set<int> heard;
    int last = music.currentIndex();
    // With two clips the rule forces a strict alternation. 300 steps are far more than five clips
    // need for each to come up at least once.
    for (int k = 0; k < 300; ++k) {
      music.NextClip();
      ASSERT_NE(music.currentIndex(), last);
      last = music.currentIndex();
      heard.insert(last);
    }
    EXPECT_EQ(heard.size(), static_cast<size_t>(n));
    // Removes this round's player, so the next playlist size starts with a single one in the
    // shared world.
    world.scene().DestroyNow(music.entity());
  }
}

TEST_F(Music, EachClipEndStartsTheNextAndAOneClipPlaylistRepeatsIt) {
  BackgroundMusic& one = Start({Clip("Only", 0.5f)}, Clip("Intro", 0.3f));
  EXPECT_EQ(Playing(one), "Intro") << "the intro comes first";
  // The intro is not part of the playlist, so no index is chosen while it plays.
  EXPECT_EQ(one.currentIndex(), -1);
  world.AdvanceSeconds(0.32);
  EXPECT_EQ(Playing(one), "Only");
  // The clip's name cannot show a repeat when there is only one clip, so the start time has to.
  // The next start is due about 0.5 s later; the 0.45 s margin leaves room for frame steps and
  // still fails if the clip never started again.
  const double started = one.audioStartTime;
  EXPECT_FLOAT_EQ(one.audioLength, 0.5f);
  world.AdvanceSeconds(0.52);
  EXPECT_EQ(Playing(one), "Only");
  EXPECT_GT(one.audioStartTime, started + 0.45) << "started again when it ended";
  EXPECT_TRUE(one.audioSrc->isPlaying());
}

TEST_F(Music, WithMusicOffThePlaylistRunsOnSilentlyAndResumesWhenSwitchedOn) {
  Serialization::SetInt(SaveKeys::kMusic, 0);
  BackgroundMusic& music = Start({Clip("A", 0.4f), Clip("B", 0.4f)});
  EXPECT_EQ(music.audioSrc->volume, 0.0f);
  const std::string first = Playing(music);
  world.AdvanceSeconds(0.42);
  // With two clips and no repeats the next one has to differ, so this does not depend on the seed.
  EXPECT_NE(Playing(music), first) << "the next clip came on while silent";
  EXPECT_TRUE(music.audioSrc->isPlaying());
  const std::string current = Playing(music);
  music.SetVolume(1.0f);
  EXPECT_EQ(Playing(music), current) << "switching on does not restart the playlist";
  EXPECT_EQ(music.audioSrc->volume, 1.0f);
}

TEST_F(Music, TimeFrozenByThePauseDoesNotHoldTheMusic) {
  BackgroundMusic& music = Start({Clip("A", 0.4f), Clip("B", 0.4f)});
  const std::string first = Playing(music);
  world.SetTimeScale(0.0f);
  // The scaled clock stands still here, so a new clip after 0.42 s shows that the end of the 0.4 s
  // clip is noticed without it.
  world.AdvanceSeconds(0.42);
  EXPECT_NE(Playing(music), first);
}

TEST_F(Music, AnEmptyPlaylistPlaysNothing) {
  BackgroundMusic& music = Start({});
  // Several frames run so that a late attempt to pick from the empty list would show up too.
  world.Advance(5);
  EXPECT_FALSE(music.audioSrc->isPlaying());
  EXPECT_EQ(music.currentIndex(), -1);
}

}  // namespace
}  // namespace game
