// What the listener hears, checked on a loopback output that renders into memory.
#include "engine/audio/AudioDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/testing/TestWorld.h"
#include "support/AudioAnalysis.h"

namespace {

using engine::AudioBackend;
using engine::AudioDevice;
using engine::AudioDeviceOptions;
using engine::AudioSource;

constexpr int kRate = 48000;
constexpr int kSettle = 2400;  // 50 ms dropped from each render: gain ramps and voice starts

std::shared_ptr<engine::AudioClip> Tones(std::initializer_list<double> hz, float seconds = 1.0f) {
  std::vector<float> samples(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < samples.size(); ++i) {
    double v = 0.0;
    for (double f : hz) v += 0.3 * std::sin(2.0 * std::numbers::pi * f * double(i) / kRate);
    samples[i] = static_cast<float>(v);
  }
  return engine::AudioClip::FromSamples("tone", kRate, 1, samples);
}

class AudioLoopback : public ::testing::Test {
 protected:
  explicit AudioLoopback(int voices = 8)
      : device(world.scene().AddSystem<AudioDevice>(world.scene(),
                                                    AudioDeviceOptions{AudioBackend::Loopback, voices, kRate})),
        ear(world.Create("Ear")) {
    ear.AddComponent<engine::AudioListener>();
  }

  AudioSource& AddSource(std::shared_ptr<engine::AudioClip> clip, core::Vec3 position, float blend = 1.0f) {
    engine::Entity& e = world.Create("Source");
    e.transform().SetPosition(position);
    auto& s = e.AddComponent<AudioSource>();
    s.SetClip(std::move(clip));
    s.loop = true;
    s.spatialBlend = blend;
    s.minDistance = 1.0f;
    s.maxDistance = 20.0f;
    s.Play();
    return s;
  }

  // One frame (the device applies every field), then 0.2 s of the mix after it settles.
  std::vector<float> Hear(int frames = 9600) {
    world.Advance(1);
    std::vector<float> mix = device.RenderLoopback(kSettle + frames);
    return {mix.begin() + 2 * kSettle, mix.end()};
  }
  double Level(int frames = 9600) { return audiotest::Rms(Hear(frames)); }

  engine::TestWorld world;
  AudioDevice& device;
  engine::Entity& ear;
};

TEST_F(AudioLoopback, OpensWithoutSoundCard) {
  EXPECT_EQ(device.backend(), AudioBackend::Loopback);
  EXPECT_EQ(device.voiceCount(), 8);
  EXPECT_EQ(device.sampleRate(), kRate);
}

TEST_F(AudioLoopback, ThreeDSourceFollowsTheRolloffAndHoldsPastMaxDistance) {
  AudioSource& s = AddSource(Tones({440}), {0, 0, 0.5f});
  const double reference = Level();  // inside minDistance: full volume
  ASSERT_GT(reference, 0.05);
  struct Case {
    float distance;
    double expected;  // minDistance / clamp(distance, min, max)
  } cases[] = {{0.9f, 1.0}, {2.0f, 0.5}, {5.0f, 0.2}, {10.0f, 0.1}, {20.0f, 0.05}, {60.0f, 0.05}};
  double previous = reference;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    s.transform().SetPosition({0, 0, c.distance});
    const double level = Level();
    EXPECT_NEAR(level / reference, c.expected, 0.1 * c.expected);
    EXPECT_LE(level, previous * 1.02);
    previous = level;
  }
  // Past max distance is quieter than anywhere inside it, but not silent.
  EXPECT_LT(previous, reference * 0.06);
  EXPECT_GT(previous, reference * 0.04);
}

TEST_F(AudioLoopback, TwoDSourceIgnoresDistance) {
  AudioSource& s = AddSource(Tones({440}), {0, 0, 1}, 0.0f);
  const double near = Level();
  s.transform().SetPosition({0, 0, 200});
  EXPECT_NEAR(Level(), near, near * 0.02);
}

