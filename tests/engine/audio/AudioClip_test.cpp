// WAV reading: every chunk size is checked against the buffer; bad files give a clear error.
#include "engine/audio/AudioClip.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Log.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Overwrites four bytes in place, lowest byte first, as RIFF stores numbers: 1000 (0x3E8) becomes
// E8 03 00 00. The indexing is unchecked, so at + 4 must not pass the end of b.
void Put32(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = std::uint8_t(v >> (8 * i));
}
void Put16(Bytes& b, size_t at, std::uint16_t v) {
  b[at] = std::uint8_t(v);
  b[at + 1] = std::uint8_t(v >> 8);
}
// The size is written as given and not taken from body, so a test can declare 3 bytes and still
// supply a fourth as padding. No pad byte is added here.
void Append(Bytes& b, const char* tag, std::uint32_t size, const Bytes& body) {
  b.insert(b.end(), tag, tag + 4);
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(size >> (8 * i)));
  b.insert(b.end(), body.begin(), body.end());
}
// The RIFF size leaves out the 8 bytes of tag and size before it, so a 52-byte file stores 44.
// Call it after the last Append, and on at least 8 bytes, or the subtraction wraps.
void FixRiffSize(Bytes& b) { Put32(b, 4, std::uint32_t(b.size() - 8)); }

// Byte rate and block align are derived from the other fields, so the result is consistent until a
// test patches it: 44100 Hz, 2 channels and 16 bits give 176400 bytes per second and 4 bytes per
// frame.
Bytes FmtBody(std::uint16_t format, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes f(16);
  Put16(f, 0, format);
  Put16(f, 2, channels);
  Put32(f, 4, rate);
  Put32(f, 8, rate * channels * bits / 8);
  Put16(f, 12, std::uint16_t(channels * bits / 8));
  Put16(f, 14, bits);
  return f;
}

// A well-formed file: RIFF header, fmt chunk, then the data chunk.
Bytes Wav(std::uint16_t channels, std::uint16_t bits, const Bytes& data, std::uint32_t rate = 22050) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Append(b, "fmt ", 16, FmtBody(1, channels, rate, bits));
  Append(b, "data", std::uint32_t(data.size()), data);
  FixRiffSize(b);
  return b;
}

const Bytes kPcm16 = {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x40};  // 0, 32767, -32768, 16384
// The RIFF header takes 12 bytes and the fmt chunk 8 + 16, which puts data at 36. From a chunk's
// start, +4 reaches its size and +8 its body.
constexpr size_t kFmtAt = 12, kDataAt = 36;                             // chunk headers in Wav()

