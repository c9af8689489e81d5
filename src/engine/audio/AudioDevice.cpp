/*
 * Plays a scene's audio sources through OpenAL on a limited number of voices. Render runs the
 * clocks, rates each playing source by how loud it is at the listener, gives the voices to the
 * loudest and pushes changed settings; the rest go virtual, keeping time without sound. Output
 * owns the OpenAL device, context, voices and uploaded buffers, and a source's voice_ is an index
 * into its voices, or -1. When there is no output, only the clocks run. Releasing a voice or
 * uploading a buffer needs the output's context to be current, so callers see to that first.
 */
#include "engine/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "core/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioHighPassFilter.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

namespace engine {

namespace {
constexpr float kFullyThreeD = 0.999f;   // spatial blends at or above this are point sources
constexpr float kKeepVoiceBias = 1.25f;  // how much louder a virtual source must be to take a voice
}  // namespace

// ---- the OpenAL side ------------------------------------------------------------

namespace {

// OpenAL and the system sound library under it (ALSA's "cannot find card" lines) write
// their complaints straight to standard error while a device opens. Neither has a hook we
// can reach in this OpenAL, so for the open alone standard error goes to a scratch file
// whose lines then join the debug log; the player sees only the game's own warning.
class LibraryChatterToDebugLog {
 public:
  LibraryChatterToDebugLog() {
    // Text already buffered belongs on the real standard error, so it is flushed before the swap.
    std::fflush(stderr);
    scratch_ = std::tmpfile();
    if (scratch_ != nullptr) saved_ = dup(STDERR_FILENO);
    // saved_ stays at or returns to -1 if any step fails. Standard error is then left as it was,
    // and the destructor only closes the scratch file.
    if (saved_ >= 0 && dup2(fileno(scratch_), STDERR_FILENO) < 0) {
      close(saved_);
      saved_ = -1;
    }
  }
  ~LibraryChatterToDebugLog() {
    if (saved_ >= 0) {
      // Pushes buffered text into the scratch file while the descriptor still points there. The
      // restore then comes before the logging, so nothing written to standard error meanwhile
      // lands in the file being read.
      std::fflush(stderr);
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      // Both descriptors share one file offset, which the captured writes have left at the end.
      std::rewind(scratch_);
      char line[512];
      // A line longer than 511 characters arrives in pieces, each logged as its own entry.
      while (std::fgets(line, sizeof line, scratch_) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (!text.empty()) core::Log::Debug("Audio library: " + text);
      }
    }
    if (scratch_ != nullptr) std::fclose(scratch_);
  }
  // A copy would restore and close the same descriptor a second time.
  LibraryChatterToDebugLog(const LibraryChatterToDebugLog&) = delete;
  LibraryChatterToDebugLog& operator=(const LibraryChatterToDebugLog&) = delete;

 private:
  std::FILE* scratch_ = nullptr;
  int saved_ = -1;
};

}  // namespace

struct AudioDevice::Output {
  // One OpenAL source and what is bound to it. The cached settings outlive a change of owner,
  // because the OpenAL source keeps its settings too. Most start at values no real setting takes,
  // so the first push goes through.
  struct Voice {
    ALuint source = 0;
    ALuint filter = 0;  // 0 when the output has no filters
    AudioSource* owner = nullptr;
    std::shared_ptr<const AudioClip> clip;
    // The owner's serial_ when this voice was last started. A difference later means the source
    // has asked for a new start.
    unsigned serial = 0;
    // What the output was last told, so unchanged fields cost no call.
    float gain = -1.0f;
    float pitch = -1.0f;
    float radius = -1.0f;
    float lowGain = -1.0f;  // < 0: no filter attached
    int loop = -1;
    core::Vec3 position{1e30f};
  };
  struct Buffer {
    // Weak, so that the upload cache does not keep a clip alive; expiry marks the buffer for
    // purging.
    std::weak_ptr<const AudioClip> clip;
    ALuint buffer = 0;
  };

  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  bool loopback = false;
  bool detectsDisconnect = false;
  bool hasRadius = false;
  int sampleRate = 0;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  // Doubles as the flag for filter support: Start sets it back to null unless all four filter
  // functions were found.
  LPALGENFILTERS genFilters = nullptr;
  LPALDELETEFILTERS deleteFilters = nullptr;
  LPALFILTERI filteri = nullptr;
  LPALFILTERF filterf = nullptr;
  std::vector<Voice> voices;
  // Indices into voices, used as a stack.
  std::vector<int> freeVoices;
  std::unordered_map<std::uint64_t, Buffer> buffers;
  size_t buffersAtLastPurge = 0;