TEST_F(AudioLoopback, SourceOnTheRightIsLouderOnTheRight) {
  AddSource(Tones({440}), {3, 0, 0});
  std::vector<float> mix = Hear();
  const double left = audiotest::Rms(audiotest::Channel(mix, 0));
  const double right = audiotest::Rms(audiotest::Channel(mix, 1));
  EXPECT_GT(right, 2.0 * left);
  // Turned round, the same source is on the listener's left.
  ear.transform().SetEulerAngles({0, 180, 0});
  mix = Hear();
  EXPECT_GT(audiotest::Rms(audiotest::Channel(mix, 0)), 2.0 * audiotest::Rms(audiotest::Channel(mix, 1)));
}

TEST_F(AudioLoopback, PitchTwoDoublesTheDominantFrequency) {
  AudioSource& s = AddSource(Tones({440}), {0, 0, 0}, 0.0f);
  EXPECT_NEAR(audiotest::DominantFrequency(audiotest::Channel(Hear(1 << 15), 0), kRate), 440.0, 5.0);
  s.pitch = 2.0f;
  EXPECT_NEAR(audiotest::DominantFrequency(audiotest::Channel(Hear(1 << 15), 0), kRate), 880.0, 5.0);
  s.pitch = 0.5f;
  EXPECT_NEAR(audiotest::DominantFrequency(audiotest::Channel(Hear(1 << 15), 0), kRate), 220.0, 5.0);
}

TEST_F(AudioLoopback, HighPassFilterRemovesTheLowTone) {
  AudioSource& s = AddSource(Tones({100, 1000, 4000}), {0, 0, 0}, 0.0f);
  std::vector<float> dry = audiotest::Channel(Hear(), 0);
  auto& filter = s.entity().AddComponent<engine::AudioHighPassFilter>();
  filter.cutoffFrequency = 1000.0f;
  std::vector<float> wet = audiotest::Channel(Hear(), 0);
  auto ratio = [&](double hz) { return audiotest::ToneLevel(wet, hz, kRate) / audiotest::ToneLevel(dry, hz, kRate); };
  EXPECT_LT(ratio(100), 0.03);            // at least 30 dB down
  EXPECT_NEAR(ratio(1000), 0.707, 0.12);  // about 3 dB down at the cutoff
  EXPECT_GT(ratio(4000), 0.94);           // within half a decibel
  // Disabling the filter brings the low tone back.
  filter.SetEnabled(false);
  std::vector<float> again = audiotest::Channel(Hear(), 0);
  EXPECT_NEAR(audiotest::ToneLevel(again, 100, kRate), audiotest::ToneLevel(dry, 100, kRate),
              0.05 * audiotest::ToneLevel(dry, 100, kRate));
}

TEST_F(AudioLoopback, MasterVolumeScalesEverythingAndZeroIsSilence) {
  AddSource(Tones({440}), {0, 0, 2});
  AddSource(Tones({660}), {0, 0, 0}, 0.0f);
  const double full = Level();
  device.SetMasterVolume(0.5f);
  EXPECT_NEAR(Level(), full * 0.5, full * 0.03);
  device.SetMasterVolume(0.0f);
  EXPECT_LT(audiotest::Peak(Hear()), 1e-6);
  device.SetMasterVolume(1.0f);
  EXPECT_NEAR(Level(), full, full * 0.03);
}

TEST_F(AudioLoopback, StoppedAndPausedSourcesAreSilent) {
  AudioSource& s = AddSource(Tones({440}), {0, 0, 0}, 0.0f);
  EXPECT_GT(Level(), 0.05);
  s.Stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_LT(audiotest::Peak(Hear()), 1e-6);
  s.Play();
  EXPECT_GT(Level(), 0.05);
  s.Pause();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(s.isPaused());
  EXPECT_LT(audiotest::Peak(Hear()), 1e-6);
  s.UnPause();
  EXPECT_GT(Level(), 0.05);
}

TEST_F(AudioLoopback, NothingIsHeardWithoutAListenerAndTheLatestListenerHears) {
  AddSource(Tones({440}), {0, 0, 4});
  auto& first = *ear.GetComponent<engine::AudioListener>();
  first.SetEnabled(false);
  EXPECT_LT(audiotest::Peak(Hear()), 1e-6);
  EXPECT_TRUE(world.log().Contains("Audio: no audio listener is enabled; nothing is heard"));
  // A second ear 1 m behind the source hears it from the same side at full volume.
  engine::Entity& other = world.Create("Other ear");
  other.transform().SetPosition({0, 0, 3});
  other.AddComponent<engine::AudioListener>();
  first.SetEnabled(true);  // enabled last: the first ear hears again, from 4 m
  const double fromFirst = Level();
  first.SetEnabled(false);
  const double fromOther = Level();
  EXPECT_NEAR(fromFirst / fromOther, 0.25, 0.03);
}