// 8-bit samples are unsigned around 128 and are expected as (v - 128) << 8, so 255 gives 32512 and
// 0 gives -32768. Stereo stays interleaved: the same four values make 4 mono frames or 2 stereo
// ones.
TEST(AudioClipWav, ReadsPcmLayouts) {
  struct Case {
    const char* name;
    Bytes file;
    int channels, rate, frames;
    std::vector<std::int16_t> samples;
  } cases[] = {
      {"mono 16-bit", Wav(1, 16, kPcm16), 1, 22050, 4, {0, 32767, -32768, 16384}},
      {"stereo 16-bit", Wav(2, 16, kPcm16, 44100), 2, 44100, 2, {0, 32767, -32768, 16384}},
      {"mono 8-bit", Wav(1, 8, {128, 255, 0, 192}), 1, 22050, 4, {0, 127 << 8, -32768, 64 << 8}},
      {"stereo 8-bit", Wav(2, 8, {128, 0}, 8000), 2, 8000, 1, {0, -32768}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::WavParseResult r = engine::ParseWav(c.file, c.name);
    // Leaves the test before a null clip is dereferenced, and prints the parser's reason.
    ASSERT_TRUE(r.clip) << r.error;
    EXPECT_EQ(r.clip->channels(), c.channels);
    EXPECT_EQ(r.clip->sampleRate(), c.rate);
    EXPECT_EQ(r.clip->frames(), c.frames);
    EXPECT_EQ(std::vector<std::int16_t>(r.clip->samples().begin(), r.clip->samples().end()), c.samples);
    EXPECT_EQ(r.clip->name(), c.name);
  }
}

TEST(AudioClipWav, SkipsOtherChunksAndPadBytes) {
  Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  // Counting the pad byte, the next chunk starts at 12 + 8 + 4 = 24; a reader that skipped only
  // the declared 3 bytes would look for it at 23.
  Append(b, "LIST", 3, {'a', 'b', 'c', 0});  // odd size: one pad byte follows
  Append(b, "fmt ", 16, FmtBody(1, 1, 11025, 16));
  Append(b, "cue ", 2, {1, 2});
  Append(b, "data", 4, {1, 0, 2, 0});
  Append(b, "junk", 1, {9});  // odd chunk at the very end without its pad byte
  FixRiffSize(b);
  engine::WavParseResult r = engine::ParseWav(b, "chunks");
  ASSERT_TRUE(r.clip) << r.error;
  EXPECT_EQ(r.clip->frames(), 2);
  EXPECT_EQ(r.clip->samples()[1], 2);

  // The extensible header with a PCM sub-format reads like plain PCM.
  Bytes ext = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  Bytes fmt = FmtBody(0xFFFE, 2, 48000, 16);
  // The added bytes are zero, so the extension's valid-bits and channel-mask fields stay 0 and the
  // file must still load.
  fmt.resize(40);
  // Length of the extension after this field: 40 - 18 = 22.
  Put16(fmt, 16, 22);
  Put16(fmt, 24, 1);  // sub-format GUID begins with the PCM tag
  Append(ext, "fmt ", 40, fmt);
  Append(ext, "data", 4, {0, 0, 0, 0});
  FixRiffSize(ext);
  r = engine::ParseWav(ext, "extensible");
  ASSERT_TRUE(r.clip) << r.error;
  EXPECT_EQ(r.clip->channels(), 2);
}

// Messages are compared whole, so a case with two faults also fixes which check comes first.
TEST(AudioClipWav, MalformedFilesGiveClearErrors) {
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    std::string error;
  } cases[] = {
      {"empty", [] { return Bytes{}; }, "file is 0 bytes, too short for a RIFF header"},
      {"header cut short", [] { return Bytes{'R', 'I', 'F', 'F', 4, 0}; },
       "file is 6 bytes, too short for a RIFF header"},
      {"not RIFF",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         b[0] = 'X';
         return b;
       },
       "not a RIFF file"},
      {"not WAVE",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         b[8] = 'A';
         return b;
       },
       "RIFF file is not WAVE"},
      {"file truncated inside the data",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         // The RIFF size is deliberately left stale: it still says 44 + 8 = 52 while 49 bytes
         // exist. This must be reported before the data chunk's own shortfall.
         b.resize(b.size() - 3);
         return b;
       },
       "truncated: RIFF header says 52 bytes, file has 49"},
      {"data chunk larger than the file",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         // The data body starts at 44, so 52 - 44 = 8 bytes remain. The RIFF size still matches
         // the file, which lets parsing get as far as this chunk.
         Put32(b, kDataAt + 4, 1000);
         return b;
       },
       "chunk 'data' at byte 36 claims 1000 bytes but only 8 remain"},
      {"chunk size near 4 GiB",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         // Added to the body offset 20 in 32 bits, this size would wrap round to 4 and seem to
         // fit. The size has to be compared with the 32 bytes that remain.
         Put32(b, kFmtAt + 4, 0xFFFFFFF0u);
         return b;
       },
       "chunk 'fmt ' at byte 12 claims 4294967280 bytes but only 32 remain"},
      {"chunk header cut short",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         b.insert(b.end(), {'L', 'I', 'S'});
         // Makes the RIFF size cover the three stray bytes; they are then read as the start of a
         // chunk, too short for its 8-byte header.
         FixRiffSize(b);
         return b;
       },
       "truncated chunk header at byte 52"},
      {"fmt chunk too short",
       [] {
         Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
         // Parentheses matter: eight bytes of value 1, where braces would make the two bytes 8 and
         // 1.
         Append(b, "fmt ", 8, Bytes(8, 1));
         FixRiffSize(b);
         return b;
       },
       "fmt chunk is 8 bytes, needs at least 16"},
      {"float samples",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         Put16(b, kFmtAt + 8, 3);
         return b;
       },
       "format 3 is not PCM (only 8- and 16-bit PCM is read)"},
      {"24-bit samples",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         // Block align stays 2, which no longer suits 24 bits, so the bit depth must be rejected
         // before block align is compared.
         Put16(b, kFmtAt + 8 + 14, 24);
         return b;
       },
       "24-bit samples (only 8 and 16)"},
      {"six channels",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         // Block align is stale here too (2, where six channels need 12), and the channel count
         // must be the fault reported.
         Put16(b, kFmtAt + 8 + 2, 6);
         return b;
       },
       "6 channels (only mono and stereo)"},
      {"zero sample rate", [] { return Wav(1, 16, kPcm16, 0); }, "sample rate 0 Hz is out of range"},
      {"block align disagrees",
       [] {
         Bytes b = Wav(1, 16, kPcm16);
         // One 16-bit channel needs 2 bytes per frame.
         Put16(b, kFmtAt + 8 + 12, 4);
         return b;
       },
       "block align 4 does not match 1 channels of 16 bits"},
      {"no fmt chunk",
       [] {
         Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
         Append(b, "LIST", 2, {0, 0});
         FixRiffSize(b);
         return b;
       },
       "no fmt chunk"},
      {"no data chunk",
       [] {
         Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
         Append(b, "fmt ", 16, FmtBody(1, 1, 8000, 16));
         FixRiffSize(b);
         return b;
       },
       "no data chunk"},
      {"data before fmt",
       [] {
         Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
         Append(b, "data", 2, {0, 0});
         Append(b, "fmt ", 16, FmtBody(1, 1, 8000, 16));
         FixRiffSize(b);
         return b;
       },
       "data chunk comes before the fmt chunk"},
      {"partial frame",
       [] {
         // Two 16-bit channels make 4-byte frames, so 6 bytes hold one and a half.
         return Wav(2, 16, {1, 2, 3, 4, 5, 6});
       },
       "data chunk of 6 bytes is not a whole number of 4-byte frames"},
      {"empty data", [] { return Wav(1, 16, {}); }, "data chunk holds no samples"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The exact-size copy lets the sanitizer catch any read past the end.
    const Bytes file = c.make();
    std::vector<std::uint8_t> exact(file.begin(), file.end());
    engine::WavParseResult r = engine::ParseWav(exact, c.name);
    EXPECT_FALSE(r.clip);
    EXPECT_EQ(r.error, c.error);
  }
}

