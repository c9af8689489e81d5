// Replay files: a recorded race survives the round trip within the stated error at a
// quarter of the memory, and a damaged, cut, foreign or future file is refused in words.
#include "replay/ReplayFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/Random.h"
#include "data/Utility.h"
#include "data/UtilityData.h"
#include "engine/data/SceneLoader.h"
#include "engine/testing/TestWorld.h"
#include "mode/Autopilot.h"
#include "race/RaceManager.h"
#include "replay/ReplayBase.h"
#include "replay/ReplayStore.h"
#include "support/TempStore.h"

namespace {

using core::Quat;
using core::Vec3;
using game::ReplayPose;
using game::ReplayRecord;

constexpr float kMaxPositionError = 0.001f;  // m
constexpr float kMaxAngleError = 0.05f;      // degrees

// The angle of the turn from a to b, well conditioned near zero (acos of a float dot
// product near 1 is off by hundredths of a degree by itself).
float AngleDegrees(Quat a, Quat b) {
  const glm::dquat r = glm::conjugate(glm::dquat(glm::normalize(a))) * glm::dquat(glm::normalize(b));
  const double sine = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return static_cast<float>(glm::degrees(2.0 * std::atan2(sine, std::fabs(r.w))));
}

// Largest errors of `got` against `want`, over every car, sample, body and wheel.
struct Errors {
  float position = 0.0f;
  float angle = 0.0f;
};

Errors Compare(const ReplayRecord& want, const ReplayRecord& got) {
  Errors e;
  EXPECT_EQ(got.cars.size(), want.cars.size());
  for (size_t c = 0; c < want.cars.size() && c < got.cars.size(); ++c) {
    EXPECT_EQ(got.cars[c].name, want.cars[c].name);
    EXPECT_EQ(got.cars[c].tag, want.cars[c].tag);
    EXPECT_EQ(got.cars[c].carId, want.cars[c].carId);
    EXPECT_EQ(got.cars[c].poses.size(), want.cars[c].poses.size());
    for (size_t i = 0; i < want.cars[c].poses.size() && i < got.cars[c].poses.size(); ++i) {
      const ReplayPose& a = want.cars[c].poses[i];
      const ReplayPose& b = got.cars[c].poses[i];
      e.position = std::max(e.position, glm::length(a.pos - b.pos));
      e.angle = std::max(e.angle, AngleDegrees(a.rot, b.rot));
      for (int k = 0; k < 4; ++k) e.angle = std::max(e.angle, AngleDegrees(a.wheels[k], b.wheels[k]));
    }
  }
  return e;
}

// A car that drives, spins its wheels fast, rolls over and is once turned round at once.
ReplayRecord Synthetic(int samples = 600) {
  ReplayRecord r;
  r.scene = "TracksRacing";
  r.track = 2;
  r.raceType = 4;
  r.laps = 3;
  r.difficulty = 1;
  for (int c = 0; c < 2; ++c) {
    game::ReplayCarRecord car;
    car.name = c == 0 ? "你" : "李娜";
    car.tag = c == 0 ? "Player" : "Opponent";
    car.carId = 3 + c;
    for (int i = 0; i < samples; ++i) {
      const float t = static_cast<float>(i) * 0.02f;
      ReplayPose p;
      p.pos = Vec3(400.0f * std::sin(t * 0.3f) + c, 0.4f + 0.05f * std::sin(t * 9.0f), -350.0f + 40.0f * t);
      Vec3 euler(5.0f * std::sin(t), 30.0f * t, c == 1 ? 120.0f * t : 0.0f);
      if (i >= samples / 2) euler.y += 180.0f;  // a respawn turns the car round
      p.rot = core::Euler(euler);
      for (int k = 0; k < 4; ++k) {
        const float spin = 2000.0f * t * t / (1.0f + t);  // degrees: a wheel speeding up to ~30 turns a second
        const float steer = k < 2 ? 25.0f * std::sin(t * 2.0f) : 0.0f;
        p.wheels[k] = p.rot * core::Euler(Vec3(spin, steer, 0.0f));
      }
      car.poses.push_back(p);
    }
    // Two dents: one as the vertex it left, one as the contact that made it (two points on
    // two meshes).
    game::ReplayDentRecord kept;
    kept.sample = static_cast<std::uint32_t>(samples / 3);
    kept.changes = {{0, 17, Vec3(0.1f, 0.2f, 0.3f), Vec3(0, 1, 0)}, {1, 4, Vec3(-1.5f, 0.25f, 2.0f), Vec3(0, 0, 1)}};
    car.dents.push_back(kept);
    game::ReplayDentRecord made;
    made.sample = static_cast<std::uint32_t>(samples / 2);
    made.byContact = true;
    made.contact.strength = 0.004f;
    made.contact.random.words = {0x9E3779B9u, 7u, 0xFFFFFFFFu, 12345u + static_cast<std::uint32_t>(c)};
    made.contact.contacts = 2;
    made.contact.meshes = {0, 3};
    made.contact.points = {Vec3(1.0f, 0.5f, -0.25f), Vec3(1.1f, 0.5f, -0.2f), Vec3(0.3f, 0.9f, 1.7f),
                           Vec3(0.31f, 0.88f, 1.69f)};
    made.contact.pushes = {Vec3(-1, 0, 0), Vec3(-0.9f, 0.1f, 0), Vec3(0, 0, -1), Vec3(0.01f, 0, -0.99f)};
    car.dents.push_back(made);
    r.cars.push_back(std::move(car));
  }
  return r;
}

TEST(ReplayFile, PosesComeBackWithinAMillimetreAndAFewHundredthsOfADegree) {
  const ReplayRecord want = Synthetic();
  const auto read = game::DecodeReplay(game::EncodeReplay(want));
  ASSERT_TRUE(read.record) << read.error;
  const ReplayRecord& got = *read.record;
  EXPECT_EQ(got.scene, want.scene);
  EXPECT_EQ(got.track, 2);
  EXPECT_EQ(got.raceType, 4);
  EXPECT_EQ(got.laps, 3);
  EXPECT_EQ(got.difficulty, 1);
  EXPECT_EQ(got.step, 0.02f);
  const Errors e = Compare(want, got);
  EXPECT_LE(e.position, kMaxPositionError);
  EXPECT_LE(e.angle, kMaxAngleError);
  for (size_t c = 0; c < want.cars.size(); ++c) {
    ASSERT_EQ(got.cars[c].dents.size(), want.cars[c].dents.size());
    for (size_t d = 0; d < want.cars[c].dents.size(); ++d) {
      const auto& a = want.cars[c].dents[d];
      const auto& b = got.cars[c].dents[d];
      EXPECT_EQ(b.sample, a.sample);
      ASSERT_EQ(b.changes.size(), a.changes.size());
      for (size_t k = 0; k < a.changes.size(); ++k) {
        EXPECT_EQ(b.changes[k].mesh, a.changes[k].mesh);
        EXPECT_EQ(b.changes[k].vertex, a.changes[k].vertex);
        EXPECT_EQ(b.changes[k].position, a.changes[k].position) << "dents are kept exactly";
        EXPECT_EQ(b.changes[k].normal, a.changes[k].normal);
      }
      EXPECT_EQ(b.byContact, a.byContact);
      EXPECT_EQ(b.contact.strength, a.contact.strength);
      EXPECT_EQ(b.contact.random.words, a.contact.random.words);
      EXPECT_EQ(b.contact.contacts, a.contact.contacts);
      EXPECT_EQ(b.contact.meshes, a.contact.meshes);
      EXPECT_EQ(b.contact.points, a.contact.points) << "a contact is kept exactly";
      EXPECT_EQ(b.contact.pushes, a.contact.pushes);
    }
  }
}

// The racing scene as the menus leave it, with the computer driving every car.
game::RaceManager* LoadRace(engine::TestWorld& world) {
  game::Utility::I();
  world.scene().Frame(0.0f);
  game::UtilityData::raceTrack = 0;
  game::UtilityData::laps = 1;
  game::UtilityData::difficulty = 0;
  game::UtilityData::raceType = 0;
  core::Random::Seed(2);
  if (!engine::SceneLoader::LoadScene(world.scene(), "TracksRacing")) return nullptr;
  game::EnableAutopilot(world.scene());
  world.scene().Frame(0.02f);
  return game::RaceManager::I();
}

TEST(ReplayFile, ARecordedRaceRoundTripsAtUnderAQuarterOfItsMemory) {
  engine::TestWorld world;
  game::RaceManager* race = LoadRace(world);
  ASSERT_NE(race, nullptr);
  game::ReplayBase* replay = game::ReplayBase::I();
  ASSERT_NE(replay, nullptr);
  replay->saveFinishedEvents = false;
  for (int frame = 0; frame < 12000 && !race->raceCompleted; ++frame) world.Advance(1);
  ASSERT_TRUE(race->raceCompleted) << "the player finished the lap";
  ASSERT_FALSE(replay->capture) << "the race's end ends the capture";
  const ReplayRecord want = replay->ToRecord();
  ASSERT_GE(want.cars.size(), 2u);
  ASSERT_GT(want.sampleCount(), 1000u);

  const testsupport::TempDir scratch;
  const std::filesystem::path file = scratch / "roundtrip.vkreplay";
  ASSERT_TRUE(game::WriteReplayFile(file, want));
  const auto read = game::ReadReplayFile(file);
  ASSERT_TRUE(read.record) << read.error;
  const Errors e = Compare(want, *read.record);
  EXPECT_LE(e.position, kMaxPositionError);
  EXPECT_LE(e.angle, kMaxAngleError);

  // The whole file, dents included, within a quarter of the poses' memory; the poses'
  // share is reported beside it.
  const double fileBytes = static_cast<double>(std::filesystem::file_size(file));
  ReplayRecord posesOnly = want;
  for (game::ReplayCarRecord& car : posesOnly.cars) car.dents.clear();
  ASSERT_TRUE(game::WriteReplayFile(file, posesOnly));
  const double poseFileBytes = static_cast<double>(std::filesystem::file_size(file));
  const double memoryBytes = static_cast<double>(game::ReplayPayloadBytes(want));
  EXPECT_LE(fileBytes, memoryBytes / 4.0);
  const double carSeconds = static_cast<double>(want.cars.size() * want.sampleCount()) * want.step;
  std::printf(
      "replay bytes per car per second: poses %.0f in memory, %.0f in the file; with the dents %.0f in the file; "
      "largest error %.3f mm, %.4f deg\n",
      memoryBytes / carSeconds, poseFileBytes / carSeconds, fileBytes / carSeconds, e.position * 1000.0f, e.angle);
  std::filesystem::remove(file);
}

// ---- damaged files ---------------------------------------------------------------

std::vector<std::uint8_t> Bytes() { return game::EncodeReplay(Synthetic(40)); }

// Sets the version and mends the checksum, as a later game would have written it.
std::vector<std::uint8_t> WithVersion(std::vector<std::uint8_t> b, std::uint16_t version) {
  b[8] = static_cast<std::uint8_t>(version);
  b[9] = static_cast<std::uint8_t>(version >> 8);
  return b;
}

TEST(ReplayFile, EveryCutOfAFileIsRefusedAsCutShort) {
  const std::vector<std::uint8_t> whole = Bytes();
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    const auto read = game::DecodeReplay(cut);
    ASSERT_FALSE(read.record) << n;
    if (n >= 18) {
      EXPECT_NE(read.error.find("cut short"), std::string::npos) << n << ": " << read.error;
    }
  }
}