TEST_F(AudioLoopback, NonLoopingClipEndsAndStopsPlaying) {
  AudioSource& s = AddSource(Tones({440}, 0.1f), {0, 0, 0}, 0.0f);
  s.loop = false;
  world.Advance(1);
  EXPECT_TRUE(s.isPlaying());
  device.RenderLoopback(kRate / 5);  // past the end of the 0.1 s clip
  world.Advance(1);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(s.hasVoice());
  EXPECT_EQ(device.busyVoiceCount(), 0);
}

TEST_F(AudioLoopback, LosingTheOutputCarriesOnSilentWithOneLogLine) {
  AudioSource& s = AddSource(Tones({440}, 1.0f), {0, 0, 0}, 0.0f);
  s.loop = false;
  world.Advance(1);
  device.RenderLoopback(kRate / 10);
  world.Advance(1);
  EXPECT_NEAR(s.time(), 0.1f, 0.01f);
  device.DropOutput("the sound output was disconnected");
  device.DropOutput("the sound output was disconnected");
  EXPECT_EQ(device.backend(), AudioBackend::Null);
  EXPECT_EQ(world.log().Count("Audio: the sound output was disconnected; the game carries on without sound"), 1);
  EXPECT_TRUE(device.RenderLoopback(100).empty());
  // The source keeps its place and runs to its end on the clock.
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.1f, 0.01f);
  world.Advance(20, 0.02f);
  EXPECT_NEAR(s.time(), 0.5f, 0.03f);
  world.Advance(30, 0.02f);
  EXPECT_FALSE(s.isPlaying());
}

class AudioFewVoices : public AudioLoopback {
 protected:
  AudioFewVoices() : AudioLoopback(2) {}
};

TEST_F(AudioFewVoices, QuietestSourcesGoVirtualAndReturnInStep) {
  AudioSource& near = AddSource(Tones({440}), {0, 0, 1});
  AudioSource& middle = AddSource(Tones({550}), {0, 0, 3});
  AudioSource& far = AddSource(Tones({660}), {0, 0, 10});
  world.Advance(1);
  EXPECT_TRUE(near.hasVoice());
  EXPECT_TRUE(middle.hasVoice());
  EXPECT_FALSE(far.hasVoice());
  EXPECT_TRUE(far.isPlaying());
  std::vector<float> mix = audiotest::Channel(Hear(), 0);
  EXPECT_GT(audiotest::ToneLevel(mix, 440, kRate), 0.01);
  EXPECT_LT(audiotest::ToneLevel(mix, 660, kRate), 1e-4);

  // The far source comes closer than the middle one and takes its voice.
  far.transform().SetPosition({0, 0, 2});
  world.Advance(1);
  EXPECT_TRUE(far.hasVoice());
  EXPECT_FALSE(middle.hasVoice());
  mix = audiotest::Channel(Hear(), 0);
  EXPECT_GT(audiotest::ToneLevel(mix, 660, kRate), 0.01);
  EXPECT_LT(audiotest::ToneLevel(mix, 550, kRate), 1e-4);

  // Nearly as loud is not enough to take a voice back: no trading voices every frame.
  middle.transform().SetPosition({0, 0, 1.9f});  // 2 m away hears 0.5, 1.9 m hears 0.53
  world.Advance(1);
  EXPECT_FALSE(middle.hasVoice());
  middle.transform().SetPosition({0, 0, 3});

  // A virtual source's clock kept running: stopping the near one gives the middle one a voice
  // at its running position, not at the start.
  const float before = middle.time();
  world.Advance(10, 0.02f);
  EXPECT_NEAR(middle.time(), std::fmod(before + 0.2f, 1.0f), 0.03f);
  near.Stop();
  world.Advance(1);
  EXPECT_TRUE(middle.hasVoice());
  EXPECT_EQ(device.busyVoiceCount(), 2);
}

