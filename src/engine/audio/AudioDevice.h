#pragma once
// The scene's audio server. It owns the output (a sound card, a silent null output, or a
// loopback that renders into memory for tests), the output voices and the clips uploaded to
// them. The scene lives for the whole program and keeps its systems across scene loads, so
// one AudioDevice serves every scene: the output is opened once, never per level.
//
// Every AudioSource is a virtual voice: it keeps its own play position. Each Render() the
// device ranks the playing sources by how loud the listener hears them and mixes the loudest
// on the output voices it has; the quietest beyond that number go virtual (their position
// still runs, so they come back in step when a voice frees up). A null output has no voices:
// everything runs virtually, so playing flags and clip ends behave the same headless.
//
// A default-constructed device (what scene.GetOrAddSystem<AudioDevice>() makes) is the null
// output; the program adds a Hardware one before the first scene when it wants sound.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/scene/SceneSystem.h"

namespace engine {

class AudioListener;
class AudioSource;
class Scene;

enum class AudioBackend {
  Null,      // silent; sources run virtually
  Hardware,  // the system's default output; falls back to Null when it cannot be opened
  Loopback,  // renders into memory on request (RenderLoopback); needs no sound card
};

struct AudioDeviceOptions {
  AudioBackend backend = AudioBackend::Null;
  int maxVoices = 32;      // output voices mixed at once; typical 32 (12 cars × 3 loud sounds fit)
  int sampleRate = 48000;  // loopback output rate (Hz); the hardware picks its own
};

class AudioDevice : public SceneSystem {
 public:
  explicit AudioDevice(Scene& scene, AudioDeviceOptions options = {});
  ~AudioDevice() override;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // What is running now: Null after a failed open or a lost output.
  AudioBackend backend() const { return backend_; }
  int voiceCount() const;
  int busyVoiceCount() const;
  int sampleRate() const;

  // Scales everything heard, 0..1 (the pause menu sets 0).
  void SetMasterVolume(float volume);
  float masterVolume() const { return masterVolume_; }

  // Loopback only: mixes `frames` stereo frames of what is heard now (interleaved left,
  // right, floats around ±1). Empty on other outputs.
  std::vector<float> RenderLoopback(int frames);

  // Closes the output and carries on silent: sources keep running virtually. Called when the
  // sound card goes away; logs the reason once.
  void DropOutput(std::string_view reason);

  int order() const override { return 100; }
  // Follows the listener, applies every source's fields to its voice and reassigns voices.
  void Render() override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  struct Output;  // the OpenAL side
  struct Candidate {
    float audibility;
    int source;
  };

  void AddSource(AudioSource& source);
  void RemoveSource(AudioSource& source);
  void AddListener(AudioListener& listener);
  void RemoveListener(AudioListener& listener);
  void AdvanceTime(AudioSource& source, float dt);
  void ReleaseVoice(AudioSource& source);

  Scene& scene_;
  AudioDeviceOptions options_;
  AudioBackend backend_ = AudioBackend::Null;
  std::unique_ptr<Output> output_;
  float masterVolume_ = 1.0f;
  std::vector<AudioSource*> sources_;
  std::vector<AudioListener*> listeners_;
  std::vector<Candidate> candidates_;  // reused every render
  bool warnedNoListener_ = false;
};

}  // namespace engine