TEST(ReplayFile, AnyChangedByteIsRefusedAsDamaged) {
  const std::vector<std::uint8_t> whole = Bytes();
  for (size_t i = 18; i < whole.size(); ++i) {
    std::vector<std::uint8_t> b = whole;
    b[i] ^= 0x5A;
    const auto read = game::DecodeReplay(b);
    ASSERT_FALSE(read.record) << i;
    EXPECT_NE(read.error.find("damaged"), std::string::npos) << i << ": " << read.error;
  }
}

TEST(ReplayFile, ForeignAndFutureFilesSayWhatTheyAre) {
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  EXPECT_EQ(game::DecodeReplay(png).error, "it is not a Varokett replay");
  EXPECT_EQ(game::DecodeReplay({}).error, "it is not a Varokett replay");
  const auto future = game::DecodeReplay(WithVersion(Bytes(), 7));
  ASSERT_FALSE(future.record);
  EXPECT_NE(future.error.find("newer version"), std::string::npos) << future.error;
  EXPECT_NE(future.error.find("format 7"), std::string::npos) << future.error;
}

// Rewrites the last four bytes as the CRC-32 of everything before them.
void MendChecksum(std::vector<std::uint8_t>& b) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i + 4 < b.size(); ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  std::memcpy(b.data() + b.size() - 4, &crc, 4);
}

