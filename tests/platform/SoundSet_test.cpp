// The generated sound set: levels, seams, determinism, and spectra that fit each sound.
#include "platform/SoundSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "support/AudioAnalysis.h"

namespace {

// A double, so that expressions such as 0.1 * kRate and the frequency arithmetic keep their
// fractions.
constexpr double kRate = game::soundset::kSampleRate;

// Scales 16-bit samples to the range -1 to just under 1: -32768 becomes -1 and 16384 becomes 0.5.
// Dividing by a power of two is exact here, so comparing two results with == compares the original
// samples.
std::vector<float> Floats(const engine::AudioClip& clip) {
  std::vector<float> x;
  x.reserve(clip.samples().size());
  for (std::int16_t s : clip.samples()) x.push_back(static_cast<float>(s) / 32768.0f);
  return x;
}

class SoundSet : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the set is generated a single time and shared through the
  // static maps. Tests should only read them, since a change would carry over to later tests.
  static void SetUpTestSuite() {
    for (game::GeneratedSound& s : game::GenerateSoundSet()) {
      sounds_[s.name] = Floats(*s.clip);
      loops_[s.name] = s.loops;
    }
  }
  // An unknown name fails the test but still returns a short silent buffer, so callers do not
  // dereference the end iterator. The buffer is static because a reference to it is returned.
  static const std::vector<float>& Get(const std::string& name) {
    auto it = sounds_.find(name);
    EXPECT_NE(it, sounds_.end()) << name;
    static const std::vector<float> empty(16, 0.0f);
    return it == sounds_.end() ? empty : it->second;
  }
  static std::map<std::string, std::vector<float>> sounds_;
  static std::map<std::string, bool> loops_;
};
std::map<std::string, std::vector<float>> SoundSet::sounds_;
std::map<std::string, bool> SoundSet::loops_;

TEST_F(SoundSet, HasEverySoundTheGameUses) {
  for (const char* name :
       {"EngineIdle",  "EngineOn_900", "EngineOn_3500", "EngineOn_6500",  "EngineOff_2000", "EngineOff_5000",
        "EngineStart", "GearShift1",   "GearShift2",    "GearShift3",     "Skid",           "Wind",
        "BrakeSqueal", "Nitro",        "TurboWhistle",  "BlowOff1",       "Reversing",      "RollTarmac",
        "RollGravel",  "Backfire1",    "CrashLight",    "CrashMedium",    "CrashHeavy",     "Glass",
        "UIClick",     "Coin",         "CountdownBeep", "CountdownStart", "MusicRace",      "MusicMenu",
        "MusicCruise"}) {
    EXPECT_TRUE(sounds_.count(name)) << name;
  }
}

TEST_F(SoundSet, LevelsAreHealthyAndLoopsHaveNoSeam) {
  for (const auto& [name, x] : sounds_) {
    SCOPED_TRACE(name);
    // Also guards the arithmetic below: with over 1000 samples, size - 1 is not zero and a tenth
    // holds at least 100 samples. A failure here ends the test, leaving the remaining sounds
    // unchecked.
    ASSERT_GT(x.size(), 1000u);
    const double peak = audiotest::Peak(x);
    EXPECT_GT(peak, 0.4);
    EXPECT_LT(peak, 0.98);  // headroom: nothing clips
    EXPECT_GT(audiotest::Rms(x), 0.03);
    // A mean away from zero is a constant offset, which wastes headroom and can click when
    // playback starts or stops.
    EXPECT_LT(std::fabs(audiotest::Mean(x)), 0.01);
    if (loops_[name]) {
      // The jump from the last sample to the first is no bigger than the steps inside.
      double step = 0.0;
      for (size_t i = 1; i < x.size(); ++i) step += double(x[i] - x[i - 1]) * (x[i] - x[i - 1]);
      step = std::sqrt(step / double(x.size() - 1));
      // The limit scales with the sound's own RMS step. With a typical step of 0.01 the jump must
      // stay under 0.041, and the small constant leaves some room for very smooth sounds.
      EXPECT_LT(std::fabs(x.front() - x.back()), 4.0 * step + 1e-3);
      // Steady sounds neither swell nor dip where the loop was joined.
      if (name.rfind("Engine", 0) == 0 || name == "Nitro" || name == "TurboWhistle" || name == "Reversing") {
        // Compares the first tenth of the loop with a tenth starting at its middle, and their
        // levels may differ by 15 per cent. Loops left out of the name list above are not held to
        // this.
        const size_t tenth = x.size() / 10;
        const double head = audiotest::Rms(std::span(x).first(tenth));
        const double middle = audiotest::Rms(std::span(x).subspan(x.size() / 2, tenth));
        EXPECT_NEAR(head / middle, 1.0, 0.15);
      }
    } else {
      EXPECT_LT(std::fabs(x.front()), 0.02);  // one-shots start and end at rest
      EXPECT_LT(std::fabs(x.back()), 0.02);
    }
  }
}

