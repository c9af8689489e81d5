/*
 * Turns WAV bytes or float samples into clips of interleaved 16-bit PCM, and writes clips back out
 * as WAV. Loading runs through ParseWav, which walks the RIFF chunks, has ReadFormat check the
 * format and DecodeSamples convert the data, and hands any fault back as text without logging it.
 * LoadWavFile reads a file and passes it to LoadWav, which adds a warning in the log, while the
 * asset loader calls the parser directly and builds its own message. Sizes are checked before
 * bytes are read, since the small read helpers do no checking themselves.
 */
#include "engine/audio/AudioClip.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <fstream>
#include <iterator>

#include "core/Log.h"

namespace engine {

namespace {

// Ids start at 1. Relaxed order is enough because only the uniqueness of the number matters; no
// other memory is published through the counter.
std::uint64_t NextClipId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

// Little-endian reads from a span whose bounds every caller has checked.
std::uint32_t ReadU32(std::span<const std::uint8_t> b, size_t at) {
  // Each byte is widened before its shift, because a plain byte promotes to signed int and a top
  // byte of 0x80 or more would reach the sign bit. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t ReadU16(std::span<const std::uint8_t> b, size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
bool TagIs(std::span<const std::uint8_t> b, size_t at, const char (&tag)[5]) {
  // The array type has five elements because of the literal's terminating zero; only the first
  // four take part.
  return std::equal(tag, tag + 4, b.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t x) { return static_cast<std::uint8_t>(c) == x; });
}
std::string TagText(std::span<const std::uint8_t> b, size_t at) {
  std::string tag;
  for (size_t i = 0; i < 4; ++i) {
    const char c = static_cast<char>(b[at + i]);
    // Unprintable bytes become '?', so any tag can be shown in an error message. Neither "fmt "
    // nor "data" contains '?', so comparing the result with them stays exact.
    tag += (c >= 32 && c < 127) ? c : '?';
  }
  return tag;
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Shifting out the low byte first gives little-endian output whatever the byte order of the
  // host.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

// Filled by ReadFormat, which stores fields before it has checked them all, so the values count
// only once it has returned an empty string.
struct WavFormat {
  int channels = 0;
  int sampleRate = 0;
  int bits = 0;
  int blockAlign = 0;
};

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr int kMaxSampleRate = 384000;

// Empty string when the fmt chunk describes something we can play.
std::string ReadFormat(std::span<const std::uint8_t> chunk, WavFormat& format) {
  // The fields read below end at byte 15, hence the minimum of 16.
  if (chunk.size() < 16) return fmt::format("fmt chunk is {} bytes, needs at least 16", chunk.size());
  std::uint16_t tag = ReadU16(chunk, 0);
  if (tag == kFormatExtensible) {
    // WAVE_FORMAT_EXTENSIBLE keeps the real format in the first two bytes of its sub-format GUID.
    if (chunk.size() < 40) return fmt::format("extensible fmt chunk is {} bytes, needs 40", chunk.size());
    tag = ReadU16(chunk, 24);
  }
  if (tag != kFormatPcm) return fmt::format("format {} is not PCM (only 8- and 16-bit PCM is read)", tag);
  format.channels = ReadU16(chunk, 2);
  const std::uint32_t rate = ReadU32(chunk, 4);
  format.blockAlign = ReadU16(chunk, 12);
  format.bits = ReadU16(chunk, 14);
  if (format.channels != 1 && format.channels != 2)
    return fmt::format("{} channels (only mono and stereo)", format.channels);
  if (format.bits != 8 && format.bits != 16) return fmt::format("{}-bit samples (only 8 and 16)", format.bits);
  // The range is checked while the rate is still unsigned; a huge value cast to int first could
  // turn negative.
  if (rate == 0 || rate > kMaxSampleRate) return fmt::format("sample rate {} Hz is out of range", rate);
  format.sampleRate = static_cast<int>(rate);
  // Bytes per frame: 16-bit stereo gives 2 * 16 / 8 = 4, 8-bit mono gives 1.
  const int expectedAlign = format.channels * format.bits / 8;
  if (format.blockAlign != expectedAlign) {
    return fmt::format("block align {} does not match {} channels of {} bits", format.blockAlign, format.channels,
                       format.bits);
  }
  return {};
}

std::vector<std::int16_t> DecodeSamples(std::span<const std::uint8_t> data, const WavFormat& format) {
  std::vector<std::int16_t> samples;
  if (format.bits == 8) {
    // 8-bit WAV is unsigned with 128 as silence.
    samples.reserve(data.size());
    // Scales to the 16-bit range: 0 becomes -32768, 128 becomes 0 and 255 becomes 127 * 256 =
    // 32512.
    for (std::uint8_t b : data) samples.push_back(static_cast<std::int16_t>((static_cast<int>(b) - 128) << 8));
  } else {
    samples.reserve(data.size() / 2);
    for (size_t i = 0; i + 1 < data.size(); i += 2) samples.push_back(static_cast<std::int16_t>(ReadU16(data, i)));
  }
  return samples;
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate),
      channels_(channels),
      samples_(std::move(samples)),
      id_(NextClipId()) {
  assert(sampleRate > 0 && (channels == 1 || channels == 2) && "AudioClip needs a positive rate and 1 or 2 channels");
  // Where asserts are compiled out, bad arguments are replaced instead, so frames() and length()
  // do not divide by zero.
  if (sampleRate_ <= 0) sampleRate_ = 44100;
  if (channels_ != 1 && channels_ != 2) channels_ = 1;
  // Drops a trailing partial frame: 5 stereo samples become 4. This has to follow the channel
  // correction above, as zero channels would make the remainder undefined.
  samples_.resize(samples_.size() - samples_.size() % static_cast<size_t>(channels_));
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::span<const float> samples) {
  std::vector<std::int16_t> pcm;
  pcm.reserve(samples.size());
  for (float s : samples) {
    // The finite test comes first because clamp would let a NaN through to the integer conversion.
    // Infinities become silence too, not full scale.
    const float clipped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
    // Scaling by 32767 keeps +1.0 within 16 bits; -1.0 becomes -32767 and 0.5 rounds to 16384.
    pcm.push_back(static_cast<std::int16_t>(std::lround(clipped * 32767.0f)));
  }
  return std::make_shared<AudioClip>(std::move(name), sampleRate, channels, std::move(pcm));
}

WavParseResult ParseWav(std::span<const std::uint8_t> bytes, std::string name) {
  auto fail = [](std::string message) { return WavParseResult{nullptr, std::move(message)}; };
  if (bytes.size() < 12) return fail(fmt::format("file is {} bytes, too short for a RIFF header", bytes.size()));
  if (!TagIs(bytes, 0, "RIFF")) return fail("not a RIFF file");
  if (!TagIs(bytes, 8, "WAVE")) return fail("RIFF file is not WAVE");
  // The RIFF size counts everything after its own 8-byte header.
  const std::uint64_t riffEnd = static_cast<std::uint64_t>(ReadU32(bytes, 4)) + 8;
  // The sum is made in 64 bits so that a size near the 32-bit limit cannot wrap to a small one.
  if (riffEnd > bytes.size()) {
    return fail(fmt::format("truncated: RIFF header says {} bytes, file has {}", riffEnd, bytes.size()));
  }
  // Bytes after the RIFF end are ignored. A header size below 4 gives a body shorter than 12
  // bytes, so the loop never runs and the result is "no fmt chunk".
  const auto body = bytes.first(static_cast<size_t>(riffEnd));

  WavFormat format;
  bool haveFormat = false;
  std::span<const std::uint8_t> data;
  bool haveData = false;
  size_t at = 12;
  while (at < body.size()) {
    if (body.size() - at < 8) return fail(fmt::format("truncated chunk header at byte {}", at));
    const std::string tag = TagText(body, at);
    const std::uint64_t size = ReadU32(body, at + 4);
    const size_t start = at + 8;
    // Compared with what remains instead of adding size to start. The header check above
    // guarantees start is within the body, so the subtraction cannot wrap.
    if (size > body.size() - start) {
      return fail(
          fmt::format("chunk '{}' at byte {} claims {} bytes but only {} remain", tag, at, size, body.size() - start));
    }
    const auto chunk = body.subspan(start, static_cast<size_t>(size));
    if (tag == "fmt ") {
      if (haveFormat) return fail("more than one fmt chunk");
      if (std::string problem = ReadFormat(chunk, format); !problem.empty()) return fail(std::move(problem));
      haveFormat = true;
    } else if (tag == "data") {
      // Chunks with other tags are skipped, but fmt must precede data.
      if (!haveFormat) return fail("data chunk comes before the fmt chunk");
      if (haveData) return fail("more than one data chunk");
      data = chunk;
      haveData = true;
    }
    // Chunks are padded to an even size; a missing pad byte at the very end is tolerated.
    at = start + static_cast<size_t>(size) + (size & 1);
  }
  if (!haveFormat) return fail("no fmt chunk");
  if (!haveData) return fail("no data chunk");
  // ReadFormat has ensured a nonzero block align. For 16-bit stereo, 6 bytes leave half a frame
  // and are refused.
  if (data.size() % static_cast<size_t>(format.blockAlign) != 0) {
    return fail(
        fmt::format("data chunk of {} bytes is not a whole number of {}-byte frames", data.size(), format.blockAlign));
  }
  // Zero bytes pass the whole-frame test above, so emptiness needs its own check.
  if (data.empty()) return fail("data chunk holds no samples");
  auto clip =
      std::make_shared<AudioClip>(std::move(name), format.sampleRate, format.channels, DecodeSamples(data, format));
  return WavParseResult{std::move(clip), {}};
}

std::shared_ptr<AudioClip> AudioClip::LoadWav(std::span<const std::uint8_t> bytes, std::string name,
                                              std::string* error) {
  // The name is moved into the parser, so a copy is kept for the warning.
  const std::string shownName = name;
  WavParseResult result = ParseWav(bytes, std::move(name));
  if (!result.clip) core::Log::Warning(fmt::format("Audio: cannot read WAV \"{}\": {}", shownName, result.error));
  // Written on success as well, which clears an old message in the caller's string.
  if (error != nullptr) *error = result.error;
  return std::move(result.clip);
}

std::shared_ptr<AudioClip> AudioClip::LoadWavFile(const std::string& path, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    const std::string message = "cannot open the file";
    core::Log::Warning(fmt::format("Audio: cannot read WAV \"{}\": {}", path, message));
    if (error != nullptr) *error = message;
    return nullptr;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The path doubles as the clip's name.
  return LoadWav(bytes, path, error);
}

std::vector<std::uint8_t> AudioClip::EncodeWav() const {
  const auto dataBytes = static_cast<std::uint32_t>(samples_.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // The header takes 44 bytes, and the RIFF size leaves out its own first 8, hence 36 plus the
  // data.
  PutU32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, 16);
  PutU16(out, kFormatPcm);
  PutU16(out, static_cast<std::uint16_t>(channels_));
  PutU32(out, static_cast<std::uint32_t>(sampleRate_));
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  PutU32(out, static_cast<std::uint32_t>(sampleRate_ * channels_ * 2));
  PutU16(out, static_cast<std::uint16_t>(channels_ * 2));
  PutU16(out, 16);
  PutTag(out, "data");
  PutU32(out, dataBytes);
  // Two bytes per sample keep the data chunk even, so no pad byte is needed.
  for (std::int16_t s : samples_) PutU16(out, static_cast<std::uint16_t>(s));
  return out;
}

bool AudioClip::SaveWavFile(const std::string& path) const {
  const std::vector<std::uint8_t> bytes = EncodeWav();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  // Tested after close, so that a failure met while flushing the last bytes counts too. A failed
  // open also ends here, because the stream stays in its failed state.
  if (!file) {
    core::Log::Error(fmt::format("Audio: cannot write WAV \"{}\"", path));
    return false;
  }
  return true;
}

std::shared_ptr<AudioClip> AssetLoader<AudioClip>::Load(const std::filesystem::path& file,
                                                        const std::string& displayName, std::string* whyNot) {
  // Parsed here rather than through the clip's own loader, so the fault is told once, as the resource's.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *whyNot = displayName + ": cannot be opened";
    return nullptr;
  }
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavParseResult parsed = ParseWav(bytes, file.string());
  // whyNot must point to a string; it is written only on failure.
  if (!parsed.clip) *whyNot = displayName + ": " + parsed.error;
  return std::move(parsed.clip);
}

}  // namespace engine