TEST(ReplayFile, AFormatOneFileWithoutDentsStillReads) {
  ReplayRecord r = Synthetic(30);
  r.cars.resize(1);
  r.cars[0].dents.clear();
  std::vector<std::uint8_t> b = game::EncodeReplay(r);
  // Format 1 is format 2 without the dent streams: here the last one, an empty list
  // (its length 1 and the count 0), just before the checksum.
  b.erase(b.end() - 9, b.end() - 4);
  b = WithVersion(b, 1);
  std::uint32_t body = 0;
  std::memcpy(&body, b.data() + 10, 4);
  body -= 5;
  std::memcpy(b.data() + 10, &body, 4);
  MendChecksum(b);
  const auto read = game::DecodeReplay(b);
  ASSERT_TRUE(read.record) << read.error;
  const Errors e = Compare(r, *read.record);
  EXPECT_LE(e.position, kMaxPositionError);
  EXPECT_TRUE(read.record->cars[0].dents.empty());
}

TEST(ReplayFile, AFormatTwoFileReadsItsDentsAsTheVerticesTheyMoved) {
  ReplayRecord r = Synthetic(30);
  r.cars.resize(1);
  r.cars[0].dents.resize(1);
  r.cars[0].dents[0].sample = 10;
  r.cars[0].dents[0].changes.resize(1);
  std::vector<std::uint8_t> b = game::EncodeReplay(r);
  // Format 2 wrote a dent without its kind byte: the dent stream here is its count, the
  // sample, the kind, the change count, mesh and vertex (a byte each) and six floats.
  const size_t streamBytes = 6 + 24;
  const size_t streamAt = b.size() - 4 - streamBytes;
  ASSERT_EQ(b[streamAt + 2], 0u) << "a dent of vertices";
  b.erase(b.begin() + static_cast<std::ptrdiff_t>(streamAt + 2));
  const auto shorten = [&](size_t at) {
    std::uint32_t n = 0;
    std::memcpy(&n, b.data() + at, 4);
    --n;
    std::memcpy(b.data() + at, &n, 4);
  };
  shorten(streamAt - 4);
  shorten(10);
  b = WithVersion(b, 2);
  MendChecksum(b);
  const auto read = game::DecodeReplay(b);
  ASSERT_TRUE(read.record) << read.error;
  ASSERT_EQ(read.record->cars[0].dents.size(), 1u);
  const game::ReplayDentRecord& d = read.record->cars[0].dents[0];
  EXPECT_EQ(d.sample, 10u);
  EXPECT_FALSE(d.byContact);
  ASSERT_EQ(d.changes.size(), 1u);
  EXPECT_EQ(d.changes[0].vertex, 17u);
  EXPECT_EQ(d.changes[0].position, Vec3(0.1f, 0.2f, 0.3f));
}