TEST_F(SoundSet, SameSoundsOnEveryRun) {
  // Made again on its own, outside the full set, and compared sample for sample. This fails if the
  // result depends on a changing seed or on which sounds were generated before it.
  const auto again = game::GenerateEngineLoop(3500, true);
  EXPECT_EQ(Floats(*again), Get("EngineOn_3500"));
  EXPECT_EQ(Floats(*game::GenerateCrash(2)), Get("CrashHeavy"));
}

TEST_F(SoundSet, EnginesFireAtTheirRpmAndAreHarmonicRich) {
  double previousCentroid = 0.0;
  // Must stay in ascending order, because each centroid is compared with that of the rpm before
  // it. The starting value of 0 lets the first one pass.
  for (int rpm : {2000, 3500, 5000, 6500}) {
    SCOPED_TRACE(rpm);
    const auto& on = Get("EngineOn_" + std::to_string(rpm));
    const auto& off = Get("EngineOff_" + std::to_string(rpm));
    // An inline four fires twice per turn; the firing tone is among the strongest lows.
    const double firing = rpm / 30.0;
    // At 3500 rpm the firing tone is 116.7 Hz, and it is compared with 175 Hz and 87.5 Hz, which
    // are not multiples of it. It has to be three times as strong as either.
    const double level = audiotest::ToneLevel(on, firing, kRate);
    EXPECT_GT(level, 3.0 * audiotest::ToneLevel(on, firing * 1.5, kRate));
    EXPECT_GT(level, 3.0 * audiotest::ToneLevel(on, firing * 0.75, kRate));
    // Not a bare sine: a good share of the energy sits well above the firing tone.
    EXPECT_GT(audiotest::EnergyAbove(on, kRate, 2.5 * firing), 0.15);
    // Under load is brighter than coasting; higher rpm is brighter still.
    const double centroid = audiotest::SpectralCentroid(on, kRate);
    EXPECT_GT(centroid, audiotest::SpectralCentroid(off, kRate));
    EXPECT_GT(centroid, previousCentroid);
    previousCentroid = centroid;
  }
}