TEST(AudioNull, SourcesRunOnTheClockWithoutOutput) {
  engine::TestWorld world;
  engine::Entity& e = world.Create("Source");
  auto& s = e.AddComponent<AudioSource>();  // makes the scene's default device: the null output
  auto& device = *world.scene().GetSystem<AudioDevice>();
  EXPECT_EQ(device.backend(), AudioBackend::Null);
  EXPECT_EQ(device.voiceCount(), 0);
  s.SetClip(Tones({440}, 0.5f));
  s.Play();
  world.Advance(1, 0.1f);  // the frame it started in does not count
  world.Advance(2, 0.1f);
  EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
  s.pitch = 2.0f;
  world.Advance(1, 0.1f);
  EXPECT_NEAR(s.time(), 0.4f, 1e-4f);
  world.Advance(1, 0.1f);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(s.time(), 0.0f);
  // Looping wraps; time scale does not matter to sound.
  s.loop = true;
  s.pitch = 1.0f;
  s.Play();
  world.SetTimeScale(0.0f);
  world.Advance(1, 0.1f);
  world.Advance(7, 0.1f);
  EXPECT_TRUE(s.isPlaying());
  EXPECT_NEAR(s.time(), 0.2f, 1e-4f);
}

TEST(AudioSourceLifecycle, PlayOnStartClipChangeAndDisable) {
  engine::TestWorld world;
  engine::Scene& scene = world.scene();
  scene.BeginConstruction();  // as a scene file loads: fields first, then the hooks
  engine::Entity& e = world.Create("Source");
  auto& s = e.AddComponent<AudioSource>();
  s.SetClip(Tones({440}, 0.5f));
  EXPECT_FALSE(s.isPlaying());
  scene.EndConstruction();
  EXPECT_TRUE(s.isPlaying());
  s.SetClip(Tones({550}, 0.5f));
  EXPECT_FALSE(s.isPlaying());
  s.Play();
  e.SetActive(false);
  EXPECT_FALSE(s.isPlaying());
  e.SetActive(true);  // plays on start again
  EXPECT_TRUE(s.isPlaying());
  s.playOnStart = false;
  s.SetEnabled(false);
  s.SetEnabled(true);
  EXPECT_FALSE(s.isPlaying());
  // No clip: Play does nothing.
  s.SetClip(nullptr);
  s.Play();
  EXPECT_FALSE(s.isPlaying());
}

// Without a sound card the sound libraries complain on standard error while the device
// opens; the terminal shows only the game's one warning and their words go to the debug log.
TEST(AudioHardware, OpensTheDefaultOutputOrFallsBackToNullWithOneLine) {
  engine::TestWorld world;
  testing::internal::CaptureStderr();
  auto& device = world.scene().AddSystem<AudioDevice>(world.scene(), AudioDeviceOptions{AudioBackend::Hardware});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> shown, debug;
  for (const core::LogLine& line : world.log().Lines()) {
    (line.level == core::LogLevel::Debug ? debug : shown).push_back(line.message);
  }
  if (device.backend() == AudioBackend::Null) {
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Audio: no sound output could be opened; the game runs without sound");
    for (const std::string& d : debug) EXPECT_EQ(d.rfind("Audio library: ", 0), 0u) << d;
  } else {
    EXPECT_EQ(device.backend(), AudioBackend::Hardware);
    EXPECT_TRUE(shown.empty());
  }
  world.Advance(2);  // either way the frame loop runs
}

TEST(AudioRolloff, CurveValues) {
  EXPECT_FLOAT_EQ(AudioSource::Rolloff(0.0f, 2.0f, 50.0f), 1.0f);
  EXPECT_FLOAT_EQ(AudioSource::Rolloff(4.0f, 2.0f, 50.0f), 0.5f);
  EXPECT_FLOAT_EQ(AudioSource::Rolloff(500.0f, 2.0f, 50.0f), 0.04f);
  EXPECT_FLOAT_EQ(AudioSource::Rolloff(5.0f, 3.0f, 1.0f), 1.0f);  // max below min: held at min
}

}  // namespace