// A body whose checksum is right but whose counts lie: refused before anything is built.
TEST(ReplayFile, CountsTheBytesCannotHoldAreRefused) {
  ReplayRecord r = Synthetic(10);
  std::vector<std::uint8_t> b = game::EncodeReplay(r);
  // The sample count sits after the scene name and five numbers and the car count.
  const size_t at = 14 + 4 + r.scene.size() + 5 * 4 + 4;
  b[at] = b[at + 1] = b[at + 2] = 0xFF;
  b[at + 3] = 0x7F;
  MendChecksum(b);
  const auto read = game::DecodeReplay(b);
  ASSERT_FALSE(read.record);
  EXPECT_NE(read.error.find("more samples than it holds"), std::string::npos) << read.error;

  // Dent counts so large that the bytes they need come out small when multiplied.
  struct Case {
    std::vector<std::uint8_t> dents;  // the car's dent stream
    const char* error;
  };
  const auto varint = [](std::uint64_t v) {
    std::vector<std::uint8_t> out;
    for (; v >= 0x80u; v >>= 7) out.push_back(static_cast<std::uint8_t>(v | 0x80u));
    out.push_back(static_cast<std::uint8_t>(v));
    return out;
  };
  // One dent at sample 0 of moved vertices, 2^64 / 26 of them.
  std::vector<std::uint8_t> manyChanges = {1, 0, 0};
  for (std::uint8_t v : varint((~std::uint64_t{0}) / 26 + 1)) manyChanges.push_back(v);
  manyChanges.resize(manyChanges.size() + 40);
  std::vector<std::uint8_t> manyDents = varint(std::uint64_t{1} << 63);
  manyDents.resize(manyDents.size() + 4);
  // A dent at sample 5 moving no vertex, and one a step of 2^64 - 3 later: the sum wraps round to 2.
  std::vector<std::uint8_t> wrappingStep = {2, 5, 0, 0};
  for (std::uint8_t v : varint(~std::uint64_t{0} - 2)) wrappingStep.push_back(v);
  wrappingStep.insert(wrappingStep.end(), {0, 0});
  // A contact dent on mesh 3 and then, a step of 2^64 - 1 later, on mesh 2.
  std::vector<std::uint8_t> wrappingMesh = {1, 0, 1, 0, 0, 0, 0x3f};  // one contact dent of strength 0.5 ...
  wrappingMesh.resize(wrappingMesh.size() + 16);                      // ... its random state ...
  wrappingMesh.insert(wrappingMesh.end(), {1, 2, 3});                 // ... one point in two meshes, the first 3
  for (std::uint8_t v : varint(~std::uint64_t{0})) wrappingMesh.push_back(v);
  wrappingMesh.resize(wrappingMesh.size() + 2 * 24);
  const Case cases[] = {{manyDents, "more dents than it holds"},
                        {manyChanges, "a dent is out of range"},
                        {wrappingStep, "a dent is out of range"},
                        {wrappingMesh, "a dent names a mesh out of range"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ReplayRecord one = Synthetic(10);
    one.cars.resize(1);
    one.cars[0].dents.clear();
    std::vector<std::uint8_t> file = game::EncodeReplay(one);
    // The empty dent list (its length 1 and the count 0) is the last thing before the checksum.
    file.erase(file.end() - 9, file.end() - 4);
    const auto length = static_cast<std::uint32_t>(c.dents.size());
    std::vector<std::uint8_t> stream(4);
    std::memcpy(stream.data(), &length, 4);
    stream.insert(stream.end(), c.dents.begin(), c.dents.end());
    file.insert(file.end() - 4, stream.begin(), stream.end());
    std::uint32_t body = 0;
    std::memcpy(&body, file.data() + 10, 4);
    body += static_cast<std::uint32_t>(stream.size()) - 5;
    std::memcpy(file.data() + 10, &body, 4);
    MendChecksum(file);
    const auto dented = game::DecodeReplay(file);
    ASSERT_FALSE(dented.record);
    EXPECT_NE(dented.error.find(c.error), std::string::npos) << dented.error;
  }
}

// A sample whose position or turn changes by nearly 2^63 from the one before is refused
// without the sum overflowing.
TEST(ReplayFile, SampleChangesNearTheEndsOfTheirNumbersAreRefused) {
  ReplayRecord two = Synthetic(2);
  two.cars.resize(1);
  two.cars[0].dents.clear();
  const std::vector<std::uint8_t> whole = game::EncodeReplay(two);
  const game::ReplayCarRecord& car = two.cars[0];
  // The only car's sample stream follows the header (scene, five numbers, the two counts, the car).
  const size_t at = 14 + 4 + two.scene.size() + 5 * 4 + 2 * 4 + 4 + car.name.size() + 4 + car.tag.size() + 4;
  std::uint32_t length = 0;
  std::memcpy(&length, whole.data() + at, 4);
  const std::vector<std::uint8_t> highest = {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};  // 2^63 - 1
  const std::vector<std::uint8_t> lowest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};   // -2^63
  struct Case {
    size_t number;       // which of the sample's numbers: 1 the first position, 4 the body's first turn
    std::uint8_t first;  // its value in the first sample: 1 (zig-zag 2), -3 (zig-zag 5)
    const std::vector<std::uint8_t>& second;
  };
  for (const Case& c : {Case{1, 2, highest}, Case{4, 5, lowest}}) {
    SCOPED_TRACE(c.number);
    std::vector<std::uint8_t> samples(19, 0);  // flags, three positions, fifteen turns: all zero
    samples[c.number] = c.first;
    std::vector<std::uint8_t> next(19, 0);
    next.erase(next.begin() + static_cast<std::ptrdiff_t>(c.number));
    next.insert(next.begin() + static_cast<std::ptrdiff_t>(c.number), c.second.begin(), c.second.end());
    samples.insert(samples.end(), next.begin(), next.end());
    std::vector<std::uint8_t> file(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(at));
    const auto size = static_cast<std::uint32_t>(samples.size());
    const auto* sizeBytes = reinterpret_cast<const std::uint8_t*>(&size);
    file.insert(file.end(), sizeBytes, sizeBytes + 4);
    file.insert(file.end(), samples.begin(), samples.end());
    file.insert(file.end(), whole.begin() + static_cast<std::ptrdiff_t>(at + 4 + length), whole.end());
    const auto body = static_cast<std::uint32_t>(file.size() - 14 - 4);
    std::memcpy(file.data() + 10, &body, 4);
    MendChecksum(file);
    const auto read = game::DecodeReplay(file);
    ASSERT_FALSE(read.record);
    EXPECT_NE(read.error.find("damaged"), std::string::npos) << read.error;
  }
}