TEST_F(SoundSet, EachSoundHasTheSpectrumOfWhatItIs) {
  EXPECT_NEAR(audiotest::DominantFrequency(Get("CountdownBeep"), kRate), 880.0, 10.0);
  // Twice the frequency of the countdown beep, one octave higher.
  EXPECT_NEAR(audiotest::DominantFrequency(Get("CountdownStart"), kRate), 1760.0, 15.0);
  EXPECT_GT(Get("CountdownStart").size(), 2 * Get("CountdownBeep").size());
  EXPECT_NEAR(audiotest::DominantFrequency(Get("BrakeSqueal"), kRate), 3150.0, 100.0);
  EXPECT_NEAR(audiotest::DominantFrequency(Get("Skid"), kRate), 1050.0, 120.0);
  EXPECT_GT(audiotest::SpectralCentroid(Get("Glass"), kRate), 4000.0);
  EXPECT_GT(audiotest::SpectralCentroid(Get("Nitro"), kRate), 3000.0);
  EXPECT_LT(audiotest::SpectralCentroid(Get("Wind"), kRate), 1000.0);
  EXPECT_LT(audiotest::SpectralCentroid(Get("Backfire1"), kRate), 600.0);
  // Compared with each other and not with a fixed figure, so both surfaces can be retuned as long
  // as gravel stays the brighter.
  EXPECT_GT(audiotest::SpectralCentroid(Get("RollGravel"), kRate),
            audiotest::SpectralCentroid(Get("RollTarmac"), kRate));
  // Sizes are in samples, so this limits the click to a tenth of a second.
  EXPECT_LT(Get("UIClick").size(), size_t(0.1 * kRate));
  // Crashes: harder hits last longer and peak higher.
  EXPECT_LT(Get("CrashLight").size(), Get("CrashMedium").size());
  EXPECT_LT(Get("CrashMedium").size(), Get("CrashHeavy").size());
  EXPECT_LT(audiotest::Peak(Get("CrashLight")), audiotest::Peak(Get("CrashMedium")));
  EXPECT_LT(audiotest::Peak(Get("CrashMedium")), audiotest::Peak(Get("CrashHeavy")));
}

TEST_F(SoundSet, MusicLoopsAreWholeBarsWithDrums) {
  struct Case {
    const char* name;
    double seconds;  // four bars of 4/4
  } cases[] = {
      {"MusicRace", 4 * 4 * 60.0 / 120.0}, {"MusicMenu", 4 * 4 * 60.0 / 96.0}, {"MusicCruise", 4 * 4 * 60.0 / 140.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& x = Get(c.name);
    EXPECT_EQ(x.size(), size_t(c.seconds * kRate));
    EXPECT_GT(1.0 - audiotest::EnergyAbove(x, kRate, 150.0), 0.1);  // kick and bass
    EXPECT_GT(audiotest::EnergyAbove(x, kRate, 1000.0), 0.01);      // snare, hats, lead
  }
}

// Each loop is in its own key: bar by bar the held chord (the three pitch classes that
// ring loudest at the pads' two detuned pitches) is the next chord of its progression,
// which starts on its key's tonic.
TEST_F(SoundSet, MusicLoopsAreInDistinctKeys) {
  auto hz = [](double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); };
  struct Case {
    const char* name;
    double bpm;
    std::vector<std::set<int>> chords;  // pitch classes (C = 0), bar by bar
  } cases[] = {{"MusicRace", 120.0, {{9, 0, 4}, {5, 9, 0}, {0, 4, 7}, {7, 11, 2}}},      // A minor: Am F C G
               {"MusicMenu", 96.0, {{5, 9, 0}, {0, 4, 7}, {2, 5, 9}, {10, 2, 5}}},       // F major: F C Dm Bb
               {"MusicCruise", 140.0, {{2, 6, 9}, {9, 1, 4}, {11, 2, 6}, {7, 11, 2}}}};  // D major: D A Bm G
  std::set<std::set<int>> tonics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& x = Get(c.name);
    const size_t bar = static_cast<size_t>(4 * 60.0 / c.bpm * kRate);
    ASSERT_EQ(x.size() / bar, c.chords.size());
    for (size_t b = 0; b < c.chords.size(); ++b) {
      const std::span<const float> segment(x.data() + b * bar, bar);
      double chroma[12] = {};
      for (int midi = 44; midi < 70; ++midi) {
        for (double cents : {-7.0, 7.0})
          chroma[midi % 12] += audiotest::ToneLevel(segment, hz(midi + cents / 100.0), kRate);
      }
      std::vector<int> order(12);
      for (int i = 0; i < 12; ++i) order[static_cast<size_t>(i)] = i;
      std::sort(order.begin(), order.end(), [&](int l, int r) { return chroma[l] > chroma[r]; });
      EXPECT_EQ(std::set<int>(order.begin(), order.begin() + 3), c.chords[b]) << "bar " << b;
    }
    tonics.insert(c.chords[0]);
  }
  EXPECT_EQ(tonics.size(), std::size(cases));
}

}  // namespace