  ~Output() { Close(); }

  // Null (with the reason in `problem`) when the output cannot be opened.
  static std::unique_ptr<Output> Open(AudioBackend backend, const AudioDeviceOptions& options, std::string& problem);

  void MakeCurrent() const {
    // OpenAL calls act on whichever context is current, and another output in the process may have
    // changed it.
    if (alcGetCurrentContext() != context) alcMakeContextCurrent(context);
  }

  // Empty string on success.
  std::string Start(ALCdevice* opened, bool isLoopback, int rate, int maxVoices) {
    // Ownership is taken before anything can fail, so that Close also closes the device after a
    // failed start.
    device = opened;
    loopback = isLoopback;
    // Clips may be all mono or all stereo, so the full voice count is asked for in both kinds.
    std::vector<ALCint> attributes = {ALC_MONO_SOURCES, maxVoices, ALC_STEREO_SOURCES, maxVoices};
    if (isLoopback) {
      // Plain stereo floats with no head model and no limiter, so tests read the mix as is.
      attributes.insert(attributes.end(),
                        {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY,
                         rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    context = alcCreateContext(device, attributes.data());
    if (context == nullptr) return "the output refused a context";
    MakeCurrent();
    ALCint frequency = rate;
    // Only loopback asks for a rate. A real output chooses its own, so the actual one is read
    // back.
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    sampleRate = frequency;
    detectsDisconnect = alcIsExtensionPresent(device, "ALC_EXT_disconnect") == ALC_TRUE;
    hasRadius = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS") == AL_TRUE;
    if (alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE) {
      genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
      deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
      filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
      filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
      if (!genFilters || !deleteFilters || !filteri || !filterf) genFilters = nullptr;
    }
    // We work out distance and blend ourselves; the output only pans and mixes.
    alDistanceModel(AL_NONE);
    alDopplerFactor(0.0f);
    // Clears any earlier error, so the checks in the loop see only what the loop caused.
    alGetError();
    for (int i = 0; i < maxVoices; ++i) {
      Voice voice;
      alGenSources(1, &voice.source);
      // Running out of sources is no failure; the voices gained so far are used.
      if (alGetError() != AL_NO_ERROR) break;
      // Positions are pushed already in the listener's space, so OpenAL's own listener can stay at
      // the origin.
      alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
      if (genFilters != nullptr) {
        genFilters(1, &voice.filter);
        filteri(voice.filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
        // A voice whose filter fails still plays, only without the high-pass effect.
        if (alGetError() != AL_NO_ERROR) voice.filter = 0;
      }
      voices.push_back(voice);
    }
    if (voices.empty()) return "the output gave no voices";
    // Pushed in reverse so that voice 0 is handed out first: three voices are stored as 2, 1, 0.
    for (int i = static_cast<int>(voices.size()) - 1; i >= 0; --i) freeVoices.push_back(i);
    return {};
  }

  // Order matters: a buffer cannot be deleted while attached to a source, so sources go first,
  // then buffers, the context and the device. Each stage copes with a start that failed halfway,
  // and a second call finds nothing left to do.
  void Close() {
    if (context != nullptr) {
      MakeCurrent();
      for (Voice& v : voices) {
        alSourceStop(v.source);
        alSourcei(v.source, AL_BUFFER, 0);
        alDeleteSources(1, &v.source);
        if (v.filter != 0) deleteFilters(1, &v.filter);
      }
      for (auto& [id, b] : buffers) alDeleteBuffers(1, &b.buffer);
      alcMakeContextCurrent(nullptr);
      alcDestroyContext(context);
      context = nullptr;
    }
    voices.clear();
    buffers.clear();
    if (device != nullptr) alcCloseDevice(device);
    device = nullptr;
  }

  bool Disconnected() const {
    if (!detectsDisconnect) return false;
    ALCint connected = ALC_TRUE;
    alcGetIntegerv(device, ALC_CONNECTED, 1, &connected);
    return connected == ALC_FALSE;
  }

  // The clip's samples on the output, uploaded on first use; 0 when the upload fails.
  ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    // Keyed by id, not by address, since a new clip may be given the address of a freed one.
    auto found = buffers.find(clip->id());
    if (found != buffers.end()) return found->second.buffer;
    PurgeUnusedBuffers();
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    const auto samples = clip->samples();
    alBufferData(buffer, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, samples.data(),
                 static_cast<ALsizei>(samples.size_bytes()), clip->sampleRate());
    if (alGetError() != AL_NO_ERROR) {
      core::Log::Error(fmt::format("Audio: the output could not take clip \"{}\"", clip->name()));
      alDeleteBuffers(1, &buffer);
      return 0;
    }
    // Only successful uploads are remembered, so a failed one is tried again at the next request.
    buffers.emplace(clip->id(), Buffer{clip, buffer});
    return buffer;
  }

  // Buffers of clips nobody holds any more (a voice holds its clip while bound).
  void PurgeUnusedBuffers() {
    // Scanning waits until the cache has grown well past its last purged size, which spreads the
    // cost over many uploads. The first scan comes at 16 buffers; if 10 survive, the next comes at
    // 36.
    if (buffers.size() < 2 * buffersAtLastPurge + 16) return;
    for (auto it = buffers.begin(); it != buffers.end();) {
      if (it->second.clip.expired()) {
        alDeleteBuffers(1, &it->second.buffer);
        it = buffers.erase(it);
      } else {
        ++it;
      }
    }
    buffersAtLastPurge = buffers.size();
  }
};

std::unique_ptr<AudioDevice::Output> AudioDevice::Output::Open(AudioBackend backend, const AudioDeviceOptions& options,
                                                               std::string& problem) {
  ALCdevice* device = nullptr;
  const bool loopback = backend == AudioBackend::Loopback;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  if (loopback) {
    // Looked up with a null device, because this function is what opens the device.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (open == nullptr || render == nullptr) {
      problem = "this OpenAL has no loopback rendering";
      return nullptr;
    }
    device = open(nullptr);
  } else {
    // Lives only to the end of this block, so standard error is redirected for the open and
    // nothing else.
    const LibraryChatterToDebugLog quiet;
    device = alcOpenDevice(nullptr);
  }
  if (device == nullptr) {
    problem = "no sound output could be opened";
    return nullptr;
  }
  auto output = std::make_unique<AudioDevice::Output>();
  output->renderSamples = render;
  problem = output->Start(device, loopback, options.sampleRate, std::max(1, options.maxVoices));
  // Dropping the output here runs its destructor, which closes the device that Start took over.
  if (!problem.empty()) return nullptr;
  return output;
}

namespace {

core::Vec3 ToOutputSpace(core::Vec3 v) {
  // Ours is left-handed with Z forward; OpenAL's is right-handed with −Z forward.
  return {v.x, v.y, -v.z};
}

}  // namespace

// ---- the device ------------------------------------------------------------------

AudioDevice::AudioDevice(Scene& scene, AudioDeviceOptions options) : scene_(scene), options_(options) {
  // Silence was asked for, so output_ stays null without a warning.
  if (options_.backend == AudioBackend::Null) return;
  std::string problem;
  output_ = Output::Open(options_.backend, options_, problem);
  if (output_) {
    backend_ = options_.backend;
  } else {
    core::Log::Warning(fmt::format("Audio: {}; the game runs without sound", problem));
  }
}

AudioDevice::~AudioDevice() {
  assert(sources_.empty() && listeners_.empty() && "audio components outlived their device");
  // Sources still registered when asserts are compiled out are unhooked, so they keep no pointer
  // to a destroyed device.
  for (AudioSource* s : sources_) {
    s->device_ = nullptr;
    s->voice_ = -1;
  }
}

int AudioDevice::voiceCount() const { return output_ ? static_cast<int>(output_->voices.size()) : 0; }

int AudioDevice::busyVoiceCount() const {
  return output_ ? static_cast<int>(output_->voices.size() - output_->freeVoices.size()) : 0;
}

int AudioDevice::sampleRate() const { return output_ ? output_->sampleRate : options_.sampleRate; }

void AudioDevice::SetMasterVolume(float volume) {
  // A NaN would pass through clamp, so non-finite volumes become 0.
  masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

std::vector<float> AudioDevice::RenderLoopback(int frames) {
  if (!output_ || !output_->loopback || frames <= 0) return {};
  output_->MakeCurrent();
  // The loopback context renders interleaved stereo floats, so 256 frames need 512 values.
  std::vector<float> mix(static_cast<size_t>(frames) * 2);
  output_->renderSamples(output_->device, mix.data(), frames);
  return mix;
}

void AudioDevice::DropOutput(std::string_view reason) {
  if (!output_) return;
  core::Log::Warning(fmt::format("Audio: {}; the game carries on without sound", reason));
  output_->MakeCurrent();
  // Voices are released while the output still exists, because that reads each playing position
  // back into time_. The silent clock then carries on from there.
  for (AudioSource* s : sources_) {
    if (s->voice_ >= 0) ReleaseVoice(*s);
  }
  output_.reset();
  backend_ = AudioBackend::Null;
}

void AudioDevice::AddSource(AudioSource& source) {
  // Remembering the slot lets RemoveSource find the source without a search.
  source.registryIndex_ = static_cast<int>(sources_.size());
  sources_.push_back(&source);
}

void AudioDevice::RemoveSource(AudioSource& source) {
  if (source.voice_ >= 0) {
    if (output_) output_->MakeCurrent();
    ReleaseVoice(source);
  }
  const int index = source.registryIndex_;
  assert(index >= 0 && static_cast<size_t>(index) < sources_.size() && sources_[static_cast<size_t>(index)] == &source);
  // The last source fills the gap: removing A from A, B, C leaves C, B, with C's index now 0. The
  // removed source's index is cleared at the end, which also gives the right result when it was
  // itself the last.
  AudioSource* last = sources_.back();
  sources_[static_cast<size_t>(index)] = last;
  last->registryIndex_ = index;
  sources_.pop_back();
  source.registryIndex_ = -1;
}

void AudioDevice::AddListener(AudioListener& listener) { listeners_.push_back(&listener); }

// Keeps the order of the others, which matters because Render listens through the last one added.
void AudioDevice::RemoveListener(AudioListener& listener) { std::erase(listeners_, &listener); }

void AudioDevice::AdvanceTime(AudioSource& s, float dt) {
  if (s.justStarted_) return;  // it began during this frame
  const float length = s.clip_->length();
  // A negative pitch counts as 0 and holds the clock still.
  s.time_ += dt * std::max(s.pitch, 0.0f);
  if (s.time_ < length) return;
  if (s.loop && length > 0.0f) {
    // The remainder copes with a step longer than the clip: 4.5 s into a 2 s loop becomes 0.5 s.
    // The length test guards against a remainder by zero, so an empty clip stops even when
    // looping.
    s.time_ = std::fmod(s.time_, length);
  } else {
    s.state_ = AudioSource::State::Stopped;
    s.time_ = 0.0f;
  }
}

// Needs an output, its context current and a source that holds a voice. Binding undone here
// includes the voice's hold on the clip, after which the clip's buffer may be purged.
void AudioDevice::ReleaseVoice(AudioSource& s) {
  Output::Voice& v = output_->voices[static_cast<size_t>(s.voice_)];
  // With differing serials a new start has been asked for, and the old playback's position must
  // not overwrite time_.
  if (s.state_ != AudioSource::State::Stopped && v.serial == s.serial_) {
    // Keep the exact position so the source resumes where the output left it.
    ALint offset = 0;
    alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
    s.time_ = static_cast<float>(offset) / static_cast<float>(v.clip->sampleRate());
  }
  alSourceStop(v.source);
  alSourcei(v.source, AL_BUFFER, 0);
  v.owner = nullptr;
  v.clip.reset();
  output_->freeVoices.push_back(s.voice_);
  s.voice_ = -1;
}

void AudioDevice::Render() {
  if (output_ && output_->Disconnected()) DropOutput("the sound output was disconnected");
  // Unscaled time, so slowing or pausing the game clock does not slow sources that have no voice.
  const float dt = scene_.clock().unscaledDeltaTime;

  core::Vec3 earPosition{0.0f};
  core::Quat earInverse = core::IdentityQuat();
  const bool hearing = !listeners_.empty();
  if (hearing) {
    const Transform& ear = listeners_.back()->transform();
    earPosition = ear.position();
    earInverse = glm::inverse(ear.rotation());
  } else if (!sources_.empty() && !warnedNoListener_) {
    core::Log::Info("Audio: no audio listener is enabled; nothing is heard");
    warnedNoListener_ = true;
  }
  if (output_) {
    output_->MakeCurrent();
    // Without a listener the output is muted, not stopped, so sources still advance and end on
    // time.
    alListenerf(AL_GAIN, hearing ? masterVolume_ : 0.0f);
  }

  if (!output_) {
    // Silent: nothing is ranked or heard; only the clocks run, so playing flags and clip
    // ends behave as they would with a sound card.
    for (AudioSource* s : sources_) {
      if (s->state_ != AudioSource::State::Playing) continue;
      AdvanceTime(*s, dt);
      if (s->state_ == AudioSource::State::Playing) s->justStarted_ = false;
    }
    return;
  }

  // 1. Run every source's clock and rank the playing ones by what the listener hears.
  candidates_.clear();
  for (size_t i = 0; i < sources_.size(); ++i) {
    AudioSource& s = *sources_[i];
    if (s.state_ != AudioSource::State::Playing) {
      // A paused source gives up its voice too; its position is kept in time_ for when it resumes.
      if (s.voice_ >= 0) ReleaseVoice(s);
      continue;
    }
    // With matching serials the voice is playing what the source asked for, so the output's state
    // and offset are taken over its clock. A voiced source with a new serial enters neither
    // branch: its time_ stays untouched until step 3 restarts it.
    if (s.voice_ >= 0 && output_->voices[static_cast<size_t>(s.voice_)].serial == s.serial_) {
      Output::Voice& v = output_->voices[static_cast<size_t>(s.voice_)];
      ALint state = AL_PLAYING;
      alGetSourcei(v.source, AL_SOURCE_STATE, &state);
      // A voice that does not loop stops by itself at the end of the clip, and this passes that on
      // to the source.
      if (state == AL_STOPPED) {
        s.state_ = AudioSource::State::Stopped;
        s.time_ = 0.0f;
        ReleaseVoice(s);
        continue;
      }
      ALint offset = 0;
      alGetSourcei(v.source, AL_SAMPLE_OFFSET, &offset);
      s.time_ = static_cast<float>(offset) / static_cast<float>(v.clip->sampleRate());
    } else if (s.voice_ < 0) {
      AdvanceTime(s, dt);
      if (s.state_ != AudioSource::State::Playing) continue;
    }
    s.justStarted_ = false;
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    float heard = std::clamp(s.volume, 0.0f, 1.0f);
    if (blend > 0.0f) {
      const float distance = glm::length(s.transform().position() - earPosition);
      // The blend mixes between no rolloff and full rolloff. Volume 0.8, rolloff 0.25 and blend
      // 0.5 give 0.8 * (1 - 0.75 * 0.5) = 0.5.
      heard *= 1.0f + (AudioSource::Rolloff(distance, s.minDistance, s.maxDistance) - 1.0f) * blend;
    }
    candidates_.push_back({heard, static_cast<int>(i)});
  }

  // 2. The loudest get the voices; a voiced source that drops out of that set goes virtual.
  const size_t voices = output_->voices.size();
  if (candidates_.size() > voices) {
    // A source keeps its voice until another is clearly louder (about 2 dB), so two sources
    // of nearly equal loudness do not trade a voice back and forth every frame.
    auto rank = [this](const Candidate& c) {
      // A voiced source at 0.40 ranks as 0.50, so a virtual one at 0.48 does not displace it but
      // one at 0.52 does.
      return sources_[static_cast<size_t>(c.source)]->voice_ >= 0 ? c.audibility * kKeepVoiceBias : c.audibility;
    };
    // Only the split between the two groups matters, so a partial partition is enough and a full
    // sort is spared.
    std::nth_element(candidates_.begin(), candidates_.begin() + static_cast<std::ptrdiff_t>(voices), candidates_.end(),
                     [&rank](const Candidate& a, const Candidate& b) { return rank(a) > rank(b); });
    for (size_t k = voices; k < candidates_.size(); ++k) {
      AudioSource& s = *sources_[static_cast<size_t>(candidates_[k].source)];
      // Done before step 3, which needs these voices back on the free list.
      if (s.voice_ >= 0) ReleaseVoice(s);
    }
    candidates_.resize(voices);
  }

  // 3. Hand out free voices, restart where asked, and push the fields that changed.
  for (const Candidate& c : candidates_) {
    AudioSource& s = *sources_[static_cast<size_t>(c.source)];
    bool start = false;
    if (s.voice_ < 0) {
      const ALuint buffer = output_->BufferFor(s.clip_.shared());
      // The upload failed, so the source stays virtual and tries again at the next Render.
      if (buffer == 0) continue;
      // The list cannot be empty here: there are at most as many candidates as voices, and a
      // source still holding a voice is itself a candidate.
      s.voice_ = output_->freeVoices.back();
      output_->freeVoices.pop_back();
      Output::Voice& v = output_->voices[static_cast<size_t>(s.voice_)];
      v.owner = &s;
      // Holding the clip keeps its buffer from being purged while attached.
      v.clip = s.clip_.shared();
      alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
      start = true;
    }
    Output::Voice& v = output_->voices[static_cast<size_t>(s.voice_)];
    // The source kept its voice but was asked to start anew.
    if (v.serial != s.serial_) start = true;

    const int loop = s.loop ? 1 : 0;
    if (loop != v.loop) {
      alSourcei(v.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
      v.loop = loop;
    }
    // The gain carries volume and rolloff; the output only pans.
    const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
    if (c.audibility != v.gain) {
      alSourcef(v.source, AL_GAIN, c.audibility);
      v.gain = c.audibility;
    }
    const float pitch = std::max(s.pitch, 0.0f);
    if (pitch != v.pitch) {
      alSourcef(v.source, AL_PITCH, pitch);
      v.pitch = pitch;
    }
    core::Vec3 position{0.0f};
    float radius = 0.0f;
    if (blend > 0.0f) {
      // The inverse rotation turns the offset into the listener's own axes, as the voices are
      // listener-relative.
      const core::Vec3 relative = earInverse * (s.transform().position() - earPosition);
      const float distance = glm::length(relative);
      // A source at the listener's own position has no direction; zero places it in the centre and
      // avoids dividing by zero.
      const core::Vec3 direction = distance > 1e-6f ? relative / distance : core::Vec3{0.0f};
      // Partly 3D: a wide source that narrows to a point as the blend reaches 1.
      position = ToOutputSpace(direction) * (blend >= kFullyThreeD ? 1.0f : blend);
      // At blend 0.5 the source sits half a unit away with radius 1, so the listener is inside it
      // and hears it spread wide. At full blend it is a point one unit away. Real distance is
      // already in the gain.
      radius = blend >= kFullyThreeD ? 0.0f : 1.0f;
    }
    // Compared with the last position pushed, not the last one computed, so slow drift adds up
    // until it is sent.
    if (glm::any(glm::greaterThan(glm::abs(position - v.position), core::Vec3{1e-4f}))) {
      alSource3f(v.source, AL_POSITION, position.x, position.y, position.z);
      v.position = position;
    }
    if (output_->hasRadius && radius != v.radius) {
      alSourcef(v.source, AL_SOURCE_RADIUS, radius);
      v.radius = radius;
    }
    if (v.filter != 0) {
      const AudioHighPassFilter* filter = s.filter_.get();
      const float lowGain = filter != nullptr && filter->isActiveAndEnabled()
                                ? AudioHighPassFilter::LowGainForCutoff(filter->cutoffFrequency)
                                : -1.0f;
      if (lowGain != v.lowGain) {
        if (lowGain >= 0.0f) {
          output_->filterf(v.filter, AL_HIGHPASS_GAIN, 1.0f);
          output_->filterf(v.filter, AL_HIGHPASS_GAINLF, lowGain);
          // A source takes a copy of the filter's settings when it is attached, so each change
          // needs the filter attached again.
          alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
        } else {
          alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
        }
        v.lowGain = lowGain;
      }
    }
    // Starting comes last, so the first samples heard already have the right gain, position and
    // filter.
    if (start) {
      alSourceStop(v.source);
      // 0.5 s at 44100 Hz is frame 22050. The clamp keeps rounding or a late time_ from passing
      // the last frame, as OpenAL refuses an offset beyond the end.
      const float frames = s.time_ * static_cast<float>(s.clip_->sampleRate());
      alSourcei(v.source, AL_SAMPLE_OFFSET,
                std::clamp(static_cast<ALint>(frames), 0, std::max(s.clip_->frames() - 1, 0)));
      alSourcePlay(v.source);
      // Marks this start as carried out; otherwise the source would restart at every Render.
      v.serial = s.serial_;
    }
  }
}

}  // namespace engine