TEST(ReplayFile, AMissingFileSaysSo) {
  EXPECT_EQ(game::ReadReplayFile(testing::TempDir() + "no-such.vkreplay").error, "there is no such file");
}

// ---- the replays folder --------------------------------------------------------------

TEST(ReplayStore, KeepsTheNewestTwentyEventsAndEveryKeptReplay) {
  const testsupport::TempDir scratch;
  const std::filesystem::path folder = scratch / "replays";
  game::ReplayStore store(folder);
  const ReplayRecord r = Synthetic(5);
  std::vector<std::filesystem::path> saved;
  for (int i = 0; i < 25; ++i) {
    auto path = store.SaveFinished(r);
    ASSERT_TRUE(path);
    saved.push_back(*path);
    if (i == 2) {
      ASSERT_TRUE(store.Keep(*path));
    }
  }
  const auto autos = store.AutoFiles();
  ASSERT_EQ(autos.size(), game::ReplayStore::kAutoKept);
  EXPECT_EQ(autos.front(), saved[5]) << "the oldest five went";
  EXPECT_EQ(autos.back(), saved.back());
  const auto kept = store.KeptFiles();
  ASSERT_EQ(kept.size(), 1u);
  const auto read = game::ReadReplayFile(kept.front());
  EXPECT_TRUE(read.record) << read.error;
  std::filesystem::remove_all(folder);
}

}  // namespace
