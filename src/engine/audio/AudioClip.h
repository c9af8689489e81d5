#pragma once
// A sound clip: 16-bit PCM samples held in memory, mono or stereo, interleaved.
// Clips come from WAV files or from generated samples; the audio device uploads them
// to the output lazily, so a clip outlives any device and survives a device change.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Resources.h"

namespace engine {

class AudioClip {
 public:
  // Samples are interleaved frames of `channels` values (1 or 2).
  AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

  // Converts float samples in [-1, 1] (values outside are clipped).
  static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                std::span<const float> samples);

  // Parses a RIFF/WAVE file held in memory: PCM 8 or 16 bit, mono or stereo.
  // On failure returns null, logs a warning naming the clip, and fills *error when given.
  static std::shared_ptr<AudioClip> LoadWav(std::span<const std::uint8_t> bytes, std::string name = "",
                                            std::string* error = nullptr);
  static std::shared_ptr<AudioClip> LoadWavFile(const std::string& path, std::string* error = nullptr);

  // The clip as a 16-bit PCM WAV file.
  std::vector<std::uint8_t> EncodeWav() const;
  // False (and a logged error) when the file cannot be written.
  bool SaveWavFile(const std::string& path) const;

  const std::string& name() const { return name_; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  int frames() const { return static_cast<int>(samples_.size() / static_cast<size_t>(channels_)); }
  // Length in seconds at pitch 1.
  float length() const { return static_cast<float>(frames()) / static_cast<float>(sampleRate_); }
  std::span<const std::int16_t> samples() const { return samples_; }
  // Unique for the life of the program; the device keys its uploaded copies by it.
  std::uint64_t id() const { return id_; }

 private:
  std::string name_;
  int sampleRate_;
  int channels_;
  std::vector<std::int16_t> samples_;
  std::uint64_t id_;
};

// The parser behind LoadWav, for callers that want the message without a log line.
struct WavParseResult {
  std::shared_ptr<AudioClip> clip;  // null on failure
  std::string error;                // empty on success
};
WavParseResult ParseWav(std::span<const std::uint8_t> bytes, std::string name);

// Clips load by resource path from WAV files.
template <>
struct AssetLoader<AudioClip> {
  static constexpr std::string_view kFolder = "";
  static constexpr std::array<std::string_view, 1> kExtensions = {".wav"};
  static std::shared_ptr<AudioClip> Load(const std::filesystem::path& file, const std::string& displayName,
                                         std::string* whyNot);
};

}  // namespace engine