// The caller's error string gets the bare reason; the log line adds the clip name around it.
TEST(AudioClipWav, LoadLogsOneWarningNamingTheClip) {
  core::LogCapture log;
  std::string error;
  EXPECT_FALSE(engine::AudioClip::LoadWav(Bytes{'R', 'I', 'F', 'F'}, "Sounds/Broken", &error));
  EXPECT_EQ(error, "file is 4 bytes, too short for a RIFF header");
  // Guards the indexing below, and runs before the second load so that anything logged there is
  // not counted.
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].level, core::LogLevel::Warning);
  EXPECT_EQ(log.Lines()[0].message,
            "Audio: cannot read WAV \"Sounds/Broken\": file is 4 bytes, too short for a RIFF header");
  EXPECT_FALSE(engine::AudioClip::LoadWavFile("/nonexistent/clip.wav", &error));
  EXPECT_EQ(error, "cannot open the file");
}

TEST(AudioClipWav, SavedClipReadsBackTheSame) {
  const std::vector<float> samples = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f};  // 2.0 clips to full scale
  auto clip = engine::AudioClip::FromSamples("round trip", 32000, 2, samples);
  EXPECT_EQ(clip->frames(), 3);
  EXPECT_FLOAT_EQ(clip->length(), 3.0f / 32000.0f);
  // The process id keeps test processes running at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("varokett_clip_" + std::to_string(::getpid()) + ".wav");
  ASSERT_TRUE(clip->SaveWavFile(path.string()));
  auto back = engine::AudioClip::LoadWavFile(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels(), 2);
  EXPECT_EQ(back->sampleRate(), 32000);
  // Full scale is 32767 on both sides, so -1.0 gives -32767, not -32768. Halves round away from
  // zero: 0.5 * 32767 = 16383.5 becomes 16384.
  EXPECT_EQ(std::vector<std::int16_t>(back->samples().begin(), back->samples().end()),
            (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32767, 32767}));
}

}  // namespace
